/*
 * Checks a typed key-value store that lives in memory or is backed by a JSON file. Reading a key
 * as another type gives the default, and changes reach the file through Save or the destructor. A
 * save writes a temporary file first and then puts it in place of the real one, so a failure in
 * between leaves the old contents readable. An unreadable file is renamed and the store starts
 * empty. The tests usually open a second store on the same path to see what is really on disk.
 */
#include "platform/engine/settings_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "support/kavo_test.h"

namespace kavo::platform {
namespace {

// Gives the tests a folder of their own and clears it before and after, so no test sees another's
// files.
class SettingsStoreTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder.
        // An id can be reused, so leftovers are removed as well.
        m_folder =
            std::filesystem::temp_directory_path() / ("kavo-settings-test-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
    }
    void TearDown() override {
        // The hook is static and would outlive the test, leaving later saves to call a lambda
        // whose captured variables are gone.
        SettingsStore::SetBeforeReplaceHookForTests(nullptr);
        KavoTest::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    // In a folder that does not exist yet: saving creates it.
    std::filesystem::path File() { return m_folder / "prefs" / "settings.json"; }
    // Binary mode keeps the bytes as they are, so contents can be compared exactly.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    static void Write(const std::filesystem::path& path, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file when this returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }

  private:
    std::filesystem::path m_folder;
};

TEST_F(SettingsStoreTest, TypedValuesAndDefaults) {
    // Without a path the store lives in memory only.
    SettingsStore store;
    EXPECT_FALSE(store.HasKey("Level"));
    EXPECT_EQ(store.GetInt("Level", 7), 7);
    store.SetInt("Level", 3);
    store.SetFloat("Volume", 0.25f);
    store.SetString("Name", "玩家");
    EXPECT_TRUE(store.HasKey("Level"));
    EXPECT_EQ(store.GetInt("Level"), 3);
    EXPECT_EQ(store.GetFloat("Volume"), 0.25f);
    EXPECT_EQ(store.GetString("Name"), "玩家");

    // Another type reads as the default, but the key exists.
    EXPECT_EQ(store.GetFloat("Level", 1.5f), 1.5f);
    EXPECT_EQ(store.GetString("Volume", "none"), "none");
    EXPECT_EQ(store.GetInt("Name", -1), -1);
    store.SetString("Level", "three");  // a set replaces the type
    EXPECT_EQ(store.GetInt("Level", -1), -1);
    EXPECT_EQ(store.GetString("Level"), "three");

    store.DeleteKey("Level");
    EXPECT_FALSE(store.HasKey("Level"));
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("Volume"));
    EXPECT_TRUE(store.Save());  // nothing to write for an in-memory store
}

TEST_F(SettingsStoreTest, FileSurvivesAReopenWithExactValues) {
    // Values that lose something easily: 0.1 and 1/3 have no exact binary form, negative zero
    // equals zero, the next two are the extremes of the float range, and JSON has no number for
    // infinity.
    const float floats[] = {0.1f,
                            1.0f / 3.0f,
                            -0.0f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            INFINITY,
                            -INFINITY};
    {
        // The inner scope destroys the store before the file is opened again, which the pending
        // value below depends on.
        SettingsStore store(File());
        store.SetInt("min", std::numeric_limits<int32_t>::min());
        store.SetInt("max", std::numeric_limits<int32_t>::max());
        for (size_t i = 0; i < std::size(floats); ++i)
            store.SetFloat("f" + std::to_string(i), floats[i]);
        // Kept out of the array because NaN may have many bit patterns; it is checked with isnan,
        // not byte by byte.
        store.SetFloat("nan", std::nanf(""));
        store.SetString("text", "a \"quoted\"\nline 中文");
        store.SetString("empty", "");
        ASSERT_TRUE(store.Save());
        store.SetInt("pending", 1);  // saved by the destructor
    }
    SettingsStore reopened(File());
    EXPECT_EQ(reopened.GetInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(reopened.GetInt("max"), std::numeric_limits<int32_t>::max());
    for (size_t i = 0; i < std::size(floats); ++i) {
        // The default of 42 matches none of the stored values, so a lost entry cannot pass as a
        // correct one.
        float got = reopened.GetFloat("f" + std::to_string(i), 42.0f);
        EXPECT_EQ(std::memcmp(&got, &floats[i], sizeof got), 0) << i;  // bit for bit, -0 included
    }
    EXPECT_TRUE(std::isnan(reopened.GetFloat("nan")));
    EXPECT_EQ(reopened.GetString("text"), "a \"quoted\"\nline 中文");
    // An empty string is a stored value, and HasKey tells it apart from a missing key.
    EXPECT_TRUE(reopened.HasKey("empty"));
    EXPECT_EQ(reopened.GetInt("pending"), 1);
    // The float is written as 0.1, not with the long tail of digits it would show when widened to
    // a double.
    EXPECT_NE(Read(File()).find("\"f0\": {\n\t\t\t\"float\": 0.1\n"), std::string::npos) << Read(File());
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(SettingsStoreTest, CrashBeforeTheRenameKeepsThePreviousContents) {
    SettingsStore store(File());
    store.SetString("save", "old");
    ASSERT_TRUE(store.Save());
    const std::string before = Read(File());

    std::filesystem::path temporary;
    // The hook gets the path of the finished temporary file just before it replaces the real one.
    // Throwing here stands in for a crash at that moment.
    SettingsStore::SetBeforeReplaceHookForTests([&](const std::filesystem::path& tmp) {
        temporary = tmp;
        throw std::runtime_error("power cut");
    });
    store.SetString("save", "new");
    // The exception does not leave Save: it is logged and reported as false.
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(
        log().Contains(LogLevel::Error,
                       "Saving settings to " + File().string() + " failed: std::runtime_error: power cut"));
    EXPECT_EQ(temporary.parent_path(), File().parent_path());   // same folder, so the rename is atomic
    EXPECT_NE(Read(temporary).find("new"), std::string::npos);  // the new contents were fully written
    EXPECT_EQ(Read(File()), before);
    EXPECT_EQ(SettingsStore(File()).GetString("save"), "old");

    // The changes stay pending and go out with the next save.
    SettingsStore::SetBeforeReplaceHookForTests(nullptr);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(SettingsStore(File()).GetString("save"), "new");
}

TEST_F(SettingsStoreTest, CorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
    // One unusable entry rejects the whole file. The numbers have limits too: 3000000000 is a
    // valid JSON number but does not fit into a 32-bit int.
    const std::string bad[] = {
        "{\"format\": 1, \"entries\": {\"a\": {\"int\": 1}",             // cut short
        "",                                                              // empty
        "[1, 2]",                                                        // not ours
        "{\"format\": 2, \"entries\": {}}",                              // unknown format
        "{\"format\": 1.5, \"entries\": {}}",                            // not a whole format
        "{\"format\": 1e23, \"entries\": {}}",                           // beyond any int
        "{\"format\": 1, \"entries\": {\"a\": {\"float\": 1e400}}}",     // beyond any double
        "{\"format\": 1, \"entries\": {\"a\": {\"int\": 1.5}}}",         // wrong value type
        "{\"format\": 1, \"entries\": {\"a\": {\"int\": 3000000000}}}",  // out of range
        "{\"format\": 1, \"entries\": {\"a\": {\"bool\": true}}}",       // unknown type
    };
    for (const auto& bytes : bad) {
        // Cleared for each input, so the count below means one error per corrupt file.
        log().Clear();
        std::filesystem::create_directories(File().parent_path());
        Write(File(), bytes);
        auto aside = File();
        // Appends to the file name without adding a separator, giving settings.json.corrupt in the
        // same folder.
        aside += ".corrupt";
        SettingsStore store(File());
        EXPECT_FALSE(store.HasKey("a")) << bytes;
        EXPECT_FALSE(std::filesystem::exists(File())) << bytes;
        // The rejected bytes are kept unchanged. From the second pass on, a file of this name
        // already exists, so this also shows that the newer one replaces it.
        EXPECT_EQ(Read(aside), bytes);
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << bytes;
        EXPECT_NE(log().Texts(LogLevel::Error)[0].find("is corrupt"), std::string::npos);
        // The store works on and writes a good file.
        store.SetInt("a", 2);
        EXPECT_TRUE(store.Save());
        EXPECT_EQ(SettingsStore(File()).GetInt("a"), 2);
        std::filesystem::remove(File());
    }
}

TEST_F(SettingsStoreTest, CurrentStoreIsReplaceable) {
    // Before a store is set, the current one is in memory, so this value is not written to a file.
    SettingsStore::Current().SetInt("x", 1);
    EXPECT_FALSE(SettingsStore::Current().IsFileBacked());
    SettingsStore::SetCurrent(std::make_shared<SettingsStore>(File()));
    // Replacing the current store does not carry its values over.
    EXPECT_FALSE(SettingsStore::Current().HasKey("x"));
    SettingsStore::Current().SetInt("y", 2);
    // The current store held the last reference to the file store, so replacing it runs the
    // destructor, which writes the unsaved "y".
    SettingsStore::SetCurrent(nullptr);  // the file store saves as it goes
    EXPECT_FALSE(SettingsStore::Current().HasKey("y"));
    EXPECT_EQ(SettingsStore(File()).GetInt("y"), 2);
}

}  // namespace
}  // namespace kavo::platform
