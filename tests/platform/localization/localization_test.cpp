/*
 * Checks reading CSV text, importing it as language tables and showing the translations on labels.
 * CsvReader turns text into rows with line numbers, LanguageSourceData takes such a table by
 * replacing or merging, and LocalizationManager looks terms up in the data of live LanguageSource
 * components. Localize components write the result into the ui::Text on the same object. The last
 * test joins these stages: the source is filled first, the labels are made next, and a language is
 * chosen after that.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/localization/csv_reader.h"
#include "platform/localization/language_source.h"
#include "platform/localization/localization_manager.h"
#include "platform/localization/localize.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text.h"
#include "support/kavo_test.h"

namespace kavo::platform::localization {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class LocalizationTest : public test::KavoTest {};

TEST_F(LocalizationTest, CsvFieldsAreReadAsACsvReaderMust) {
    struct Case {
        const char* text;
        Rows rows;
        std::vector<int> lines;
    };
    // A byte order mark is dropped, and CRLF, LF and a lone CR all end a row. A blank line gives
    // no row, while a lone comma gives two empty cells and a quoted empty field gives a row with
    // one empty cell.
    const Case cases[] = {
        {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"\xEF\xBB\xBFKey,English\r\nhi,Hello\r\n", {{"Key", "English"}, {"hi", "Hello"}}, {1, 2}},
        {"\"a,b\",\"say \"\"hi\"\"\"\n", {{"a,b", "say \"hi\""}}, {1}},
        {"\"two\nlines\",x\n\nnext,\n", {{"two\nlines", "x"}, {"next", ""}}, {1, 4}},
        {",\n\"\"", {{"", ""}, {""}}, {1, 2}},
        {"old\rmac", {{"old"}, {"mac"}}, {1, 2}},
    };
    for (const Case& c : cases) {
        auto r = CsvReader::ReadCSV(c.text, ',');
        ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
        EXPECT_EQ(r.table.rows, c.rows) << c.text;
        EXPECT_EQ(r.table.lines, c.lines) << c.text;
    }

    const std::pair<const char*, const char*> bad[] = {
        {"a,b\nc,\"open\nstill open", "line 2: a quoted field is not closed"},
        {"a\n\"x\"y,z", "line 2: text after the closing quote of a field"},
        {"a,b\n\nc\"d", "line 3: a quote inside an unquoted field"},
        {"\"a\nb\"c", "line 2: text after the closing quote of a field"},
    };
    for (const auto& [text, error] : bad) {
        auto r = CsvReader::ReadCSV(text, ',');
        EXPECT_FALSE(r.ok) << text;
        EXPECT_EQ(r.error, error) << text;
    }
}

TEST_F(LocalizationTest, ImportReplacesOrMergesAndARefusedTableChangesNothing) {
    LanguageSourceData data;
    auto table = [](const char* text) { return CsvReader::ReadCSV(text).table; };
    ASSERT_EQ(data.Import_CSV("", table("Key,Desc,Chinese,English\nhi,greeting,你好,Hello\nbye,,再见,Bye"),
                              ImportMode::Replace),
              "");
    EXPECT_EQ(data.GetLanguages(), (std::vector<std::string>{"Chinese", "English"}));
    EXPECT_EQ(data.GetTranslation("hi", "English"), "Hello");

    ASSERT_EQ(data.Import_CSV("", table("Key,English,French\nhi,,Salut"), ImportMode::Merge), "");
    EXPECT_EQ(data.GetTranslation("hi", "English"), "Hello");  // an empty cell does not merge
    EXPECT_EQ(data.GetTranslation("hi", "French"), "Salut");
    // Replace lets an empty cell clear a translation, but just in the columns that the table has.
    ASSERT_EQ(data.Import_CSV("", table("Key,English\nhi,"), ImportMode::Replace), "");
    EXPECT_EQ(data.GetTranslation("hi", "English"), std::nullopt);
    EXPECT_EQ(data.GetTranslation("bye", "Chinese"), "再见");  // other columns untouched
    // The first argument is a category, put before the key with a slash: "Menu" and "play" give
    // "Menu/play".
    ASSERT_EQ(data.Import_CSV("Menu", table("Key,English\nplay,Play"), ImportMode::Replace), "");
    EXPECT_EQ(data.GetTranslation("Menu/play", "English"), "Play");

    const std::pair<const char*, const char*> bad[] = {
        {"Term,English\nx,y", "line 1: the first column must be \"Key\""},
        {"Key,English,English\nx,y,z", "line 1: the language \"English\" has two columns"},
        {"Key,,English\nx,y,z", "line 1: column 2 has no language name"},
        {"Key,German\nx,y\n\n,z", "line 4: a term without a key"},
        {"Key,German\nx,y\nx,z", "line 3: the term \"x\" is given twice"},
        {"Key,German\nx,y,z", "line 2: more cells than the header has columns"},
    };
    for (const auto& [text, error] : bad) {
        EXPECT_EQ(data.Import_CSV("", table(text), ImportMode::Replace), error) << text;
    }
    // Three of the refused tables have a valid German header, so a partly applied import would
    // leave that language behind. The three terms are hi, bye and Menu/play.
    EXPECT_EQ(data.GetLanguageIndex("German"), -1);
    EXPECT_EQ(data.TermCount(), 3u);
}

TEST_F(LocalizationTest, TheCurrentLanguageRelabelsEveryLiveLocalisedText) {
    Handle<SceneObject> object = SceneObject::Create("Sources");
    Handle<LanguageSource> source = object->AddComponent<LanguageSource>();
    ASSERT_EQ(source->SourceData().Import_CSV(
                  "", CsvReader::ReadCSV("Key,Chinese,English\ntitle,标题,Title").table, ImportMode::Replace),
              "");
    EXPECT_EQ(LocalizationManager::Sources(), std::vector<LanguageSourceData*>{&source->SourceData()});

    // The text is set before Localize is added, so "unset" staying in place proves that nothing
    // wrote to the label.
    auto label = [](const char* name) {
        Handle<SceneObject> o = SceneObject::Create(name);
        o->AddComponent<ui::Text>()->SetText("unset");
        Handle<Localize> l = o->AddComponent<Localize>();
        l->SetTerm("title");
        return l;
    };
    Handle<Localize> shown = label("Shown");
    Handle<Localize> hidden = label("Hidden");
    // Switched off before any language is set, so this label misses both language changes and has
    // to catch up when it is enabled.
    hidden->GetSceneObject()->SetActive(false);
    auto text = [](const Handle<Localize>& l) {
        return l->GetSceneObject()->GetComponent<ui::Text>()->GetText();
    };
    EXPECT_EQ(text(shown), "unset");  // no current language yet

    LocalizationManager::SetCurrentLanguage("English");
    EXPECT_EQ(text(shown), "Title");
    EXPECT_EQ(text(hidden), "unset");
    LocalizationManager::SetCurrentLanguage("Chinese");
    EXPECT_EQ(text(shown), "标题");
    hidden->GetSceneObject()->SetActive(true);  // takes the text when enabled
    EXPECT_EQ(text(hidden), "标题");
    shown->SetTerm("missing");
    EXPECT_EQ(text(shown), "标题");  // no translation: the label keeps its text

    // Destroying the object takes its data out of the manager at once. A list entry left behind
    // would point at data that is gone.
    DestroyImmediate(object);
    EXPECT_TRUE(LocalizationManager::Sources().empty());
    EXPECT_EQ(LocalizationManager::GetTranslation("title"), std::nullopt);
}

}  // namespace
}  // namespace kavo::platform::localization
