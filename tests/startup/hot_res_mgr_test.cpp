// The resource facade over two packages built by the package builder.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/assets/assets_test_util.h"
#include "platform/assets/asset_system.h"
#include "platform/assets/builtin_resources.h"
#include "platform/assets/operation_awaiter.h"
#include "platform/core/errors.h"
#include "platform/scene/scene_graph.h"
#include "startup/hot_res_mgr.h"
#include "startup/patch/fsm_initialize_services.h"
#include "support/kavo_test.h"
#include "tools/packaging/package_builder.h"

namespace kavo {
namespace {
namespace hot_res_mgr_test {

namespace fs = std::filesystem;
using namespace platform::assets;
using platform::LogLevel;

const std::string kRawModule = "raw package module";

// Records the server requests of host-mode packages and answers none of them.
class RecordingFetcher : public IRemoteFetcher {
  public:
    std::shared_ptr<FetchOperation> Fetch(const FetchRequest& request) override {
        requests.push_back(request);
        return std::make_shared<Unanswered>();
    }
    std::vector<FetchRequest> requests;

  private:
    class Unanswered : public FetchOperation {
      protected:
        void OnUpdate() override { Fail("offline"); }
    };
};

class Remote : public IRemoteServices {
  public:
    std::string GetRemoteMainURL(const std::string& f) override { return "http://127.0.0.1:1/" + f; }
    std::string GetRemoteFallbackURL(const std::string& f) override { return "http://127.0.0.1:2/" + f; }
};

class HotResMgrTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        test::WriteSampleSource(dir / "src/MainPackage");
        test::WriteText(dir / "src/RawPackage/Assets/DllBytes/HotUpdate.dll", kRawModule);
        Pack("MainPackage", "m1");
        Pack("RawPackage", "r1");
        AssetSystem::SetBuildinRoot(dir / "app/buildin");
        AssetSystem::SetPersistentRoot(dir / "persistent");
        AssetSystem::Initialize();
        AssetSystem::SetOperationSystemMaxTimeSlice(30);
    }

    void Pack(const std::string& name, const std::string& version) {
        PackOptions options;
        options.sourceFolder = dir / "src" / name;
        options.outputFolder = dir / "server" / name;
        options.packageName = name;
        options.packageVersion = version;
        options.buildinFolder = dir / "app/buildin";
        BuildPackage(options);
    }

    std::shared_ptr<ResourcePackage> Start(const std::string& name, const InitializeParameters& p) {
        auto package = AssetSystem::CreatePackage(name);
        auto op = package->InitializeAsync(p);
        Frames(1);
        EXPECT_EQ(op->Status(), EOperationStatus::Succeed) << op->Error();
        return package;
    }

    // The boot's part: both packages ready, their fields filled in.
    platform::Handle<HotResMgr> Boot() {
        OfflinePlayModeParameters p;
        p.DecryptionServices = std::make_shared<FsmInitialize::FileStreamDecryption>();
        auto mgr = HotResMgr::Instance();
        mgr->package = Start("MainPackage", p);
        mgr->rawpackage = Start("RawPackage", p);
        // Opens the resource bundle now, so that the decryption's progress lines are out of the way.
        mgr->package->LoadAssetSync<Asset>("Assets/Res/hello.txt");
        log().Clear();
        return mgr;
    }

