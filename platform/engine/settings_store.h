// The engine's persistent key-value settings store: int, float and string values under text keys.
//
// - Reading a key stored with another type returns the default, as the engine does.
// - In memory (tests, the default current store) or backed by a file. The file is read once when the store
//   opens and written by Save() (and by the destructor when something changed) with an atomic replace: a
//   temporary file in the same folder is written, flushed and synced, then renamed over the old one, so a
//   crash mid-write leaves the previous contents intact.
// - A file that cannot be parsed is moved aside to "<file>.corrupt", an error is logged and the store
//   starts empty; a bad file never stops the game.
// - File format (UTF-8 JSON, keys sorted):
//     {"format": 1, "entries": {"Volume": {"float": 0.5}, "Level": {"int": 3}, "Name": {"string": "x"}}}
//   Floats are written as the shortest decimal that reads back to the same float; the non-finite ones as
//   the strings "NaN", "Infinity" and "-Infinity".
// - Meant for the main thread; a mutex makes stray calls from other threads safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace kavo::platform {

class SettingsStore {
  public:
    // An in-memory store.
    SettingsStore();
    // A store persisted to `file` (created on the first Save; its folder too).
    explicit SettingsStore(std::filesystem::path file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool HasKey(std::string_view key) const;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes a file-backed store if it changed since the last save; false (with an error log) when the
    // file could not be written, in which case the old file is untouched and the changes stay pending.
    bool Save();

    bool IsFileBacked() const { return !m_file.empty(); }
    const std::filesystem::path& File() const { return m_file; }

    // The store the engine uses; the host installs it (in-memory unless configured with a file). Replacing
    // it destroys the previous one (a file-backed store saves its pending changes then), so do not keep the
    // reference across a swap.
    static SettingsStore& Current();
    static void SetCurrent(std::shared_ptr<SettingsStore> store);

    // Runs between writing the temporary file and renaming it over the old one; a hook that throws
    // simulates a crash at that point. Null removes it.
    static void SetBeforeReplaceHookForTests(
        std::function<void(const std::filesystem::path& temporary)> hook);

  private:
    using Value = std::variant<int32_t, float, std::string>;
    using Map = std::map<std::string, Value, std::less<>>;

    void Load();
    template <class T>
    T Get(std::string_view key, T defaultValue) const;
    void Set(std::string_view key, Value value);

    mutable std::mutex m_mutex;
    Map m_values;
    std::filesystem::path m_file;
    bool m_dirty = false;
};

}  // namespace kavo::platform
