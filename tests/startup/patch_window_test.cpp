// The patch progress window of the scene "Main": its texts, its boxes and the user events it answers with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/assets/asset_system.h"
#include "platform/core/errors.h"
#include "platform/document/document.h"
#include "platform/gameframework/event_bus.h"
#include "platform/scene/scene_graph.h"
#include "startup/hot_res_mgr.h"
#include "startup/patch/patch_events.h"
#include "startup/patch/patch_window.h"
#include "startup/startup_scenes.h"
#include "startup_scene_support.h"

namespace kavo {
namespace {

using platform::Json;
using platform::LogLevel;
using platform::assets::AssetSystem;
using platform::gameframework::EventBus;
using platform::gameframework::EventGroup;
using P = PatchEventDefine;
using U = UserEventDefine;

// Drives the patch window through messages and clicks, and checks what it shows and what it sends
// back. The fixture loads the window alone from the scene document, and a spy group writes the
// names of the user events it hears into one list. The tests send a patch event, read the visible
// boxes, press OK on one and compare that list. The window's choice between asking and downloading
// at once also depends on state in the shared resource manager, so setup puts that manager into
// its first pass before the window is loaded.
class PatchWindowTest : public test::StartupSceneTest {
  protected:
    void SetUp() override {
        StartupSceneTest::SetUp();
        AssetSystem::Initialize();
        auto resources = HotResMgr::Instance();
        resources->package = AssetSystem::CreatePackage("MainPackage");
        resources->rawpackage = AssetSystem::CreatePackage("RawPackage");
        // True selects the first pass, in which FoundUpdateFiles asks the user; tests pass false
        // to move on to the second.
        resources->SetCurrentPackage(true);
        // The window exactly as the scene "Main" places it.
        Json main = MainSceneDocument({});
        Json only = {{"objects", Json::array()}};
        // Copies just the window's own object, so nothing else from the scene is loaded to answer
        // the events that the tests count.
        for (const Json& object : main["objects"])
            if (object["name"] == "PatchWindow") only["objects"].push_back(object);
        windowObject = platform::LoadDocument(only, "PatchWindow.doc");
        window = windowObject->GetComponent<PatchWindow>();
        // Listens for what the window sends, not for what it receives. An event missing from this
        // chain would go unnoticed, and the tests that expect an empty list would still pass.
        spy.AddListener<U::UserTryInitialize>([this](const auto&) { sent.push_back("UserTryInitialize"); })
            .AddListener<U::UserBeginDownloadWebFiles>(
                [this](const auto&) { sent.push_back("UserBeginDownloadWebFiles"); })
            .AddListener<U::UserTryUpdatePackageVersion>(
                [this](const auto&) { sent.push_back("UserTryUpdatePackageVersion"); })
            .AddListener<U::UserTryUpdatePatchManifest>(
                [this](const auto&) { sent.push_back("UserTryUpdatePatchManifest"); })
            .AddListener<U::UserTryDownloadWebFiles>(
                [this](const auto&) { sent.push_back("UserTryDownloadWebFiles"); });
    }
    void TearDown() override {
        // The listeners capture this, so they are removed while the fixture is still alive.
        spy.RemoveAllListener();
        StartupSceneTest::TearDown();
    }

    // Texts of the visible boxes from the bottom one to the top one; hidden boxes waiting for
    // reuse do not appear.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& box : window->VisibleMessageBoxes())
            texts.push_back(box->Content());
        return texts;
    }
    // Gives null when no box is visible, so a test that clicks the result must have a box open
    // first.
    std::shared_ptr<PatchWindow::MessageBox> Top() const {
        auto boxes = window->VisibleMessageBoxes();
        return boxes.empty() ? nullptr : boxes.back();
    }
    bool SliderShown() const { return window->ProgressSlider()->GetSceneObject()->ActiveSelf(); }
    bool LoadingShown() const { return window->Loading()->ActiveSelf(); }

