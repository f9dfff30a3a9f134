// The start of the game end to end: the splash, the scene "Main" with its boot and patch window, and both
// patch passes against the loopback server, the boxes answered through the window as a user would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/android/fake_android_host.h"
#include "platform/assets/asset_system.h"
#include "platform/assets/builtin_resources.h"
#include "platform/assets/http_remote_fetcher.h"
#include "platform/assets/streams.h"
#include "platform/core/format.h"
#include "platform/engine/application.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/scene/scene_graph.h"
#include "platform/ui/slider.h"
#include "startup/agreement.h"
#include "startup/hot_res_mgr.h"
#include "startup/patch/fsm_initialize_services.h"
#include "startup/patch/patch_events.h"
#include "startup/patch/patch_manager.h"
#include "startup/patch/patch_window.h"
#include "startup/splash_component.h"
#include "startup/startup_scenes.h"
#include "startup_scene_support.h"
#include "support/temp_dir.h"
#include "tools/devserver/dev_server.h"
#include "tools/packaging/package_builder.h"

namespace kavo {
namespace {
namespace boot_flow_test {

namespace fs = std::filesystem;
using namespace platform::assets;
using devserver::DevServer;
using devserver::Fault;
using devserver::FaultKind;
using platform::CurrentScenes;
using platform::LogLevel;
using platform::gameframework::SingletonDriver;

// hello.txt plus f1 to f11, which is why the loop in SetUp starts at 1. The same count is expected
// in the text of the download box.
constexpr int kMainFiles = 12;

// The parent folders must exist before the file is written, so they are created first; folders
// that are already there are no error.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    WriteFileAtomic(path, AsBytes(text));
}

// Publishes two packages into the server's folder and serves them over loopback HTTP. Source
// files, server content and the game's own folders all sit under one temporary folder.
class BootFlowTest : public test::StartupSceneTest {
  protected:
    void SetUp() override {
        StartupSceneTest::SetUp();
        SetRunningPlatform(RuntimePlatform::LinuxPlayer);
        Write(dir / "src/MainPackage/Assets/Res/hello.txt", "hello v1");
        // File i holds 70000 * i equal letters, from 70000 bytes of 'b' up to 770000 bytes of 'l'.
        // With the 8 bytes of hello.txt that is 4620008 bytes of source content, enough to show as
        // a nonzero size in MB.
        for (int i = 1; i < kMainFiles; ++i)
            Write(dir / ("src/MainPackage/Assets/Data/f" + std::to_string(i) + ".bytes"),
                  std::string(70000 * i, static_cast<char>('a' + i)));
        Write(dir / "src/RawPackage/Assets/DllBytes/HotUpdate.dll", "module v1");
        // Kept because the test works out the expected size text from it; the raw package's total
        // is not needed.
        mainBytes = Publish("MainPackage");
        Publish("RawPackage");
        server = std::make_unique<DevServer>(dir / "server");
        server->Start();
        // The override points at the running server, so the server is started before its URL is
        // asked for.
        SetServerAddressOverride(server->BaseUrl());
        // What the runner sets up before the first scene.
        AssetSystem::SetPersistentRoot(dir / "persist");
        AssetSystem::SetBuildinRoot(dir / "app");
        AssetSystem::SetEditorSourceRoot(dir / "src");
        // Held here as well as handed to the asset system, since RunUntil waits on the client
        // inside it.
        fetcher = std::make_shared<HttpRemoteFetcher>();
        AssetSystem::SetRemoteFetcher(fetcher);
    }

    // The host is restarted while fetcher and server still exist, then the client goes before the
    // server it talks to. The address override lives outside the fixture and has to be cleared, or
    // a later test would inherit it.
    void TearDown() override {
        RestartHost();
        fetcher.reset();
        server.reset();
        SetServerAddressOverride(std::nullopt);
        StartupSceneTest::TearDown();
    }

    // The package's total file size.
    std::int64_t Publish(const std::string& package) {
        PackOptions options;
        options.sourceFolder = dir / "src" / package;
        // The fault path /PC/vesko_old/MainPackage.version in the test follows this folder below
        // the server root, so the two must change together.
        options.outputFolder = dir / "server/PC/vesko_old";
        options.packageName = package;
        options.packageVersion = "v1";
        std::int64_t total = 0;
        for (const ManifestFile& f : BuildPackage(options).manifest.files)
            total += static_cast<std::int64_t>(f.size);
        return total;
    }

    // Null until the boot has created the manager, so a caller polling from an early frame checks
    // the pointer before using it.
    PatchManager* Manager() const { return SingletonDriver::GetSingleton<PatchManager>(); }

