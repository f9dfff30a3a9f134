/*
 * Keeps typed settings in a map and, when file-backed, mirrors them to a JSON file. The
 * constructor loads the file; setters and deletions change memory only and raise m_dirty, and Save
 * writes the whole map to a temporary file, syncs it and renames it over the old one. The
 * destructor saves what is still dirty. m_mutex guards the map, while the process-wide current
 * store and the test hook have mutexes of their own.
 */
#include "platform/engine/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/json_text.h"
#include "platform/core/numbers.h"
#include "platform/engine/log.h"

namespace kavo::platform {

namespace {

using Json = nlohmann::json;

// Load accepts only this exact number, so raising it makes existing files count as corrupt unless
// Load learns to read them.
constexpr int kFormat = 1;

std::mutex& HookMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(const std::filesystem::path&)>& BeforeReplaceHook() {
    static std::function<void(const std::filesystem::path&)> hook;
    return hook;
}

std::shared_ptr<SettingsStore>& CurrentSlot() {
    // Allocated and never deleted, so the slot stays usable while other statics are destroyed. The
    // store left in it at exit is therefore not destroyed either, and its changes reach the disk
    // only through an explicit Save.
    static auto* slot = new std::shared_ptr<SettingsStore>(std::make_shared<SettingsStore>());
    return *slot;
}
std::mutex& CurrentMutex() {
    static std::mutex mutex;
    return mutex;
}

// The float as the JSON number with the shortest text that still reads back to the same float.
Json FloatToJson(float value) {
    // JSON has no numbers for these, so they are stored as strings that FloatFromJson recognises.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return ShortestDouble(value);
}

float FloatFromJson(const Json& json) {
    if (json.is_number()) {
        double value = json.get<double>();
        // Beyond the float range even after rounding (the cast would be undefined).
        if (std::fabs(value) >= 3.4028235677973366e38) throw FormatError("float out of range");
        return static_cast<float>(value);
    }
    // Throws when the value is not a string either, which Load reports as a corrupt file.
    const auto& text = json.get_ref<const std::string&>();
    if (text == "NaN") return std::nanf("");
    if (text == "Infinity") return INFINITY;
    if (text == "-Infinity") return -INFINITY;
    throw FormatError("bad float \"" + text + "\"");
}

std::string ErrnoText(int error) {
    return std::system_category().message(error);
}

// Writes `bytes` to `path` and syncs it; throws on any failure.
void WriteSynced(const std::filesystem::path& path, const std::string& bytes) {
    // O_TRUNC discards whatever an earlier failed save left in the temporary file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw Error("cannot create " + path.string() + ": " + ErrnoText(errno));
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop continues from where it stopped.
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Kept before close, which may overwrite errno.
            int error = errno;
            ::close(fd);
            throw Error("cannot write " + path.string() + ": " + ErrnoText(error));
        }
        written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on incomplete content.
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        throw Error("cannot sync " + path.string() + ": " + ErrnoText(error));
    }
    if (::close(fd) != 0) throw Error("cannot close " + path.string() + ": " + ErrnoText(errno));
}

// Makes the rename itself durable.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure is ignored: the new file is already in place, and only the durability of the rename
    // is at stake.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(std::filesystem::path file) : m_file(std::move(file)) {
    if (m_file.empty()) throw ArgumentError("The settings file path is empty.");
    Load();
}

SettingsStore::~SettingsStore() {
    if (IsFileBacked() && m_dirty) Save();
}

// Runs from the constructor, before the object can be shared, and so takes no lock. A missing file
// simply leaves the store empty.
void SettingsStore::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(m_file, ec)) return;
    std::ifstream in(m_file, std::ios::binary);
    if (!in) {
        Log::Error(
            Format("Settings file {0} cannot be read; starting with empty settings.", m_file.string()));
        return;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    in.close();

    // Filled separately and moved in at the end, so a bad entry halfway leaves no partial settings
    // behind.
    Map values;
    try {
        Json json = ParseJson(buffer.str());
        // The format is looked at as a whole number only: converting any other number to int could be
        // out of range.
        const auto format = json.is_object() ? json.find("format") : json.end();
        if (!json.is_object() || format == json.end() || !format->is_number_integer() ||
            format->get<int64_t>() != kFormat || !json.contains("entries") || !json["entries"].is_object()) {
            throw FormatError("not a settings file of format " + std::to_string(kFormat));
        }
        for (const auto& [key, entry] : json["entries"].items()) {
            // An entry is an object whose single member names the type, as in "volume": {"float":
            // 0.5}.
            if (!entry.is_object() || entry.size() != 1) throw FormatError("bad entry \"" + key + "\"");
            auto only = entry.begin();
            const std::string& type = only.key();
            const Json& value = only.value();
            if (type == "int") {
                if (!value.is_number_integer()) throw FormatError("bad int \"" + key + "\"");
                // An unsigned value above the int64 range would wrap, 18446744073709551615 reading
                // as -1. Large ones are replaced by INT32_MAX + 1 so that the range check below
                // rejects them.
                int64_t number = value.is_number_unsigned() && value.get<uint64_t>() > INT32_MAX
                                     ? int64_t{INT32_MAX} + 1
                                     : value.get<int64_t>();
                if (number < INT32_MIN || number > INT32_MAX)
                    throw FormatError("int out of range \"" + key + "\"");
                values.emplace(key, static_cast<int32_t>(number));
            } else if (type == "float") {
                values.emplace(key, FloatFromJson(value));
            } else if (type == "string") {
                values.emplace(key, value.get<std::string>());
            } else {
                throw FormatError("bad type \"" + type + "\" of \"" + key + "\"");
            }
        }
    } catch (const std::exception& e) {
        // Moving the file aside keeps its content from being overwritten by the next save. An
        // earlier ".corrupt" file is replaced.
        auto aside = m_file;
        aside += ".corrupt";
        std::filesystem::rename(m_file, aside, ec);
        Log::Error(
            Format("Settings file {0} is corrupt ({1}); moved it to {2} and started with empty settings.",
                   m_file.string(), DescribeException(e),
                   ec ? std::string("nowhere: ") + ec.message() : aside.string()));
        return;
    }
    m_values = std::move(values);
}