    test::TempDir dir;
};

TEST_F(HotResMgrTest, LoadsAssetsUnderTheResRootOfTheMainPackage) {
    auto mgr = Boot();
    auto text = mgr->Load<TextAsset>("hello.txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "hello, 世界");
    EXPECT_EQ(text->Location(), "Assets/Res/hello.txt");
    ASSERT_TRUE(mgr->Load<DocumentAsset>("StaticRes.template"));
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // Asset loads stay on the main package while the raw one is current.
    mgr->SetCurrentPackage(false);
    EXPECT_TRUE(mgr->Load<DataAsset>("config.json"));

    // Not a T: none, quietly.
    EXPECT_FALSE(mgr->Load<DataAsset>("StaticRes.template"));
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // Cannot be loaded: none and the line naming the root twice. Locations are manifest keys, never paths.
    struct Case {
        const char* path;
        const char* line;
    } cases[] = {
        {"Assets/Res/StaticRes.template",
         "找不到对应资源Assets/Res/Assets/Res/Assets/Res/StaticRes.template"},
        {"missing.txt", "找不到对应资源Assets/Res/Assets/Res/missing.txt"},
        {"../Scenes/Root.engine", "找不到对应资源Assets/Res/Assets/Res/../Scenes/Root.engine"},
        {"../DllBytes/HotUpdate.dll", "找不到对应资源Assets/Res/Assets/Res/../DllBytes/HotUpdate.dll"},
    };
    for (const auto& c : cases) {
        log().Clear();
        EXPECT_FALSE(mgr->Load<Asset>(c.path)) << c.path;
        EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{c.line});
    }

    // The callback form answers on every road, once.
    std::vector<std::string> got;
    auto record = [&](std::shared_ptr<TextAsset> asset) { got.push_back(asset ? asset->Name() : "none"); };
    mgr->Load<TextAsset>("hello.txt", record);
    mgr->Load<TextAsset>("missing.txt", record);
    mgr->Load<TextAsset>("hello.txt", nullptr);
    EXPECT_EQ(got, (std::vector<std::string>{"hello", "none"}));
}

TEST_F(HotResMgrTest, AwaitableLoadsAreCompleteOnReturn) {
    auto mgr = Boot();
    auto text = mgr->LoadWithTask<TextAsset>("hello.txt");
    ASSERT_TRUE(text.IsCompletedSuccessfully());
    ASSERT_TRUE(text.Result());
    EXPECT_EQ(text.Result()->Text(), "hello, 世界");
    auto missing = mgr->LoadWithTask<TextAsset>("missing.txt");
    ASSERT_TRUE(missing.IsCompletedSuccessfully());
    EXPECT_FALSE(missing.Result());
    EXPECT_EQ(log().Texts(LogLevel::Info),
              (std::vector<std::string>{"loading Assets/Res/hello.txt", "loading Assets/Res/missing.txt"}));
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"找不到对应资源Assets/Res/Assets/Res/missing.txt"});

    // The template form gives the handle itself, without the "loading " line.
    log().Clear();
    auto handle = mgr->LoadWithTask("StaticRes.template");
    ASSERT_TRUE(handle.IsCompletedSuccessfully());
    ASSERT_TRUE(handle.Result());
    EXPECT_EQ(handle.Result()->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(handle.Result()->GetAssetObject<DocumentAsset>()->Json()["objects"][0]["name"], "StaticRes");
    for (const char* path : {"missing.template", "hello.txt"}) {
        auto none = mgr->LoadWithTask(path);
        ASSERT_TRUE(none.IsCompletedSuccessfully()) << path;
        EXPECT_FALSE(none.Result()) << path;
    }
    EXPECT_EQ(log().Texts(LogLevel::Info).size(), 0u);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"找不到对应资源Assets/Res/Assets/Res/missing.template",
                                        "找不到对应资源Assets/Res/Assets/Res/hello.txt"}));

    // Without the boot's packages the error is the task's.
    auto bare = HotResMgr::Instance();
    bare->package = nullptr;
    auto failed = bare->LoadWithTask<TextAsset>("hello.txt");
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_THROW(bare->Load<TextAsset>("hello.txt"), NullReferenceError);
    EXPECT_TRUE(bare->LoadWithTask("StaticRes.template").IsFaulted());
}

Task<std::string> ReadRaw(platform::Handle<HotResMgr> mgr, std::string path) {
    auto handle = co_await mgr->LoadRawFile(path);
    co_return handle->Status() == EOperationStatus::Succeed ? handle->GetRawFileText() : handle->LastError();
}

