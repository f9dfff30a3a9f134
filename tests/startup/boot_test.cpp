// The boot component's awake and start steps, and the quit hook.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/singleton_mgr.h"
#include "platform/assets/asset_system.h"
#include "platform/document/document.h"
#include "platform/engine/application.h"
#include "platform/engine/settings_store.h"
#include "platform/gameframework/event_bus.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/scene/scene_graph.h"
#include "startup/bhv_application_quit.h"
#include "startup/boot.h"
#include "startup/global_mgr.h"
#include "startup/hot_res_mgr.h"
#include "startup/patch/patch_manager.h"
#include "startup_scene_support.h"

namespace kavo {
namespace {

using platform::Application;
using platform::LogLevel;
using platform::SettingsStore;
using platform::assets::AssetSystem;
using platform::assets::EPlayMode;
using platform::gameframework::EventBus;
using platform::gameframework::SingletonDriver;

// The tests place a boot object and read its effects from the settings, the log, the asset system
// and the singletons.
class BootTest : public test::StartupSceneTest {
  protected:
    // A boot object as a scene places it: the play mode is set before it wakes.
    platform::Handle<Boot> PlaceBoot(const std::string& playMode) {
        // The mode is pasted into the JSON as it is, so it must be a plain enum name. Awake has
        // run by the time the object is returned; the start step waits for the next frame.
        auto object = platform::LoadDocumentText(
            R"({"objects": [{"name": "Boot", "components": [{"type": "Boot", "fields": {"PlayMode": ")" +
                playMode + R"("}}]}]})",
            "Boot.doc");
        return object->GetComponent<Boot>();
    }
};

TEST_F(BootTest, AwakePreparesTheServicesAndBothPackages) {
    SettingsStore::Current().SetInt("LocalizeLanguage", 2);
    // Set to the opposite of what Awake leaves, so the check below proves that Awake resets it.
    GlobalMgr::Inst().IsExamine = true;
    auto boot = PlaceBoot("Offline");
    EXPECT_EQ(boot->PlayMode, EPlayMode::Offline);

    EXPECT_EQ(Application::TargetFrameRate(), 60);
    EXPECT_TRUE(Application::RunInBackground());
    EXPECT_EQ(GlobalMgr::Inst().curLanguage, LanguageID::English);
    EXPECT_FALSE(GlobalMgr::Inst().IsExamine);
    EXPECT_TRUE(GlobalMgr::Inst().IsPurchaseChina());
    EXPECT_TRUE(log().Contains(LogLevel::Info,
                               "SetPurchaseCountryCodeAndCurrency = CHN , PurchaseCountryCode = CHN"));
    EXPECT_FALSE(SingletonMgr::Disposing());
    EXPECT_TRUE(AssetSystem::IsInitialized());
    EXPECT_EQ(AssetSystem::OperationSystemMaxTimeSlice(), 30);
    auto resources = HotResMgr::Instance();
    ASSERT_NE(resources->package, nullptr);
    ASSERT_NE(resources->rawpackage, nullptr);
    EXPECT_EQ(resources->package, AssetSystem::GetPackage("MainPackage"));
    EXPECT_EQ(resources->rawpackage, AssetSystem::GetPackage("RawPackage"));
    // The mode line is the last thing Awake logs at Info level, hence back().
    EXPECT_EQ(log().Texts(LogLevel::Info).back(), "资源系统运行模式：Offline");
    // Awake only: nothing of the start step yet.
    EXPECT_FALSE(EventBus::IsInitialized());
    EXPECT_FALSE(SingletonDriver::IsInitialized());
}

TEST_F(BootTest, TheStoredLanguageIsCopiedUncheckedAndDefaultsToSimplifiedChinese) {
    // Stored 2, 0 and 7 come back as the same number, 7 without a range check; with nothing stored
    // the result is 1.
    for (std::optional<int> stored :
         {std::optional<int>(2), std::optional<int>(0), std::optional<int>(7), std::optional<int>()}) {
        SCOPED_TRACE(stored ? std::to_string(*stored) : "absent");
        // Without a fresh host the absent case would still find the 7 stored in the round before.
        RestartHost();
        if (stored) SettingsStore::Current().SetInt("LocalizeLanguage", *stored);
        // A start value that is neither Simplified Chinese nor English, so a boot that left the
        // language alone could not pass the cases expecting 1 or 2.
        GlobalMgr::Inst().curLanguage = LanguageID::TraditionalChinese;
        PlaceBoot("EditorSimulate");
        EXPECT_EQ(static_cast<int>(GlobalMgr::Inst().curLanguage), stored.value_or(1));
    }
}