bool SettingsStore::Save() {
    // Held through the disk write, so no change can slip in between the snapshot and the clearing
    // of m_dirty; other threads using the store wait meanwhile.
    std::lock_guard lock(m_mutex);
    if (!IsFileBacked() || !m_dirty) return true;

    Json entries = Json::object();
    for (const auto& [key, value] : m_values) {
        Json entry;
        if (auto* i = std::get_if<int32_t>(&value)) {
            entry["int"] = *i;
        } else if (auto* f = std::get_if<float>(&value)) {
            entry["float"] = FloatToJson(*f);
        } else {
            entry["string"] = std::get<std::string>(value);
        }
        entries[key] = std::move(entry);
    }
    Json json = {{"format", kFormat}, {"entries", std::move(entries)}};
    // Invalid UTF-8 cannot go into JSON: such bytes are written as U+FFFD rather than failing the save.
    std::string bytes = DumpJson(json, 1, '\t', InvalidUtf8::Replace) + "\n";

    // In the same folder as the target, because rename cannot cross file systems.
    auto temporary = m_file;
    temporary += ".tmp";
    try {
        if (m_file.has_parent_path()) std::filesystem::create_directories(m_file.parent_path());
        WriteSynced(temporary, bytes);
        {
            std::function<void(const std::filesystem::path&)> hook;
            {
                // Copied out so that the hook runs without HookMutex and may replace itself.
                // m_mutex is still held, so the hook must not call back into this store. An
                // exception from it fails the save and leaves the old file untouched.
                std::lock_guard hookLock(HookMutex());
                hook = BeforeReplaceHook();
            }
            if (hook) hook(temporary);
        }
        if (::rename(temporary.c_str(), m_file.c_str()) != 0) {
            throw Error("cannot replace " + m_file.string() + ": " + ErrnoText(errno));
        }
        SyncFolder(m_file.parent_path());
    } catch (const std::exception& e) {
        Log::Error(Format("Saving settings to {0} failed: {1}", m_file.string(), DescribeException(e)));
        return false;
    }
    // Reached only on success; after a failure the store stays dirty and a later Save tries again.
    m_dirty = false;
    return true;
}

bool SettingsStore::HasKey(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    return m_values.find(key) != m_values.end();
}

// A key stored under another type counts as absent: GetFloat on an int entry returns the default,
// with no conversion.
template <class T>
T SettingsStore::Get(std::string_view key, T defaultValue) const {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    if (auto* value = std::get_if<T>(&it->second)) return *value;
    return defaultValue;
}

int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) const {
    return Get<int32_t>(key, defaultValue);
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    return Get<float>(key, defaultValue);
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    return Get<std::string>(key, std::string(defaultValue));
}

// Replaces the type along with the value, and marks the store dirty even when nothing differs.
void SettingsStore::Set(std::string_view key, Value value) {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        m_values.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    m_dirty = true;
}

void SettingsStore::SetInt(std::string_view key, int32_t value) {
    Set(key, value);
}
void SettingsStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
void SettingsStore::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

void SettingsStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    // Returning early keeps m_dirty as it was, so deleting an absent key causes no write.
    if (it == m_values.end()) return;
    m_values.erase(it);
    m_dirty = true;
}

void SettingsStore::DeleteAll() {
    std::lock_guard lock(m_mutex);
    m_values.clear();
    m_dirty = true;
}

// The lock covers only the lookup. The reference stays valid while the store is current or someone
// else shares its ownership, so do not keep it across SetCurrent.
SettingsStore& SettingsStore::Current() {
    std::lock_guard lock(CurrentMutex());
    return *CurrentSlot();
}

void SettingsStore::SetCurrent(std::shared_ptr<SettingsStore> store) {
    // Null installs a fresh store without a file, so Current has an object to return.
    if (!store) store = std::make_shared<SettingsStore>();
    std::shared_ptr<SettingsStore> previous;  // destroyed (and saved) outside the lock
    // Declared after `previous` on purpose: locals are destroyed in reverse order, so the lock is
    // released before the old store's destructor writes its file.
    std::lock_guard lock(CurrentMutex());
    previous = std::exchange(CurrentSlot(), std::move(store));
}

void SettingsStore::SetBeforeReplaceHookForTests(std::function<void(const std::filesystem::path&)> hook) {
    std::lock_guard lock(HookMutex());
    // An empty function removes the hook, as Save tests it before calling.
    BeforeReplaceHook() = std::move(hook);
}

}  // namespace kavo::platform
