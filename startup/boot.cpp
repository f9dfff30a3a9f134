/*
 * Starts the game in two stages that follow the component's life cycle. Awake fills the shared
 * state in GlobalMgr and HotResMgr, and DoStart then launches the patch flow. PlayMode is only
 * logged in the first stage and takes effect in the second, when it is passed to Run.
 */
#include "startup/boot.h"

#include <memory>
#include <string>

#include "foundation/singleton_mgr.h"
#include "platform/assets/asset_system.h"
#include "platform/core/format.h"
#include "platform/document/field_codecs.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"
#include "platform/gameframework/event_bus.h"
#include "platform/gameframework/singleton_driver.h"
#include "startup/global_mgr.h"
#include "startup/hot_res_mgr.h"
#include "startup/patch/patch_manager.h"
#include "startup/pre_localize_text_manager.h"

namespace kavo {

namespace assets = platform::assets;
using platform::Log;
using platform::gameframework::EventBus;
using platform::gameframework::SingletonDriver;

namespace {
// The package of that name; created when the asset system has none yet (a second boot reuses it).
std::shared_ptr<assets::ResourcePackage> GetOrCreatePackage(std::string_view name) {
    const std::string packageName(name);
    if (auto package = assets::AssetSystem::TryGetPackage(packageName)) return package;
    return assets::AssetSystem::CreatePackage(packageName);
}
}  // namespace

void Boot::DescribeFields(platform::FieldList<Boot>& f) {
    f.Field("PlayMode", &Boot::PlayMode);
}

void Boot::Awake() {
    platform::Application::SetTargetFrameRate(kTargetFrameRate);
    platform::Application::SetRunInBackground(true);
    // With no stored language, the fallback passed to GetInt gives SimplifiedChinese.
    GlobalMgr& global = GlobalMgr::Inst();
    // Copied as stored: a value outside the enumeration stays as it is.
    global.curLanguage = static_cast<LanguageID>(platform::SettingsStore::Current().GetInt(
        kLanguageKey, static_cast<int>(LanguageID::SimplifiedChinese)));
    global.IsExamine = false;
    global.SetPurchaseCountryCodeAndCurrency("CHN");
    PreLocalizeTextManager::Instance()->Initialize();
    SingletonMgr::Initialize();
    assets::AssetSystem::Initialize();
    // The slice is 30 ms, while one frame at the target rate of 60 lasts about 16.7 ms.
    assets::AssetSystem::SetOperationSystemMaxTimeSlice(kOperationTimeSliceMs);
    auto resources = HotResMgr::Instance();
    // Both packages are looked up or created through AssetSystem, so this must follow its
    // Initialize. HotResMgr then holds them before DoStart runs.
    resources->package = GetOrCreatePackage(HotResMgr::kMainPackageName);
    resources->rawpackage = GetOrCreatePackage(HotResMgr::kRawPackageName);
    Log::Info(Format("资源系统运行模式：{0}", assets::PlayModeName(PlayMode)));
}

void Boot::DoStart() {
    Log::Info("初始化事件系统");
    EventBus::Initialize();
    Log::Info("初始化单例系统");
    SingletonDriver::Initialize();
    Log::Info("初始化资源系统");
    // The driver must be initialised before it can create the manager. Boot gets a reference and
    // does not keep it.
    PatchManager& manager = SingletonDriver::CreateSingleton<PatchManager>(0);
    Log::Info("创建补丁管理器");
    // The log line after this call shows that Run has returned, not that patching has finished.
    manager.Run(PlayMode);
    Log::Info("开始补丁更新流程");
}

KAVO_COMPONENT(Boot, platform::Behaviour);

}  // namespace kavo