TEST_F(BootTest, PlayModeNamesInTheLogFollowTheAssetSystem) {
    for (const char* mode : {"EditorSimulate", "Offline", "Host", "Web"}) {
        // The boots pile up in one host here; the log is cleared so that each round sees just its
        // own lines.
        log().Clear();
        PlaceBoot(mode);
        EXPECT_TRUE(log().Contains(LogLevel::Info, std::string("资源系统运行模式：") + mode)) << mode;
    }
}

TEST_F(BootTest, StartLogsEachStepBeforeItAndRunsThePatchManagerInThePlayMode) {
    PlaceBoot("Offline");
    // The singleton driver belongs to the start step, so it is absent until Frames(1) has run.
    EXPECT_FALSE(SingletonDriver::IsInitialized());
    Frames(1);
    const std::vector<std::string> steps = {"初始化事件系统", "初始化单例系统",      "初始化资源系统",
                                            "创建补丁管理器", "开启补丁更新流程...", "开始补丁更新流程"};
    // Among picks the listed lines out of the log, so the comparison checks their order and
    // ignores the mode line that Awake wrote.
    EXPECT_EQ(Among(LogLevel::Info, steps), steps);
    EXPECT_TRUE(EventBus::IsInitialized());
    auto* manager = SingletonDriver::GetSingleton<PatchManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsRun());
    EXPECT_EQ(manager->PlayMode(), EPlayMode::Offline);
    // The flow works on the facade's packages: the first pass is the main package's.
    EXPECT_TRUE(HotResMgr::Instance()->IsRes());
    EXPECT_EQ(HotResMgr::Instance()->currentpackage, AssetSystem::GetPackage("MainPackage"));
}

TEST_F(BootTest, ASecondBootReusesThePackagesAndTheRunningFlow) {
    PlaceBoot("Offline");
    Frames(1);
    auto main = AssetSystem::GetPackage("MainPackage");
    auto raw = AssetSystem::GetPackage("RawPackage");
    // The pointers are kept to compare identity: a second boot that made new objects would differ
    // even with equal names.
    auto* manager = SingletonDriver::GetSingleton<PatchManager>();
    log().Clear();

    PlaceBoot("Host");
    Frames(1);
    EXPECT_EQ(AssetSystem::GetPackage("MainPackage"), main);
    EXPECT_EQ(AssetSystem::GetPackage("RawPackage"), raw);
    EXPECT_EQ(HotResMgr::Instance()->package, main);
    EXPECT_EQ(HotResMgr::Instance()->rawpackage, raw);
    EXPECT_EQ(SingletonDriver::GetSingleton<PatchManager>(), manager);
    // The manager is still busy with the first flow, so the second start is turned down with a
    // warning and its Host mode is not taken over.
    EXPECT_EQ(manager->PlayMode(), EPlayMode::Offline);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "补丁更新已经正在进行中!"));
    EXPECT_EQ(log().Count(LogLevel::Error), 0);
}

TEST_F(BootTest, QuittingDestroysTheAssetSystemOnlyWhileTheQuitHookLives) {
    AssetSystem::Initialize();
    AssetSystem::CreatePackage("MainPackage");
    auto gone = platform::SceneObject::Create("ApplicationQuit");
    gone->AddComponent<BhvApplicationQuit>();
    // Destroyed at once, not at the end of a frame, so the hook is gone before Quit is called.
    platform::DestroyImmediate(gone.Get());
    Application::Quit();
    EXPECT_TRUE(AssetSystem::ContainsPackage("MainPackage"));

    // The first half ends with a quit application and a live package, so the second half needs a
    // fresh host to create the same package name again.
    RestartHost();
    AssetSystem::Initialize();
    AssetSystem::CreatePackage("MainPackage");
    auto object = platform::SceneObject::Create("ApplicationQuit");
    object->AddComponent<BhvApplicationQuit>();
    // The hook's object must outlive scene changes, or the asset system would stay up when the
    // game quits from a later scene.
    EXPECT_TRUE(object->GetScene()->IsKeepAcrossLoads());
    Application::Quit();
    EXPECT_FALSE(AssetSystem::IsInitialized());
    EXPECT_FALSE(AssetSystem::ContainsPackage("MainPackage"));
    EXPECT_EQ(log().Count(LogLevel::Error), 0);
}

}  // namespace
}  // namespace kavo
