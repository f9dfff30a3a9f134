/*
 * Drives the language manager from asset request to visible text, with a fake loader serving small
 * CSV tables. Setting up the singleton registry and installing the loader come before the manager
 * is first asked for, and initialisation comes before languages are switched. A language name
 * becomes the asset name "LexaLanguage_" plus that name; its table is imported into a language
 * source, and Localize components then rewrite their texts. The tests follow that path and its
 * failures, reading the manager's state, the label, the loader's record of calls and handles, and
 * the exact log lines.
 */
#include "features/lexa_localize_mgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/fake_loader.h"
#include "foundation/singleton_mgr.h"
#include "platform/assets/asset.h"
#include "platform/localization/localize.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::Handle;
using platform::LogLevel;
using platform::SceneObject;
using platform::assets::TextAsset;
using platform::localization::LocalizationManager;
using Strings = std::vector<std::string>;

std::shared_ptr<TextAsset> Csv(const std::string& name, std::string_view text) {
    return std::make_shared<TextAsset>(name + ".csv", platform::assets::Bytes(text.begin(), text.end()));
}

class LexaLocalizeTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        SingletonMgr::Initialize();
        loader.Install();
        // The two tables end their lines differently, LF here and CRLF below. A parser that kept
        // the carriage return would show "Title" with a stray character, and the switching test
        // would fail.
        loader.Add("LexaLanguage_Chinese", Csv("LexaLanguage_Chinese", "Key,Chinese\ntitle,标题\n"));
        loader.Add("LexaLanguage_English", Csv("LexaLanguage_English", "Key,English\r\ntitle,Title\r\n"));
        mgr = LexaLocalizeMgr::Inst();
    }
    void Init() {
        auto init = mgr->ManagerAsyncInit();
        // The loader answers at once unless told to hold, so the task is complete without running
        // a frame.
        ASSERT_TRUE(init.IsCompleted());
        ASSERT_TRUE(init.Result());
        // Initialising logs its own lines. Clearing them lets a test compare the whole log with
        // what it caused itself.
        log().Clear();
    }
    // A localised text for "title", labelled "unset" until localised.
    Handle<platform::ui::Text> Label() {
        Handle<SceneObject> o = SceneObject::Create("Title");
        Handle<platform::ui::Text> text = o->AddComponent<platform::ui::Text>();
        text->SetText("unset");
        o->AddComponent<platform::localization::Localize>()->SetTerm("title");
        return text;
    }

    test::FakeLoader loader;
    std::shared_ptr<LexaLocalizeMgr> mgr;
};

TEST_F(LexaLocalizeTest, AnEmptyDefaultLanguageRequestsNothing) {
    mgr->SetDefaultLanguage("");
    auto init = mgr->ManagerAsyncInit();
    ASSERT_TRUE(init.IsCompleted());
    EXPECT_FALSE(init.Result());
    EXPECT_TRUE(log().Contains(LogLevel::Error, "必须设置默认语言"));
    EXPECT_TRUE(loader.asyncCalls.empty());
}

TEST_F(LexaLocalizeTest, AMissingDefaultLanguageStillInitialises) {
    // The failed load is logged but does not fail the initialisation: the result is true, with no
    // languages and no current one.
    loader.SetMode("LexaLanguage_Chinese", test::FakeLoader::Mode::Fail);
    auto init = mgr->ManagerAsyncInit();
    ASSERT_TRUE(init.IsCompleted());
    EXPECT_TRUE(init.Result());
    EXPECT_EQ(log().Texts(LogLevel::Error), Strings{"没有加载到目标语言资源 Chinese"});
    EXPECT_TRUE(mgr->AllLanguage().empty());
    EXPECT_EQ(mgr->CurrentLanguage(), std::nullopt);
    EXPECT_TRUE(mgr->SetLanguage("English", true));  // other languages still load
    EXPECT_EQ(mgr->CurrentLanguage(), "English");
}

TEST_F(LexaLocalizeTest, InitialisationLoadsTheDefaultLanguageIntoTheSourceOnItsObject) {
    // A source the game placed first is used, not doubled.
    auto placed = mgr->GetSceneObject()->AddComponent<platform::localization::LanguageSource>();
    // The label exists before any language is loaded, so its text can only change if setting the
    // language updates live components.
    auto title = Label();
    auto init = mgr->ManagerAsyncInit();
    ASSERT_TRUE(init.Result());
    EXPECT_EQ(mgr->LanguageSource(), placed);
    EXPECT_EQ(mgr->GetSceneObject()->GetComponents<platform::localization::LanguageSource>().size(), 1u);
    EXPECT_EQ(mgr->AllLanguage(), Strings{"Chinese"});
    EXPECT_EQ(mgr->CurrentLanguage(), "Chinese");
    EXPECT_EQ(LocalizationManager::CurrentLanguage(), "Chinese");
    EXPECT_EQ(title->GetText(), "标题");
    // The order matters: the language is reported as loaded first, and then made current.
    EXPECT_EQ(log().Texts(LogLevel::Info), (Strings{"加载语言成功 Chinese", "设置当前语言 = Chinese"}));
    EXPECT_TRUE(loader.LiveHandles().empty());  // the language asset went back

    // A repeated load is refused before the loader is asked. The task is already complete, the
    // number of requests stays at 1, and the refusal is in the log.
    EXPECT_TRUE(mgr->LoadLanguage("Chinese", false).IsCompleted());
    EXPECT_EQ(loader.asyncCalls.size(), 1u);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "当前语言已存在 请勿重复加载 Chinese"));
}

