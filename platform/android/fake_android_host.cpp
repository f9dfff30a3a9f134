/*
 * Plays the Android side in memory: CurrentActivity hands out an activity, its GetAssets an asset
 * manager, and Open a stream over a copy of the file's bytes. The switches and counters live in
 * the one shared host, so changing a switch also affects streams that are already open. Each
 * helper holds a shared_ptr to the host and keeps it alive; the host must itself be owned by a
 * shared_ptr, or shared_from_this throws.
 */
#include "platform/android/fake_android_host.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/android/host_messages.h"

namespace kavo::platform {

class FakeAndroidHost::Stream final : public AndroidInputStream {
  public:
    Stream(std::shared_ptr<FakeAndroidHost> host, std::string bytes)
        : m_host(std::move(host)), m_bytes(std::move(bytes)) {}

    int Available() override {
        if (m_host->availableHint >= 0) return m_host->availableHint;
        return static_cast<int>(m_bytes.size() - m_position);
    }

    int Read(std::span<std::byte> buffer) override {
        // The call is counted before the failure check, and the count spans the host's streams.
        // With failReadAfter = 2, calls 0 and 1 go through and the third throws, whichever streams
        // made them.
        int call = m_host->m_readCalls++;
        if (m_host->failReadAfter >= 0 && call >= m_host->failReadAfter) {
            throw AndroidHostError("java.io.IOException: read failed");
        }
        if (m_position == m_bytes.size()) return -1;
        // Ten bytes read into a 4-byte buffer with maxReadChunk = 3 arrive as 3, 3, 3 and 1; the
        // next call returns -1.
        size_t n = std::min(buffer.size(), m_bytes.size() - m_position);
        if (m_host->maxReadChunk > 0) n = std::min(n, static_cast<size_t>(m_host->maxReadChunk));
        std::memcpy(buffer.data(), m_bytes.data() + m_position, n);
        m_position += n;
        return static_cast<int>(n);
    }

    // Only an explicit call counts. Destroying a stream does not, so one that its user forgot to
    // close still shows in OpenStreams.
    void Close() override { ++m_host->m_closeCalls; }

  private:
    std::shared_ptr<FakeAndroidHost> m_host;
    std::string m_bytes;
    size_t m_position = 0;
};

class FakeAndroidHost::AssetManager final : public AndroidAssetManager {
  public:
    explicit AssetManager(std::shared_ptr<FakeAndroidHost> host) : m_host(std::move(host)) {}

    std::unique_ptr<AndroidInputStream> Open(const std::string& path) override {
        ++m_host->m_openCalls;
        auto it = m_host->m_files.find(path);
        if (it == m_host->m_files.end()) {
            ++m_host->m_failedOpens;
            throw AndroidHostError("java.io.FileNotFoundException: " + path);
        }
        return std::make_unique<Stream>(m_host, it->second);
    }

    std::vector<std::string> List(const std::string& dir) override {
        ++m_host->m_listCalls[dir];
        // The trailing slash keeps "ab/x" out of the listing of "a". An empty dir gives an empty
        // prefix, which matches every path.
        std::string prefix = dir.empty() ? "" : dir + "/";
        std::set<std::string> names;
        for (const auto& [path, bytes] : m_host->m_files) {
            if (path.compare(0, prefix.size(), prefix) != 0) continue;
            std::string rest = path.substr(prefix.size());
            // Keeps just the next path segment, and the set merges repeats: "a/b/1", "a/b/2" and
            // "a/c" listed under "a" give "b" and "c". Without a further slash, find returns npos
            // and the whole rest is kept.
            names.insert(rest.substr(0, rest.find('/')));
        }
        return {names.begin(), names.end()};
    }

  private:
    std::shared_ptr<FakeAndroidHost> m_host;
};

class FakeAndroidHost::Activity final : public AndroidActivity {
  public:
    explicit Activity(std::shared_ptr<FakeAndroidHost> host) : m_host(std::move(host)) {}

    std::shared_ptr<AndroidAssetManager> GetAssets() override {
        if (!m_host->hasAssetManager) return nullptr;
        return std::make_shared<AssetManager>(m_host);
    }

    void CallVoidMethod(std::string_view method, const std::string& argument) override {
        m_host->m_voidCalls.emplace_back(std::string(method), argument);
        if (method != "setEngineSceneObjectName")
            throw AndroidHostError("java.lang.NoSuchMethodError: " + std::string(method));
        m_host->m_engineSceneObjectName = argument;
    }

  private:
    std::shared_ptr<FakeAndroidHost> m_host;
};

void FakeAndroidHost::AddFile(const std::string& path, const std::string& bytes) {
    m_files[path] = bytes;
}

bool FakeAndroidHost::SendToEngineSceneObject(std::string_view method, const std::string& argument) {
    if (m_engineSceneObjectName.empty()) return false;
    return SendHostMessage(m_engineSceneObjectName, method, argument);
}

int FakeAndroidHost::ListCalls(const std::string& dir) const {
    auto it = m_listCalls.find(dir);
    return it == m_listCalls.end() ? 0 : it->second;
}

int FakeAndroidHost::TotalListCalls() const {
    int total = 0;
    for (const auto& [dir, calls] : m_listCalls)
        total += calls;
    return total;
}

std::shared_ptr<AndroidActivity> FakeAndroidHost::CurrentActivity() {
    if (!hasActivity) return nullptr;
    return std::make_shared<Activity>(shared_from_this());
}

}  // namespace kavo::platform
