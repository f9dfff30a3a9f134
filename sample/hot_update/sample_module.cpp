// The sample gameplay module, "HotUpdate.dll": the downloaded code that drives the game once the launcher
// has loaded it. Its entry supplies what the resident code relies on (the asset loader delegates, the
// scheduler's instance, the managers); its components come with its content: "SampleStaticRes" on the
// static resources, kept across scene loads, and "SampleRoot" on the root scene, which reports that the
// root scene runs the module.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/count_down_mgr.h"
#include "foundation/kavo_load_helper.h"
#include "foundation/mgr_center.h"
#include "foundation/mgr_singleton.h"
#include "foundation/scheduler_mgr.h"
#include "panels/base_panel.h"
#include "panels/ui_bind_helper.h"
#include "platform/assets/asset.h"
#include "platform/core/format.h"
#include "platform/document/serialized_fields.h"
#include "platform/engine/log.h"
#include "platform/hotupdate/module_abi.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "startup/hot_res_mgr.h"

namespace kavo::sample {

using platform::Log;

// The five loader delegates over HotResMgr: "pkg/res" (or "res" for the default package) below the main
// package's "Assets/Res/". Handles count from 1 and keep their asset until released.
class SampleAssets {
  public:
    static void Install() {
        KAVOLoadDI::SetLoadAssetFunc(KAVOLoadDI::LoadAssetFn(
            [](std::string_view pkg, std::string_view res, const TypeInfo&) { return Load(pkg, res); }));
        KAVOLoadDI::SetLoadAssetAsyncFunc(
            KAVOLoadDI::LoadAssetAsyncFn([](std::string_view pkg, std::string_view res, const TypeInfo&) {
                return Task<LoadAssetResult>::FromResult(Load(pkg, res));
            }));
        KAVOLoadDI::SetVerifyAssetValidityFunc(
            KAVOLoadDI::VerifyAssetValidityFn([](std::string_view pkg, std::string_view res) {
                auto package = HotResMgr::Instance()->package;
                return package && package->CheckLocationValid(HotResMgr::Location(Path(pkg, res)));
            }));
        KAVOLoadDI::SetReleaseAction(KAVOLoadDI::ReleaseFn([](int handle) { Handles().erase(handle); }));
        KAVOLoadDI::SetReleaseAllAction(KAVOLoadDI::ReleaseAllFn([] { Handles().clear(); }));
    }

  private:
    static std::string Path(std::string_view pkg, std::string_view res) {
        return pkg.empty() ? std::string(res) : std::string(pkg) + "/" + std::string(res);
    }
    static LoadAssetResult Load(std::string_view pkg, std::string_view res) {
        auto asset = HotResMgr::Instance()->Load<platform::assets::Asset>(Path(pkg, res));
        if (!asset) return {nullptr, 0};
        static int s_next = 0;
        const int handle = ++s_next;
        Handles()[handle] = asset;
        return {asset, handle};
    }
    static std::map<int, std::shared_ptr<platform::EngineObject>>& Handles() {
        static std::map<int, std::shared_ptr<platform::EngineObject>> handles;
        return handles;
    }
};

// The module's own manager: counts the frames MgrCenter forwards to it.
class SampleGameMgr : public MgrSingleton<SampleGameMgr>, public IManagerUpdate {
  public:
    void ManagerUpdate() override { ++m_frames; }
    int Frames() const { return m_frames; }

  private:
    int m_frames = 0;
};

Task<void> RegisterManagers() {
    auto center = MgrCenter::Inst();
    if (!center) {
        Log::Error("sample module: the manager centre is not available");
        co_return;
    }
    co_await center->Register(CountDownMgr::Inst());
    co_await center->Register(SampleGameMgr::Inst());
    SampleGameMgr::Inst()->SetEnabled(true);
}

// The module's interface classes, one per binding record.
class SampleMainPanel : public BasePanel {};

// The binding records of the module's interface templates (what its code generator would write).
std::vector<UIBindVo> SampleBindRecords() {
    return {{&TypeOf<BasePanel>(), &TypeOf<SampleMainPanel>(), &TypeOf<SampleMainPanel>(), "Common",
             "SampleMain"}};
}

// On the static resources: keeps them across the root scene load.
class SampleStaticRes : public platform::Behaviour {
  public:
    void Awake() override {
        if (auto* object = GetSceneObject()) object->DontDestroyOnLoad();
    }
};

// On the root scene: the module drives the game from here.
class SampleRoot : public platform::Behaviour {
  public:
    void Start() override {
        Log::Info(Format("sample module: root scene running (managers ready: {0})",
                         SampleGameMgr::Exist() && SampleGameMgr::Inst()->InitedSucceed()));
    }
};

}  // namespace kavo::sample

KAVO_TYPE(kavo::sample::SampleMainPanel, kavo::BasePanel);
KAVO_COMPONENT(kavo::sample::SampleStaticRes, kavo::platform::Behaviour);
KAVO_COMPONENT(kavo::sample::SampleRoot, kavo::platform::Behaviour);

KAVO_MODULE_ENTRY(host) {
    using namespace kavo;
    sample::SampleAssets::Install();
    // Before the managers: the panel manager's initialisation reads the records.
    UIBindHelper::InternalGameGetUIBindVoFunc = &sample::SampleBindRecords;
    SchedulerMgr::Inst();
    sample::RegisterManagers().Forget();
    platform::Log::Info(Format("sample module: started in host {0}", host.host_version));
    return KAVO_MODULE_OK;
}