    // Frames of 0.1 s until `done`, answering every box on screen with OK (after `onBox` saw its text).
    bool RunUntil(const std::function<bool()>& done, const std::function<void(const std::string&)>& onBox) {
        // The limit is 30 s of real time, because transfers take real time while the frames
        // advance the game clock by fixed steps. A flow that hangs returns false, and the caller's
        // assertion fails.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world().Step(0.1);
            fetcher->Client()->Wait(2);
            auto window = CurrentScenes().FindObjectOfType<PatchWindow>();
            // The splash scene has no patch window; such frames just step on.
            if (!window) continue;
            for (const auto& box : window->VisibleMessageBoxes()) {
                // The text is recorded and shown to onBox before the click, so whatever onBox
                // repairs is already in place when OK starts the next request.
                answered.push_back(box->Content());
                if (onBox) onBox(box->Content());
                EXPECT_TRUE(box->ClickOK());
            }
        }
        return true;
    }

    test::TempDir m_temp{"kavo-boot"};
    // Initialised from m_temp, so it has to stay declared after it.
    const fs::path dir = m_temp.path();
    std::unique_ptr<DevServer> server;
    std::shared_ptr<HttpRemoteFetcher> fetcher;
    std::int64_t mainBytes = 0;
    std::vector<std::string> answered;
};

TEST_F(BootFlowTest, FromTheSplashThroughMainIntoBothPatchPasses) {
    auto host = std::make_shared<platform::FakeAndroidHost>();
    platform::AndroidHost::SetCurrent(host);
    // The first version request fails: the window offers a retry, answered once the server is right again.
    server->SetFault("/PC/vesko_old/MainPackage.version", Fault{FaultKind::NotFound});
    RegisterStartupScenes({.playMode = EPlayMode::Host, .agreementEditor = false});
    ASSERT_TRUE(CurrentScenes().LoadScene(kSplashScene));

    ASSERT_TRUE(RunUntil([] { return CurrentScenes().ActiveScene().Name() == kMainScene; }, nullptr));
    // The splash holds the first scene for at least 5 s of game time, about fifty of the 0.1 s
    // frames.
    EXPECT_GE(world().GetClock().UnscaledTime(), 5.0);
    EXPECT_EQ(CurrentScenes().FindObjectOfType<SplashComponent>(), nullptr);
    EXPECT_EQ(host->EngineSceneObjectName(), "Agreement");

    ASSERT_TRUE(RunUntil([this] { return Manager() && Manager()->IsDone(); },
                         [this](const std::string&) { server->ClearFaults(); }))
        << answered.size();

    const std::string retry = MainString::GetStringByType(MainStringType::checkversionFailed);
    // Bytes to MB with one decimal, as the window writes it: 4620008 bytes would read 4.4.
    const std::string size = ToFixedText(static_cast<float>(mainBytes) / 1048576.0f, 1);
    // The retry, then the download of the main package; the raw package's pass goes on without asking.
    EXPECT_EQ(answered, (std::vector<std::string>{
                            retry, Format("发现新版本, 需要更新{0}个文件，共计{1}MB", kMainFiles, size)}));
    auto window = PatchWindow::Instance();
    EXPECT_TRUE(window->ProgressSlider()->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(window->Loading()->ActiveSelf());
    EXPECT_EQ(window->ProgressSlider()->Value(), 1.0f);
    EXPECT_EQ(window->FilesText()->GetText(), "<color=#FF0000>1</color>/1");
    EXPECT_EQ(window->SizeText()->GetText(), "0.0MB/0.0MB");  // the 9-byte module

    const std::vector<std::string> steps = {"资源系统运行模式：Host", "初始化事件系统", "初始化单例系统",
                                            "初始化资源系统",         "创建补丁管理器", "开启补丁更新流程...",
                                            "开始补丁更新流程"};
    EXPECT_EQ(Among(LogLevel::Info, steps), steps);
    // The message after << is evaluated only if the check fails, so index 0 is read only when
    // there is an error entry.
    EXPECT_EQ(log().Count(LogLevel::Error), 0) << log().Texts(LogLevel::Error)[0];

    auto resources = HotResMgr::Instance();
    // The raw package's pass ran last, so the facade no longer points at the main package.
    EXPECT_FALSE(resources->IsRes());
    EXPECT_EQ(resources->rawpackage->LoadRawFileSync("Assets/DllBytes/HotUpdate.dll")->GetRawFileText(),
              "module v1");

    // The agreement is still listening after the scene change.
    EXPECT_TRUE(host->SendToEngineSceneObject("onAgreementSuccess", "success"));
    // The success answer leaves the game running; the failed answer below is the one that quits.
    EXPECT_FALSE(platform::Application::IsQuitting());
    EXPECT_TRUE(host->SendToEngineSceneObject("onAgreementSuccess", "failed"));
    EXPECT_TRUE(platform::Application::IsQuitting());
    EXPECT_FALSE(AssetSystem::IsInitialized());  // the quit hook shut the asset system down
}

}  // namespace boot_flow_test
}  // namespace
}  // namespace kavo