    platform::Handle<platform::SceneObject> windowObject;
    platform::Handle<PatchWindow> window;
    EventGroup spy;
    // Event names in the order heard. Tests clear it between steps so that an earlier click does
    // not count towards the next check.
    std::vector<std::string> sent;
};

TEST_F(PatchWindowTest, WakesWithTheSliderAndTheBoxTemplateHiddenAndTheTipsIgnored) {
    EXPECT_EQ(log().Count(LogLevel::Error), 0);
    ASSERT_NE(window->ProgressSlider(), nullptr);
    ASSERT_NE(window->FilesText(), nullptr);
    ASSERT_NE(window->SizeText(), nullptr);
    ASSERT_NE(window->TipsText(), nullptr);
    EXPECT_FALSE(SliderShown());
    EXPECT_TRUE(LoadingShown());
    EXPECT_FALSE(windowObject->Find("UIWindow/MessgeBox")->ActiveSelf());
    EXPECT_EQ(PatchWindow::Instance(), window);

    // Comparing dumps of the whole tree catches a change in any dumped text, box or active state,
    // not just in the tips.
    const Json before = platform::DumpTree(*windowObject);
    P::PatchStatesChange::SendEventMessage("初始化资源包！");
    EXPECT_EQ(platform::DumpTree(*windowObject), before);
    // The hidden template does not count as a box; the list stays empty until one is first shown.
    EXPECT_TRUE(window->MessageBoxes().empty());
    EXPECT_TRUE(sent.empty());
}

TEST_F(PatchWindowTest, FoundUpdateFilesAsksWithTheSizeInMegabytesAndStartsTheDownloadOnOK) {
    struct Case {
        std::int64_t bytes;
        const char* size;
    };
    // The size is bytes / 1048576 with one decimal and a floor of 0.1, so 0 and 512 bytes both
    // read 0.1. 2359296 is exactly 2.25 and must give 2.3, so halves round up rather than to the
    // even digit. 9.95 MB is 10433331.2 bytes: 10433331 falls just below and gives 9.9, 10433332
    // just above and gives 10.0.
    const Case cases[] = {{0, "0.1"},        {512, "0.1"},      {104857, "0.1"},  {1048576, "1.0"},
                          {1572864, "1.5"},  {2359296, "2.3"},  {2411724, "2.3"}, {10380902, "9.9"},
                          {10433331, "9.9"}, {10433332, "10.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        sent.clear();
        P::FoundUpdateFiles::SendEventMessage(3, c.bytes);
        EXPECT_EQ(Shown(),
                  std::vector<std::string>{std::string("发现新版本, 需要更新3个文件，共计") + c.size + "MB"});
        EXPECT_TRUE(sent.empty());
        // The notice is set by asking, before OK is pressed. It does not silence later rounds of
        // this loop, because the manager is still in its first pass.
        EXPECT_TRUE(HotResMgr::Instance()->HasNotice());
        ASSERT_TRUE(Top()->ClickOK());
        EXPECT_EQ(sent, std::vector<std::string>{"UserBeginDownloadWebFiles"});
        EXPECT_TRUE(Shown().empty());
        EXPECT_TRUE(SliderShown());
        EXPECT_FALSE(LoadingShown());
    }
    // One box, reused each time it was hidden.
    ASSERT_EQ(window->MessageBoxes().size(), 1u);
    // Hiding a box also clears its text, so a reused one cannot show an old message.
    EXPECT_EQ(window->MessageBoxes()[0]->Content(), "");
    EXPECT_FALSE(window->MessageBoxes()[0]->ClickOK());  // hidden: nothing to press
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(PatchWindowTest, TheSecondPassDownloadsWithoutAskingOnlyWhenTheFirstPassAsked) {
    // First pass asked and the user agreed.
    P::FoundUpdateFiles::SendEventMessage(2, 4096);
    Top()->ClickOK();
    sent.clear();
    // Same manager, so the notice from the first pass is still set when the second begins.
    HotResMgr::Instance()->SetCurrentPackage(false);
    P::FoundUpdateFiles::SendEventMessage(1, 100);
    EXPECT_EQ(sent, std::vector<std::string>{"UserBeginDownloadWebFiles"});
    EXPECT_TRUE(Shown().empty());

    // A first pass that found nothing never asked: the second pass asks.
    platform::DestroyImmediate(HotResMgr::Instance()->GetSceneObject());
    auto fresh = HotResMgr::Instance();
    fresh->package = AssetSystem::GetPackage("MainPackage");
    fresh->rawpackage = AssetSystem::GetPackage("RawPackage");
    fresh->SetCurrentPackage(false);
    sent.clear();
    P::FoundUpdateFiles::SendEventMessage(1, 100);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Shown(), std::vector<std::string>{"发现新版本, 需要更新1个文件，共计0.1MB"});
    EXPECT_TRUE(fresh->HasNotice());
}

TEST_F(PatchWindowTest, ProgressShowsTheFractionTheFileCountAndTheSizes) {
    // Arguments are total files, finished files, total bytes, finished bytes. The slider follows
    // bytes, not files: 524288 / 2097152 = 0.25, although 3 of 10 files are done.
    P::DownloadProgressUpdate::SendEventMessage(10, 3, 2097152, 524288);
    EXPECT_EQ(window->ProgressSlider()->Value(), 0.25f);
    EXPECT_EQ(window->FilesText()->GetText(), "<color=#FF0000>3</color>/10");
    EXPECT_EQ(window->SizeText()->GetText(), "0.5MB/2.0MB");

    P::DownloadProgressUpdate::SendEventMessage(20, 20, 2359296, 2359296);
    EXPECT_EQ(window->ProgressSlider()->Value(), 1.0f);
    EXPECT_EQ(window->SizeText()->GetText(), "2.3MB/2.3MB");

    // Files that are all empty: a full slider, not NaN.
    P::DownloadProgressUpdate::SendEventMessage(2, 0, 0, 0);
    EXPECT_EQ(window->ProgressSlider()->Value(), 1.0f);
    EXPECT_EQ(window->FilesText()->GetText(), "<color=#FF0000>0</color>/2");
    // Progress has no 0.1 floor, unlike the size in the question box.
    EXPECT_EQ(window->SizeText()->GetText(), "0.0MB/0.0MB");
    EXPECT_TRUE(window->TipsText()->GetText().empty());
}

TEST_F(PatchWindowTest, EachFailureShowsItsTextAndOKRetriesTheMatchingStep) {
    struct Case {
        void (*send)();
        std::string text;
        std::string event;
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    // For the failed download the text names the file and leaves out the error, here "timeout".
    const Case cases[] = {
        {[] { P::InitializeFailed::SendEventMessage(); }, "初始化包失败 !", "UserTryInitialize"},
        {[] { P::PackageVersionUpdateFailed::SendEventMessage(); },
         MainString::GetStringByType(MainStringType::checkversionFailed), "UserTryUpdatePackageVersion"},
        {[] { P::PatchManifestUpdateFailed::SendEventMessage(); },
         MainString::GetStringByType(MainStringType::updateFailed), "UserTryUpdatePatchManifest"},
        {[] { P::WebFileDownloadFailed::SendEventMessage("a1b2.bundle", "timeout"); },
         "下载文件失败 : a1b2.bundle", "UserTryDownloadWebFiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        sent.clear();
        c.send();
        EXPECT_EQ(Shown(), std::vector<std::string>{c.text});
        // The retry event must wait for the click; showing the box sends nothing.
        EXPECT_TRUE(sent.empty());
        Top()->ClickOK();
        EXPECT_EQ(sent, std::vector<std::string>{c.event});
        EXPECT_TRUE(Shown().empty());
    }
    EXPECT_FALSE(SliderShown());  // only a confirmed download shows it
}

TEST_F(PatchWindowTest, BoxesStackTheLaterOnTopAndAHiddenOneIsReused) {
    P::PackageVersionUpdateFailed::SendEventMessage();
    P::WebFileDownloadFailed::SendEventMessage("x.bundle", "404");
    const std::string version = MainString::GetStringByType(MainStringType::checkversionFailed);
    EXPECT_EQ(Shown(), (std::vector<std::string>{version, "下载文件失败 : x.bundle"}));
    // Keeps both boxes, so the checks below can tell a reused box from a new one by identity.
    auto boxes = window->VisibleMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The last sibling is the one on top.
    EXPECT_EQ(boxes[1]->Object()->GetSiblingIndex(), boxes[1]->Object()->Parent()->ChildCount() - 1);

    // Answering the lower one leaves the upper one.
    boxes[0]->ClickOK();
    EXPECT_EQ(sent, std::vector<std::string>{"UserTryUpdatePackageVersion"});
    EXPECT_EQ(Shown(), std::vector<std::string>{"下载文件失败 : x.bundle"});

    // The next box takes the hidden one and goes over the other.
    P::InitializeFailed::SendEventMessage();
    EXPECT_EQ(window->MessageBoxes().size(), 2u);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"下载文件失败 : x.bundle", "初始化包失败 !"}));
    // The box that was at the bottom is now on top: reuse also moves it to the end of the
    // siblings.
    EXPECT_EQ(Top(), boxes[0]);
}

TEST_F(PatchWindowTest, ABoxOpenedFromAnOKActionIsANewBoxThatStaysOpen) {
    int outerRuns = 0;
    // The inner box opens while the outer one's click is still being handled. If the outer box
    // were already free for reuse then, the inner text would land in it and be hidden along with
    // it.
    window->ShowMessageBox("outer", [&] {
        ++outerRuns;
        window->ShowMessageBox("inner", nullptr);
    });
    auto outer = Top();
    outer->ClickOK();
    EXPECT_EQ(outerRuns, 1);
    EXPECT_EQ(Shown(), std::vector<std::string>{"inner"});
    EXPECT_NE(Top(), outer);
    EXPECT_FALSE(outer->ActiveSelf());
    // A box without an action just closes.
    Top()->ClickOK();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(window->MessageBoxes().size(), 2u);
}

TEST_F(PatchWindowTest, AnyOtherMessageIsNotImplemented) {
    struct Other : platform::gameframework::IEventMessage {};
    EXPECT_THROW(window->OnHandleEventMessage(Other{}), NotImplementedError);
    // Even an event the window itself sends is refused when handed to its handler.
    EXPECT_THROW(window->OnHandleEventMessage(U::UserTryInitialize{}), NotImplementedError);
}

TEST_F(PatchWindowTest, AWindowWithoutItsChildrenLogsThemAndShowsNothing) {
    // The count goes from 1 to 0 as soon as the window is destroyed, so no message can reach a
    // dead window.
    EXPECT_EQ(EventBus::ListenerCount<P::InitializeFailed>(), 1u);
    platform::DestroyImmediate(windowObject.Get());
    EXPECT_EQ(EventBus::ListenerCount<P::InitializeFailed>(), 0u);

    // With the loaded window gone, Instance() makes an object that has the component but none of
    // the child objects, and logs one error for that.
    auto bare = PatchWindow::Instance();
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetSceneObject()->Name(), "PatchWindow");
    EXPECT_EQ(log().Count(LogLevel::Error), 1);
    P::InitializeFailed::SendEventMessage();
    // A progress update without its widgets is passed over silently; the two messages around it
    // need a box and log one error each, 1 + 2 = 3.
    P::DownloadProgressUpdate::SendEventMessage(1, 1, 10, 10);
    P::FoundUpdateFiles::SendEventMessage(1, 10);
    EXPECT_TRUE(bare->VisibleMessageBoxes().empty());
    EXPECT_EQ(log().Count(LogLevel::Error), 3);  // the two boxes it could not show
    EXPECT_EQ(PatchWindow::Instance(), bare);
}

TEST_F(PatchWindowTest, BreathColorSweepsTheLoadingTextBetweenHalfAndFullYellow) {
    auto text = window->Loading()->GetComponent<platform::ui::Text>();
    std::vector<float> alphas;
    for (int i = 0; i < 8; ++i) {
        // Each step moves the alpha by 0.1. From 0.51 another step down would give 0.41, below
        // 0.5, so the direction flips first and the sixth value is 0.61.
        world().Step(0.1);
        const Color c = text->GetColor();
        EXPECT_EQ(c.r, Color::yellow().r);
        EXPECT_EQ(c.g, Color::yellow().g);
        EXPECT_EQ(c.b, Color::yellow().b);
        alphas.push_back(c.a);
    }
    // Down from 1.01 at once (the first step would pass 1), to the turn below 0.5, then up again.
    const std::vector<float> expected = {0.91f, 0.81f, 0.71f, 0.61f, 0.51f, 0.61f, 0.71f, 0.81f};
    // The steps add up in floating point, so the values are compared with a tolerance.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(alphas[i], expected[i], 1e-5) << i;
}

}  // namespace
}  // namespace kavo
