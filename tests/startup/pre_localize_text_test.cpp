// The pre-localised texts read from the built-in resource "LocalizeJsonConf".
#include <gtest/gtest.h>

#include <string>

#include "../platform/assets/assets_test_util.h"
#include "platform/assets/builtin_resources.h"
#include "platform/scene/scene_graph.h"
#include "startup/global_mgr.h"
#include "startup/pre_localize_text_manager.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;
using platform::assets::BuiltinResources;

// Only "zh" holds "empty", a key whose text is "", so it can be set beside a key that is absent.
// "title" differs in all three sections, so the text returned shows which section was read.
constexpr const char* kConf = R"({"Translation": {
    "tn": {"title": "更新資源", "retry": "重試"},
    "en": {"title": "Updating", "retry": "Retry"},
    "zh": {"title": "更新资源", "retry": "重试", "empty": ""}}})";

class PreLocalizeTextTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // The exact LoadCount values expected below need the counter to stand at zero when a test
        // body begins.
        BuiltinResources::SetRoot(dir.path());
    }
    // Both variants go first because they share one resource name: a file left by an earlier call
    // with the other extension could be read in place of the new text. Removing a file that is not
    // there is no error.
    void WriteConf(const std::string& text, const std::string& ext = ".json") {
        for (const char* e : {".json", ".txt"})
            std::filesystem::remove(dir / (std::string("LocalizeJsonConf") + e));
        test::WriteText(dir / ("LocalizeJsonConf" + ext), text);
    }
    test::TempDir dir;
};

TEST_F(PreLocalizeTextTest, InitializeAlwaysLoadsSimplifiedChinese) {
    WriteConf(kConf);
    // English and TraditionalChinese have sections of their own with other titles, so getting the
    // "zh" text in each round shows that curLanguage plays no part in the choice.
    for (LanguageID language :
         {LanguageID::English, LanguageID::TraditionalChinese, static_cast<LanguageID>(7)}) {
        GlobalMgr::Inst().curLanguage = language;
        auto texts = PreLocalizeTextManager::Instance();
        texts->Initialize();
        EXPECT_EQ(texts->GetJsonLocalizeText("title"), "更新资源");
        EXPECT_EQ(texts->GetJsonLocalizeText("retry"), "重试");
    }
    EXPECT_EQ(BuiltinResources::LoadCount(), 3);  // once per Initialize, never per lookup
    EXPECT_EQ(log().Entries().size(), 0u);
}

TEST_F(PreLocalizeTextTest, LookupsLoadAnEmptyTableLazily) {
    WriteConf(kConf);
    auto texts = PreLocalizeTextManager::Instance();
    // An empty ID does not touch the table.
    EXPECT_EQ(texts->GetJsonLocalizeText(""), "");
    EXPECT_EQ(BuiltinResources::LoadCount(), 0);
    // The first lookup with a non-empty ID finds the table empty and loads it; no Initialize call
    // is needed before.
    EXPECT_EQ(texts->GetJsonLocalizeText("title"), "更新资源");
    EXPECT_EQ(texts->GetJsonLocalizeText("missing"), "");
    // A text stored as "" and a missing ID give the same result, so a caller cannot tell them
    // apart.
    EXPECT_EQ(texts->GetJsonLocalizeText("empty"), "");
    // The two lookups that returned "" caused no further load: what triggers one is an empty
    // table, not an ID that is not found.
    EXPECT_EQ(BuiltinResources::LoadCount(), 1);
}

TEST_F(PreLocalizeTextTest, WithoutTheResourceEveryLookupTriesAgain) {
    auto texts = PreLocalizeTextManager::Instance();
    texts->Initialize();
    EXPECT_EQ(texts->GetJsonLocalizeText("title"), "");
    EXPECT_EQ(texts->GetJsonLocalizeText("title"), "");
    // One load from Initialize and one from each of the two lookups. A failed attempt is not
    // remembered, so while the table stays empty every lookup with an ID pays for another try.
    EXPECT_EQ(BuiltinResources::LoadCount(), 3);
    // Shipped later (a test only: the resource is built in): the next lookup finds it.
    WriteConf(kConf, ".txt");
    EXPECT_EQ(texts->GetJsonLocalizeText("retry"), "重试");
    // An absent resource is passed over in silence, unlike the broken ones in the next test, which
    // log on each attempt.
    EXPECT_EQ(log().Entries().size(), 0u);
}

