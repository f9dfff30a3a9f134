/*
 * Tests typed settings over the shared SettingsStore: how each type is encoded, when a value is
 * cached, written or deleted, and how a group's key prefixes it. A setting keeps the value it has
 * read or written, so the tests change the store directly to see whether a later call touches it,
 * and build a second object on the same key to force a fresh read. Keys such as "A" and "Lv" recur
 * between tests with different contents, so each test relies on starting with an empty store.
 */
#include "foundation/prefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/settings_store.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::SettingsStore;

// A group that tests can change while settings hold it. Switch replaces key and version together
// and notifies nobody; a setting finds out at its next access.
class TestGroup final : public IGroupKey {
  public:
    TestGroup(std::string key, int version) : m_key(std::move(key)), m_version(version) {}
    int Version() const override { return m_version; }
    std::string Key() const override { return m_key; }
    void Switch(std::string key, int version) {
        m_key = std::move(key);
        m_version = version;
    }

  private:
    std::string m_key;
    int m_version;
};

enum class Quality : int32_t { Low = 0, Mid = 1, High = 2 };
KAVO_ENUM(Quality, Low, Mid, High);

class PrefsTest : public test::KavoTest {
  protected:
    SettingsStore& store() { return SettingsStore::Current(); }
};

TEST_F(PrefsTest, BoolPrefsStoresOneOrZeroAndReadsOnlyOneAsTrue) {
    BoolPrefs tips("Tips", nullptr, true);
    EXPECT_TRUE(tips.Value());
    // Reading a default does not store it.
    EXPECT_FALSE(store().HasKey("Tips"));
    tips.SetValue(false);
    EXPECT_EQ(store().GetInt("Tips", -1), 0);
    // The setting converts to bool here. The new object finds the stored 0, so its default of true
    // is not used.
    EXPECT_FALSE(BoolPrefs("Tips", nullptr, true));

    store().SetInt("Tips", 2);
    // Any nonzero integer might be expected to count as true, but 2 reads as false.
    EXPECT_FALSE(BoolPrefs("Tips", nullptr, true).Value());
    store().SetInt("Tips", 1);
    EXPECT_TRUE(BoolPrefs("Tips").Value());
}

TEST_F(PrefsTest, GroupedKeyIsGroupBarKeyAndFindsAValueStoredBeforeGrouping) {
    auto group = std::make_shared<TestGroup>("u1", 1);
    store().SetInt("Lv", 5);
    IntPrefs level("Lv", group);
    // "u1|Lv" does not exist yet, so the read falls back to the plain key "Lv" and finds 5.
    EXPECT_EQ(static_cast<int>(level), 5);
    level.SetValue(6);
    EXPECT_EQ(store().GetInt("u1|Lv"), 6);
    // The write goes to the grouped key alone; the value from before grouping stays where it was.
    EXPECT_EQ(store().GetInt("Lv"), 5);
}

TEST_F(PrefsTest, AWrittenValueMovesWithTheGroup) {
    auto group = std::make_shared<TestGroup>("u1", 1);
    IntPrefs level("Lv", group);
    level.SetValue(7);
    EXPECT_EQ(store().GetInt("u1|Lv"), 7);

    group->Switch("u2", 2);
    // This object wrote the 7 itself, so the access after the switch carries it along: "u1|Lv" is
    // removed and "u2|Lv" receives 7.
    EXPECT_EQ(level.Value(), 7);
    EXPECT_FALSE(store().HasKey("u1|Lv"));
    EXPECT_EQ(store().GetInt("u2|Lv"), 7);
}

TEST_F(PrefsTest, AValueOnlyReadIsReadAgainUnderTheNewGroup) {
    auto group = std::make_shared<TestGroup>("u1", 1);
    store().SetInt("u1|Lv", 3);
    store().SetInt("u2|Lv", 9);
    IntPrefs level("Lv", group);
    EXPECT_EQ(level.Value(), 3);

    group->Switch("u2", 2);
    // Here the 3 was read and not written, so it belongs to u1. The switch drops the cached value,
    // 9 is read from "u2|Lv", and u1 keeps its 3.
    EXPECT_EQ(level.Value(), 9);
    EXPECT_EQ(store().GetInt("u1|Lv"), 3);

    // The same key under a new version changes nothing.
    group->Switch("u2", 3);
    EXPECT_EQ(level.Value(), 9);
}

