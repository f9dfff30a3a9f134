/*
 * Reads packaged text and answers existence queries through one asset manager, looked up on first
 * use and kept with the folder listings in a process-wide state. A read opens a stream, drains it
 * into a byte string, closes it and only then decodes the text. An existence query splits the path
 * and searches the cached listing of its folder. ResetState drops everything cached.
 */
#include "foundation/packaged_files.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <unordered_map>

#include "foundation/logger.h"
#include "platform/android/android_host.h"
#include "platform/core/format.h"

namespace kavo {

namespace {

using platform::AndroidAssetManager;
using platform::AndroidHost;
using platform::AndroidInputStream;
using platform::Log;

constexpr const char* kNoAssetManager = "Can not get assetManager.";

struct State {
    bool initialised = false;
    std::shared_ptr<AndroidAssetManager> assetManager;
    std::unordered_map<std::string, std::unordered_set<std::string>> folderLookup;
};
State& TheState() {
    static auto* state = new State();  // leaky: the downloaded code may read files while shutting down
    return *state;
}

// Class initialisation: once, on first use.
AndroidAssetManager* AssetManager() {
    auto& state = TheState();
    if (!state.initialised) {
        // Set before the lookup, so a failed attempt counts too: later calls return null without
        // asking the host again until ResetState.
        state.initialised = true;
        auto host = AndroidHost::Current();
        if (!host || !host->HasPlayerClass()) {
            Log::Error(Format("Can not find class: {0}", AndroidHost::kPlayerClass));
            return nullptr;
        }
        auto activity = host->CurrentActivity();
        if (!activity) {
            Log::Error("Can not get method: currentActivity");
            return nullptr;
        }
        state.assetManager = activity->GetAssets();
        if (!state.assetManager) Log::Error(kNoAssetManager);
    }
    return state.assetManager.get();
}

// Closes the stream on every path; a failure to close surfaces only when nothing else is being thrown.
class StreamCloser {
  public:
    explicit StreamCloser(std::unique_ptr<AndroidInputStream> stream) : m_stream(std::move(stream)) {}
    ~StreamCloser() {
        if (!m_stream) return;
        // An exception leaving a destructor would end the process, so a close failure is swallowed
        // here.
        try {
            m_stream->Close();
        } catch (...) {
        }
    }
    AndroidInputStream& operator*() const { return *m_stream; }
    void Close() {
        // Emptying the member first keeps the destructor from closing a second time when this
        // Close throws. Call it at most once, while a stream is held.
        auto stream = std::move(m_stream);
        stream->Close();
    }

  private:
    std::unique_ptr<AndroidInputStream> m_stream;
};

// Reads to the end of the stream; Available() is only a size hint.
std::string ReadToEnd(AndroidInputStream& stream) {
    std::string bytes;
    bytes.resize(static_cast<size_t>(std::max(stream.Available(), 0)));
    size_t used = 0;
    for (;;) {
        // A full buffer doubles, to at least 4096 bytes: a hint of 0 gives 4096, then 8192; a hint
        // of 3000 gives 6000. Even an exact hint grows once, since the end shows only in a further
        // read.
        if (used == bytes.size()) bytes.resize(std::max<size_t>(bytes.size() * 2, 4096));
        std::span<std::byte> free(reinterpret_cast<std::byte*>(bytes.data()) + used, bytes.size() - used);
        int read = stream.Read(free);
        if (read <= 0) break;  // -1 at the end; 0 would never advance
        // Clamped so that `used` cannot pass the buffer's size, which the subtraction above relies
        // on.
        used += std::min(static_cast<size_t>(read), free.size());
    }
    bytes.resize(used);
    return bytes;
}

// Valid UTF-8 comes back unchanged; each maximal invalid subsequence becomes U+FFFD.
std::string DecodeUtf8(const std::string& bytes) {
    static constexpr const char kReplacement[] = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        unsigned char lead = data[i];
        if (lead < 0x80) {
            text.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Stays 0 for bytes that cannot start a character (0x80 to 0xC1, 0xF5 and up); each of
        // them is replaced singly.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // The narrowed second-byte ranges reject overlong forms (after 0xE0 and 0xF0) and
            // values above U+10FFFF (after 0xF4).
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        if (length == 0) {
            text += kReplacement;
            ++i;
            continue;
        }
        size_t valid = 1;
        while (valid < length && i + valid < size) {
            unsigned char c = data[i + valid];
            bool ok = valid == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
            if (!ok) break;
            ++valid;
        }
        if (valid == length) {
            text.append(bytes, i, length);
        } else {
            text += kReplacement;
        }
        // Skips only the bytes that matched, so the one that broke the sequence is decoded afresh:
        // E2 82 41 gives one U+FFFD, then "A". A sequence cut off by the end of the data also
        // gives one.
        i += valid;
    }
    return text;
}

}  // namespace

std::string PackagedFiles::ReadAllText(const std::string& filePath) {
    auto* assetManager = AssetManager();
    if (!assetManager) {
        Log::Error(kNoAssetManager);
        return "";
    }
    auto opened = assetManager->Open(filePath);
    if (!opened) throw platform::AndroidHostError("open returned no stream: " + filePath);
    StreamCloser stream(std::move(opened));
    std::string bytes = ReadToEnd(*stream);
    // Closed explicitly so that a close failure reaches the caller, which the destructor would
    // hide.
    stream.Close();
    return DecodeUtf8(bytes);
}

bool PackagedFiles::Existed(const std::string& filePath) {
    if (!AssetManager()) {
        Log::Error(kNoAssetManager);
        return false;
    }
    // "a/b.txt" splits into "a" and "b.txt"; a path without a slash is looked up in the folder "".
    size_t slash = filePath.rfind('/');
    std::string dir = slash == std::string::npos ? "" : filePath.substr(0, slash);
    std::string name = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
    return GetFilesInDir(dir).contains(name);
}

// Needs a non-null asset manager, which Existed checks first. The reference stays valid while
// other folders are added, as map elements do not move, but not past ResetState.
const std::unordered_set<std::string>& PackagedFiles::GetFilesInDir(const std::string& dir) {
    auto& lookup = TheState().folderLookup;
    if (auto it = lookup.find(dir); it != lookup.end()) return it->second;
    auto names = TheState().assetManager->List(dir);
    // Reached only when List returns, so a listing that throws is not cached and the next query
    // asks again; an empty one is cached.
    return lookup.emplace(dir, std::unordered_set<std::string>(names.begin(), names.end())).first->second;
}

void PackagedFiles::ResetState() {
    auto& state = TheState();
    state.initialised = false;
    state.assetManager.reset();
    state.folderLookup.clear();
}

}  // namespace kavo