TEST_F(PreLocalizeTextTest, ABrokenResourceIsLoggedAndLeavesTheTableEmpty) {
    struct Case {
        const char* text;
        const char* ext;
        LogLevel level;
        // Only the start of the message is compared, as the rest can carry the JSON parser's own
        // wording.
        const char* logStart;
    } cases[] = {
        {"{\"Translation\": {", ".txt", LogLevel::Error, "LocalizeJsonConf could not be read: "},
        {"[1, 2]", ".txt", LogLevel::Error,
         "LocalizeJsonConf could not be read: the document is not a JSON object"},
        {R"({"Translation": {"zh": {"title": 1}}})", ".txt", LogLevel::Error,
         "LocalizeJsonConf could not be read: "},
        {R"({"Translation": {"zh": ["title"]}})", ".json", LogLevel::Error,
         "LocalizeJsonConf could not be read: "},
        // The platform refuses JSON that does not parse before the texts are looked at.
        {"{\"Translation\": ", ".json", LogLevel::Error,
         "The built-in resource 'LocalizeJsonConf.json' could not be read: "},
        {R"({"Translation": {"en": {"title": "Updating"}}})", ".json", LogLevel::Warning,
         "LocalizeJsonConf has no texts for \"zh\""},
        {"{}", ".json", LogLevel::Warning, "LocalizeJsonConf has no texts for \"zh\""},
    };
    auto texts = PreLocalizeTextManager::Instance();
    // All cases share one instance, so each also checks that Initialize copes with the failure
    // before it.
    for (const auto& c : cases) {
        WriteConf(c.text, c.ext);
        // Drops the previous case's entries; without this the count of two below would grow from
        // case to case.
        log().Clear();
        EXPECT_NO_THROW(texts->Initialize()) << c.text;
        EXPECT_EQ(texts->GetJsonLocalizeText("title"), "") << c.text;
        auto entries = log().Entries();
        ASSERT_EQ(entries.size(), 2u) << c.text;  // Initialize, then the lookup's retry
        EXPECT_EQ(entries[0].level, c.level) << c.text;
        EXPECT_TRUE(entries[0].text.starts_with(c.logStart)) << entries[0].text;
    }
    // Mended: the next lookup reads it.
    WriteConf(kConf);
    // No Initialize here: the last failure left the table empty, so the lookup itself loads the
    // mended file.
    EXPECT_EQ(texts->GetJsonLocalizeText("title"), "更新资源");
}

TEST_F(PreLocalizeTextTest, LanguageCodes) {
    // These codes are the section keys under "Translation", so a changed code must be changed in
    // the resource too.
    EXPECT_EQ(PreLocalizeTextManager::LanguageCode(LanguageID::TraditionalChinese), "tn");
    EXPECT_EQ(PreLocalizeTextManager::LanguageCode(LanguageID::English), "en");
    EXPECT_EQ(PreLocalizeTextManager::LanguageCode(LanguageID::SimplifiedChinese), "zh");
    // A value outside the named languages falls back to "zh" instead of failing.
    EXPECT_EQ(PreLocalizeTextManager::LanguageCode(static_cast<LanguageID>(-1)), "zh");
}

TEST_F(PreLocalizeTextTest, OneInstanceKeptAcrossSceneLoads) {
    auto texts = PreLocalizeTextManager::Instance();
    EXPECT_EQ(texts, PreLocalizeTextManager::Instance());
    ASSERT_NE(texts->GetSceneObject(), nullptr);
    EXPECT_EQ(texts->GetSceneObject()->Name(), "PreLocalizeTextManager");
    EXPECT_TRUE(texts->GetSceneObject()->GetScene()->IsKeepAcrossLoads());

    // Destroying the scene object ends the instance, and the next Instance call builds a new one.
    // From here the old handle is only compared, not used to reach the object.
    platform::DestroyImmediate(texts->GetSceneObject());
    auto again = PreLocalizeTextManager::Instance();
    EXPECT_NE(again, texts);
    EXPECT_TRUE(again);
}

}  // namespace
}  // namespace kavo