TEST_F(LexaLocalizeTest, SwitchingLanguages) {
    Init();
    auto title = Label();
    EXPECT_TRUE(mgr->SetLanguage("Chinese", false));
    // Choosing the language that is already current succeeds without logging a switch.
    EXPECT_TRUE(log().Texts().empty());

    // Not loaded yet: true at once, the switch follows the load.
    loader.SetHoldAsync(true);
    EXPECT_TRUE(mgr->SetLanguage("English", true));
    EXPECT_EQ(mgr->CurrentLanguage(), "Chinese");
    loader.Complete();
    // The frame lets the waiting switch carry on after the load has been completed.
    Frames(1);
    EXPECT_EQ(mgr->CurrentLanguage(), "English");
    EXPECT_EQ(title->GetText(), "Title");
    EXPECT_EQ(mgr->AllLanguage(), (Strings{"Chinese", "English"}));
    // Released again so that the French request below is answered at once.
    loader.SetHoldAsync(false);

    // Indices follow the order in which the languages were added: Chinese is 0 and English is 1.
    // With two languages, -1 and 2 are the nearest values outside the range.
    EXPECT_TRUE(mgr->SetLanguage(0));
    EXPECT_EQ(title->GetText(), "标题");
    log().Clear();
    EXPECT_FALSE(mgr->SetLanguage(-1));
    EXPECT_FALSE(mgr->SetLanguage(2));
    EXPECT_FALSE(mgr->SetLanguage("French", false));
    // True means here that a load was started, not that the language exists. The failure shows in
    // the log, and the current language stays as it was.
    EXPECT_TRUE(mgr->SetLanguage("French", true));  // its asset is missing
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (Strings{"错误的语言ID 无法设定 请检查 -1  Language.Count = 2",
                       "错误的语言ID 无法设定 请检查 2  Language.Count = 2",
                       "当前没有这个语言无法切换到此语言 French", "没有加载到目标语言资源 French"}));
    EXPECT_EQ(mgr->CurrentLanguage(), "Chinese");
}

TEST_F(LexaLocalizeTest, ImportedTablesUpdateTheLanguageList) {
    Init();
    // The header field is quoted and holds a line break inside the quotes, so the parser must not
    // end the row there.
    mgr->UseLocalizationCSV("Key,\"Klingon\r\n\"\ntitle,tlhegh\n", false);
    EXPECT_EQ(mgr->AllLanguage(), (Strings{"Chinese", "Klingon"}));  // without the line break

    // A malformed table is refused whole.
    mgr->UseLocalizationCSV("Key,German\ntitle,\"Titel\n", false);
    EXPECT_EQ(log().Texts(LogLevel::Error), Strings{"语言表导入失败 line 2: a quoted field is not closed"});
    EXPECT_EQ(mgr->AllLanguage(), (Strings{"Chinese", "Klingon"}));
    EXPECT_EQ(mgr->SourceData()->GetLanguageIndex("German"), -1);

    // Imported for localise-all: live texts take the current language's text again.
    auto title = Label();
    // Chinese and "title" exist already, so the import overwrites that entry.
    mgr->UseLocalizationCSV("Key,Chinese\ntitle,新标题\n", true);
    EXPECT_EQ(title->GetText(), "新标题");
}

TEST_F(LexaLocalizeTest, ThePackageAsksTheManagerForBundleAssets) {
    Init();
    EXPECT_EQ(LocalizationManager::ResourceManagers(),
              std::vector<platform::localization::IResourceManagerBundle*>{mgr.get()});
    auto icon = Csv("icon", "x");
    loader.Add("ui/icon", icon);
    EXPECT_EQ(LocalizationManager::LoadFromBundle("ui/icon", TypeOf<TextAsset>()), icon);
    // Unlike the language tables, whose handles are returned after import, an asset handed to the
    // package stays in use and keeps its handle.
    EXPECT_EQ(loader.LiveHandles().size(), 1u);  // kept loaded
    EXPECT_EQ(mgr->LoadFromBundle("ui/none", TypeOf<TextAsset>()), nullptr);
    EXPECT_EQ(log().Texts(LogLevel::Error), Strings{"没有加载到目标 ui/none  类型 TextAsset"});

    mgr->SetEnabled(false);
    EXPECT_TRUE(LocalizationManager::ResourceManagers().empty());
    mgr->SetEnabled(true);
    // Enabling twice must not register the manager twice, or the package would ask it twice for
    // one asset.
    mgr->SetEnabled(true);
    EXPECT_EQ(LocalizationManager::ResourceManagers().size(), 1u);
}

}  // namespace
}  // namespace kavo