TEST_F(PrefsTest, SettingAnEqualValueWritesNothing) {
    // The store is changed behind the setting's back: a write would overwrite the 99.
    IntPrefs read("A", nullptr, 4);
    EXPECT_EQ(read.Value(), 4);
    store().SetInt("A", 99);
    // The cached value is already 4, so the call returns without writing, and the 99 survives.
    read.SetValue(4);
    EXPECT_EQ(store().GetInt("A"), 99);

    // Never read nor written: the value is written even though it equals the default.
    IntPrefs fresh("B", nullptr, 4);
    fresh.SetValue(4);
    EXPECT_EQ(store().GetInt("B", -1), 4);

    // NaN equals NaN.
    FloatPrefs f("F");
    f.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(store().GetFloat("F")));
    store().SetFloat("F", 2.0f);
    f.SetValue(std::numeric_limits<float>::quiet_NaN());
    // NaN compares unequal to itself, so a plain comparison would see a change and overwrite the
    // 2.0.
    EXPECT_EQ(store().GetFloat("F"), 2.0f);
    EXPECT_TRUE(std::isnan(f.Value()));
}

TEST_F(PrefsTest, StringPrefsTellsNoTextFromTheEmptyText) {
    StringPrefs name("Name");
    // An absent key without a default gives nullopt, while a stored empty text gives an empty
    // string. Callers can tell the two apart.
    EXPECT_EQ(name.Value(), std::nullopt);
    name.SetValue("");
    EXPECT_TRUE(store().HasKey("Name"));
    EXPECT_EQ(name.Value(), std::optional<std::string>(""));
    name.SetValue("Kai");
    EXPECT_EQ(store().GetString("Name"), "Kai");
    EXPECT_EQ(StringPrefs("Name", nullptr, "x").Value(), std::optional<std::string>("Kai"));
}

TEST_F(PrefsTest, DeleteReadsTheZeroValueOnTheSameObjectAndTheDefaultOnANewOne) {
    FloatPrefs volume("Volume", nullptr, 1.5f);
    volume.SetValue(0.25f);
    volume.Delete();
    EXPECT_FALSE(store().HasKey("Volume"));
    // Delete leaves the object caching the type's zero value, not its default of 1.5. Only an
    // object built afterwards finds the key absent and falls back to 1.5.
    EXPECT_EQ(volume.Value(), 0.0f);
    EXPECT_EQ(FloatPrefs("Volume", nullptr, 1.5f).Value(), 1.5f);

    BoolPrefs tips("Tips", nullptr, true);
    // The setting was neither read nor written before, yet Delete still replaces its default of
    // true with false.
    tips.Delete();
    EXPECT_FALSE(tips.Value());

    StringPrefs name("Name", nullptr, "d");
    name.Delete();
    EXPECT_EQ(name.Value(), std::nullopt);

    // Under a group the grouped key is the one removed.
    auto group = std::make_shared<TestGroup>("u1", 1);
    IntPrefs level("Lv", group);
    level.SetValue(3);
    level.Delete();
    EXPECT_FALSE(store().HasKey("u1|Lv"));
    EXPECT_EQ(level.Value(), 0);
}

TEST_F(PrefsTest, CopiesKeepTheirOwnCache) {
    IntPrefs a("A", nullptr, 1);
    EXPECT_EQ(a.Value(), 1);
    IntPrefs b = a;
    store().SetInt("A", 5);
    EXPECT_EQ(b.Value(), 1);  // cached when copied
    IntPrefs c("A");
    EXPECT_EQ(c.Value(), 5);
}

TEST_F(PrefsTest, EnumPrefsStoresTheMembersInteger) {
    EnumPrefs<Quality> quality("Quality", nullptr, Quality::Mid);
    EXPECT_EQ(quality.Value(), Quality::Mid);
    quality.SetValue(Quality::High);
    EXPECT_EQ(store().GetInt("Quality"), 2);
    store().SetInt("Quality", 7);
    // The stored integer is not checked against the members: 7 comes back as a Quality that has no
    // name.
    EXPECT_EQ(static_cast<int>(EnumPrefs<Quality>("Quality").Value()), 7);
}