TEST_F(HotResMgrTest, RawFilesComeFromTheRawPackageAndPatchRequestsFollowTheCurrentOne) {
    auto mgr = Boot();
    EXPECT_FALSE(mgr->IsRes());
    EXPECT_FALSE(mgr->currentpackage);
    EXPECT_THROW(mgr->UpdatePackageVersionAsync(), NullReferenceError);

    mgr->SetCurrentPackage(true);
    EXPECT_TRUE(mgr->IsRes());
    EXPECT_EQ(mgr->currentpackage, mgr->package);
    EXPECT_EQ(AssetSystem::GetDefaultPackage(), mgr->package);
    // The raw package even while the main one is current; the path as given.
    auto raw = ReadRaw(mgr, "Assets/DllBytes/HotUpdate.dll");
    EXPECT_FALSE(raw.IsCompleted());
    Frames(2);
    ASSERT_TRUE(raw.IsCompleted());
    EXPECT_EQ(raw.Result(), kRawModule);
    auto version = mgr->UpdatePackageVersionAsync();
    Frames(1);
    EXPECT_EQ(version->PackageVersion(), "m1");

    mgr->SetCurrentPackage(false);
    EXPECT_FALSE(mgr->IsRes());
    EXPECT_EQ(AssetSystem::GetDefaultPackage(), mgr->rawpackage);
    version = mgr->UpdatePackageVersionAsync();
    Frames(1);
    EXPECT_EQ(version->PackageVersion(), "r1");
    auto manifest = mgr->UpdatePackageManifestAsync("r1", false);
    Frames(1);
    EXPECT_EQ(manifest->Status(), EOperationStatus::Succeed) << manifest->Error();
    auto clear = mgr->ClearUnusedCacheFilesAsync();
    Frames(1);
    EXPECT_EQ(clear->Status(), EOperationStatus::Succeed) << clear->Error();

    // A raw file the raw package does not hold is the handle's failure, not the facade's.
    auto absent = ReadRaw(mgr, "Assets/Res/hello.txt");
    Frames(2);
    ASSERT_TRUE(absent.IsCompleted());
    EXPECT_NE(absent.Result().find("is not in package 'RawPackage'"), std::string::npos) << absent.Result();
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(HotResMgrTest, VersionRequestsAskTheServerWithTimeStampAndTimeOut) {
    auto fetcher = std::make_shared<RecordingFetcher>();
    AssetSystem::SetRemoteFetcher(fetcher);
    HostPlayModeParameters p;
    p.DecryptionServices = std::make_shared<FsmInitialize::FileStreamDecryption>();
    p.RemoteServices = std::make_shared<Remote>();
    p.BuildinQueryServices = std::make_shared<GameQueryServices>();
    auto mgr = HotResMgr::Instance();
    mgr->package = Start("MainPackage", p);
    mgr->rawpackage = Start("RawPackage", p);

    mgr->SetCurrentPackage(false);
    auto version = mgr->UpdatePackageVersionAsync();
    Frames(3);
    EXPECT_EQ(version->Status(), EOperationStatus::Failed);
    mgr->UpdatePackageManifestAsync("r2", true);
    Frames(3);
    ASSERT_GE(fetcher->requests.size(), 2u);
    EXPECT_EQ(fetcher->requests[0].mainUrl.rfind("http://127.0.0.1:1/RawPackage.version?t=", 0), 0u)
        << fetcher->requests[0].mainUrl;
    for (const auto& request : fetcher->requests) {
        EXPECT_EQ(request.timeoutSeconds, 60) << request.mainUrl;
        EXPECT_EQ(request.mainUrl.find("MainPackage"), std::string::npos) << request.mainUrl;
    }
}

TEST_F(HotResMgrTest, ScenesLoadInSingleModeThenCallBack) {
    AssetSystem::SetSceneLoader(std::make_shared<RecordingSceneLoader>());  // records instead of building
    auto mgr = Boot();
    mgr->SetCurrentPackage(false);  // scenes still come from the main package
    int called = 0;
    mgr->LoadScene("Assets/Scenes/Root.engine", [&] { ++called; });
    EXPECT_EQ(called, 0);
    auto loader = std::dynamic_pointer_cast<RecordingSceneLoader>(AssetSystem::SceneLoader());
    for (int i = 0; i < 10 && called == 0; ++i)
        Frames(1);
    EXPECT_EQ(called, 1);
    ASSERT_EQ(loader->Requests().size(), 1u);
    EXPECT_EQ(loader->Requests()[0].packageName, "MainPackage");
    EXPECT_EQ(loader->Requests()[0].location, "Assets/Scenes/Root.engine");
    EXPECT_EQ(loader->Requests()[0].mode, platform::LoadSceneMode::Single);
    EXPECT_EQ(loader->Requests()[0].priority, 0);
    mgr->LoadScene("Assets/Scenes/Root.engine");  // no callback
    Frames(5);
    EXPECT_EQ(loader->Requests().size(), 2u);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // A failure is an unobserved task error; the callback is not called.
    mgr->LoadScene("Root.engine", [&] { ++called; });
    Frames(5);
    EXPECT_EQ(called, 1);
    auto errors = log().Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("kavo::InvalidOperationError: ")) << errors[0];
    EXPECT_NE(errors[0].find("Root.engine"), std::string::npos) << errors[0];
}

TEST_F(HotResMgrTest, OneInstanceFoundOrCreatedAndKeptAcrossLoads) {
    auto mgr = HotResMgr::Instance();
    EXPECT_EQ(mgr, HotResMgr::Instance());
    EXPECT_EQ(mgr->GetSceneObject()->Name(), "HotResMgr");
    EXPECT_TRUE(mgr->GetSceneObject()->GetScene()->IsKeepAcrossLoads());
    EXPECT_FALSE(mgr->IsRes());
    EXPECT_FALSE(mgr->HasNotice());
    mgr->SetNotice();
    EXPECT_TRUE(mgr->HasNotice());

    // Destroyed: the next one is found in the scenes when one is there, else created.
    platform::DestroyImmediate(mgr->GetSceneObject());
    auto placed = platform::SceneObject::Create("Boot")->AddComponent<HotResMgr>();
    EXPECT_EQ(HotResMgr::Instance(), placed);
    EXPECT_FALSE(placed->HasNotice());
    platform::DestroyImmediate(placed->GetSceneObject());
    auto created = HotResMgr::Instance();
    EXPECT_NE(created, placed);
    EXPECT_TRUE(created);
    EXPECT_EQ(created->GetSceneObject()->Name(), "HotResMgr");
}

}  // namespace hot_res_mgr_test
}  // namespace
}  // namespace kavo