TEST_F(PrefsTest, ArrPrefsJoinsWithBarsAndAnEmptyArrayDeletes) {
    ArrPrefs<int> ids("Ids");
    EXPECT_TRUE(ids.Get().empty());
    ids.Set({1, 2, 3});
    EXPECT_EQ(store().GetString("Ids"), "1|2|3");
    EXPECT_EQ(ids.Get(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ArrPrefs<int>("Ids").Get(), (std::vector<int>{1, 2, 3}));
    ids.Set({});
    // An empty array removes the key instead of storing an empty text, so a new object also reads
    // an empty array.
    EXPECT_FALSE(store().HasKey("Ids"));
    EXPECT_TRUE(ids.Get().empty());
    EXPECT_TRUE(ArrPrefs<int>("Ids").Get().empty());
}

TEST_F(PrefsTest, ArrPrefsRoundTripsEveryElementType) {
    ArrPrefs<bool> flags("Flags");
    flags.Set({true, false, true});
    EXPECT_EQ(store().GetString("Flags"), "True|False|True");
    EXPECT_EQ(ArrPrefs<bool>("Flags").Get(), (std::vector<bool>{true, false, true}));

    // Above 2^53 a trip through double would change the values.
    const std::vector<int64_t> big{9007199254740993, std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::max()};
    ArrPrefs<int64_t> ids("Big");
    ids.Set(big);
    // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold; it would come back as
    // ...992.
    EXPECT_EQ(store().GetString("Big"), "9007199254740993|-9223372036854775808|9223372036854775807");
    EXPECT_EQ(ArrPrefs<int64_t>("Big").Get(), big);
    ArrPrefs<uint64_t> ubig("UBig");
    ubig.Set({std::numeric_limits<uint64_t>::max()});
    EXPECT_EQ(ArrPrefs<uint64_t>("UBig").Get(), std::vector<uint64_t>{std::numeric_limits<uint64_t>::max()});

    ArrPrefs<float> floats("Floats");
    floats.Set({0.1f, 1e7f, -2.5f});
    // The floats are written in a short form that reads back to the same value, with large ones in
    // exponent form.
    EXPECT_EQ(store().GetString("Floats"), "0.1|1E+07|-2.5");
    EXPECT_EQ(ArrPrefs<float>("Floats").Get(), (std::vector<float>{0.1f, 1e7f, -2.5f}));

    ArrPrefs<std::string> texts("Texts");
    // The empty middle element leaves two bars side by side, "a||b c", and splitting must keep it
    // for the array to come back with three elements.
    texts.Set({"a", "", "b c"});
    EXPECT_EQ(ArrPrefs<std::string>("Texts").Get(), (std::vector<std::string>{"a", "", "b c"}));

    ArrPrefs<Quality> qualities("Qualities");
    qualities.Set({Quality::High, Quality::Low});
    // Arrays store enum members by name, unlike EnumPrefs, which stores High as 2.
    EXPECT_EQ(store().GetString("Qualities"), "High|Low");
    EXPECT_EQ(ArrPrefs<Quality>("Qualities").Get(), (std::vector<Quality>{Quality::High, Quality::Low}));
}

TEST_F(PrefsTest, ArrPrefsReadsHandWrittenTexts) {
    store().SetString("I", "1||3");
    // The empty element reads as 0 and keeps its place, so later elements do not shift.
    EXPECT_EQ(ArrPrefs<int>("I").Get(), (std::vector<int>{1, 0, 3}));
    store().SetString("I", "2.5|3.5|1e3| 7 |x|3000000000");
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Exponents and surrounding
    // blanks are accepted. 3000000000 exceeds the int maximum of 2147483647 and gives 0, as does
    // x.
    EXPECT_EQ(ArrPrefs<int>("I").Get(), (std::vector<int>{2, 4, 1000, 7, 0, 0}));
    // Only the number out of range is worth a log; text that is no number reads as 0 silently.
    ASSERT_EQ(log().Count(platform::LogLevel::Error), 1u);
    EXPECT_EQ(log().Texts(platform::LogLevel::Error)[0].rfind("Error:", 0), 0u);
    store().SetString("B", "true|FALSE|0|2|x");
    // The words match in either case, and a number is true when it is not 0, so 2 is true here
    // although BoolPrefs reads a stored 2 as false.
    EXPECT_EQ(ArrPrefs<bool>("B").Get(), (std::vector<bool>{true, false, false, true, false}));
    store().SetString("E", "Mid|2|Nope");
    // An element may be a name or an integer, so 2 gives High. An unknown name gives the zero
    // value, Low.
    EXPECT_EQ(ArrPrefs<Quality>("E").Get(),
              (std::vector<Quality>{Quality::Mid, Quality::High, Quality::Low}));
}

TEST_F(PrefsTest, RwFlagExtCombinesFlags) {
    EXPECT_EQ(RwFlagExt::Mark(RwFlag::Write, RwFlag::Read), RwFlag::Full);
    EXPECT_EQ(RwFlagExt::Unmark(RwFlag::Full, RwFlag::Read), RwFlag::Write);
    EXPECT_TRUE(RwFlagExt::Has(RwFlag::Full, RwFlag::Write));
    // Has wants every bit of the second argument, and Write lacks the Read bit of Full. Overlaps
    // is content with one shared bit.
    EXPECT_FALSE(RwFlagExt::Has(RwFlag::Write, RwFlag::Full));
    EXPECT_TRUE(RwFlagExt::Overlaps(RwFlag::Write, RwFlag::Full));
    EXPECT_FALSE(RwFlagExt::Overlaps(RwFlag::Write, RwFlag::Read));
    RwFlag f = RwFlag::None;
    RwFlagExt::MarkSelf(f, RwFlag::Read);
    // Write is not set in f, so unmarking it leaves Read untouched.
    RwFlagExt::UnmarkSelf(f, RwFlag::Write);
    EXPECT_EQ(f, RwFlag::Read);
}

}  // namespace
}  // namespace kavo
