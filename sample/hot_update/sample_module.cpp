// The sample gameplay module, "HotUpdate.dll": the downloaded code that drives the game once the launcher
// has loaded it. Its entry supplies what the resident code relies on (the asset loader delegates, the bind
// records, the scheduler's instance, the managers, the panel manager among them); its components come with
// its content: "SampleStaticRes" on the static resources, kept across scene loads, and "SampleRoot" on the
// root scene, which checks the interface root and its input block with scripted taps, then reports that
// the root scene runs the module.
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
#include "panels/panel_mgr.h"
#include "panels/ui_bind_helper.h"
#include "platform/assets/asset.h"
#include "platform/async/awaitables.h"
#include "platform/core/format.h"
#include "platform/document/document_asset.h"
#include "platform/document/serialized_fields.h"
#include "platform/document/template.h"
#include "platform/engine/log.h"
#include "platform/hotupdate/module_abi.h"
#include "platform/input/input.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform_utility.h"
#include "sample/hot_update/sample_sections.h"
#include "startup/hot_res_mgr.h"

namespace kavo::sample {

using platform::Log;

// The five loader delegates over HotResMgr: "pkg/res" (or "res" for the default package) below the main
// package's "Assets/Res/"; a scene-object template is the document "pkg/res.template", served as its
// detached tree. Handles count from 1 and keep their asset until released.
class SampleAssets {
  public:
    static void Install() {
        KAVOLoadDI::SetLoadAssetFunc(
            KAVOLoadDI::LoadAssetFn([](std::string_view pkg, std::string_view res, const TypeInfo& type) {
                return Load(pkg, res, type);
            }));
        KAVOLoadDI::SetLoadAssetAsyncFunc(KAVOLoadDI::LoadAssetAsyncFn(
            [](std::string_view pkg, std::string_view res, const TypeInfo& type) {
                return Task<LoadAssetResult>::FromResult(Load(pkg, res, type));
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
    static LoadAssetResult Load(std::string_view pkg, std::string_view res, const TypeInfo& type) {
        if (&type == &TypeOf<platform::SceneObject>()) return LoadTemplate(pkg, res);
        auto asset = HotResMgr::Instance()->Load<platform::assets::Asset>(Path(pkg, res));
        if (!asset) return {nullptr, 0};
        const int handle = NextHandle();
        Handles()[handle] = Held{asset, {}};
        return {asset, handle};
    }
    static LoadAssetResult LoadTemplate(std::string_view pkg, std::string_view res) {
        auto document =
            HotResMgr::Instance()->Load<platform::assets::DocumentAsset>(Path(pkg, res) + ".template");
        if (!document) return {nullptr, 0};
        platform::Template tree = platform::LoadTemplate(*document);
        std::shared_ptr<platform::EngineObject> root = tree->SharedAs<platform::EngineObject>();
        const int handle = NextHandle();
        Handles()[handle] = Held{root, std::make_shared<platform::Template>(std::move(tree))};
        return {root, handle};
    }
    static int NextHandle() {
        static int s_next = 0;
        return ++s_next;
    }
    // What a handle keeps: the asset, and for a template the owner that destroys its tree on release.
    struct Held {
        std::shared_ptr<platform::EngineObject> asset;
        std::shared_ptr<platform::Template> tree;
    };
    static std::map<int, Held>& Handles() {
        static std::map<int, Held> handles;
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

// The coroutines of this file that only it calls have internal linkage, so that their frames may keep
// lambdas and local types when the file is compiled in a batch with others.
namespace {

// Set once RegisterManagers has run to its end, whatever each registration answered.
bool g_ManagersRegistered = false;

Task<void> RegisterManagers() {
    g_ManagersRegistered = false;
    struct Done {
        ~Done() { g_ManagersRegistered = true; }
    } done;
    auto center = MgrCenter::Inst();
    if (!center) {
        Log::Error("sample module: the manager centre is not available");
        co_return;
    }
    co_await center->Register(CountDownMgr::Inst());
    co_await center->Register(PanelMgr::Inst());
    co_await center->Register(SampleGameMgr::Inst());
    SampleGameMgr::Inst()->SetEnabled(true);
    for (auto& section : Sections())
        co_await section->RegisterManagers();
}

}  // namespace

// ---- the interface root and its input block, shown on the log ----

std::string ChildNames(const platform::SceneObject& parent) {
    std::string names;
    for (int i = 0; i < parent.ChildCount(); ++i)
        names += (i ? ", " : "") + parent.GetChild(i)->Name();
    return names;
}

// A 300 x 300 button in the middle of the Panel layer, counting its clicks.
platform::Handle<platform::ui::Button> AddTestButton(PanelMgr& mgr, int& clicks) {
    auto object = platform::SceneObject::Create("SampleTestButton",
                                                mgr.GetLayerRect(EPanelLayer::Panel)->GetSceneObject(),
                                                platform::TransformKind::RectTransform);
    auto& rect = *object->GetRectTransform();
    rect.SetAnchorMin({0.5f, 0.5f});
    rect.SetAnchorMax({0.5f, 0.5f});
    rect.SetSizeDelta({300, 300});
    object->AddComponent<platform::ui::Image>();
    auto button = object->AddComponent<platform::ui::Button>();
    button->onClick.Add([&clicks] { ++clicks; });
    return button;
}

// Where a tap lands on the middle of `rect`.
Vector2 ScreenPointOf(const platform::RectTransform& rect, const platform::render::Camera* eventCamera) {
    const auto corners = rect.GetWorldCorners();
    const Vector3 middle = (corners[0] + corners[2]) * 0.5f;
    return platform::ui::RectTransformUtility::WorldToScreenPoint(eventCamera, middle);
}

// Taps `point` and waits for the frame that dispatches it to end.
Task<void> TapAndSettle(Vector2 point) {
    platform::input::ScriptedInput::Tap(point);
    co_await NextFrame();
    co_await NextFrame();
}

namespace {

Task<void> CheckInterfaceRoot() {
    co_await WaitUntil([] { return g_ManagersRegistered; });
    auto mgr = PanelMgr::Exist() ? PanelMgr::Inst() : nullptr;
    if (!mgr || !mgr->InitedSucceed()) {
        Log::Info("sample module: no initialised panel manager; the interface root is not checked");
        co_return;
    }
    Log::Info("sample module: interface root " + mgr->UIRoot->Name() +
              ", layer root children: " + ChildNames(*mgr->UILayerRoot->GetSceneObject()));
    const Rect safe = PanelMgr::SafeArea();
    Log::Info(
        Format("sample module: SafeArea ({0}, {1}, {2}, {3})", safe.x, safe.y, safe.width, safe.height));

    int clicks = 0;
    auto button = AddTestButton(*mgr, clicks);
    co_await NextFrame();  // laid out by the canvas update
    const Vector2 point =
        ScreenPointOf(*button->GetSceneObject()->GetRectTransform(), mgr->UICanvas->EventCamera());

    mgr->BanLayerOption(1);
    Log::Info(
        Format("sample module: BanLayerOption(1), block active {0}; tapping SampleTestButton at ({1}, {2})",
               mgr->LayerBlockActiveSelf(), point.x, point.y));
    co_await TapAndSettle(point);
    Log::Info(Format("sample module: tap under the block: {0} clicks", clicks));

    co_await Delay(std::chrono::milliseconds(1100));
    Log::Info(
        Format("sample module: 1.1 s later, block active {0}; tapping again", mgr->LayerBlockActiveSelf()));
    co_await TapAndSettle(point);
    Log::Info(Format("sample module: tap after the block: {0} clicks", clicks));
}

}  // namespace

// The module's interface classes, one per binding record.
class SampleMainPanel : public BasePanel {};

// The binding records of the module's interface templates (what its code generator would write).
std::vector<UIBindVo> SampleBindRecords() {
    std::vector<UIBindVo> records = {
        {&TypeOf<BasePanel>(), &TypeOf<SampleMainPanel>(), &TypeOf<SampleMainPanel>(), "Common", "SampleMain"}};
    AddPanelBindRecords(records);
    for (const auto& section : Sections())
        section->AddBindRecords(records);
    return records;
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
    void Start() override { Run().Forget(); }

  private:
    static Task<void> Run() {
        co_await CheckInterfaceRoot();
        co_await RunPanelRoad();
        Log::Info(Format("sample module: root scene running (managers ready: {0})",
                         SampleGameMgr::Exist() && SampleGameMgr::Inst()->InitedSucceed()));
    }
};

std::vector<std::unique_ptr<SampleSection>>& Sections() {
    static std::vector<std::unique_ptr<SampleSection>> sections;
    return sections;
}

void MakeSections() {
    Sections().clear();
    for (auto make : {&MakeRedDotSection, &MakeDisplaySection, &MakeListSection}) {
        if (auto section = make()) Sections().push_back(std::move(section));
    }
}

}  // namespace kavo::sample

KAVO_TYPE(kavo::sample::SampleMainPanel, kavo::BasePanel);
KAVO_COMPONENT(kavo::sample::SampleStaticRes, kavo::platform::Behaviour);
KAVO_COMPONENT(kavo::sample::SampleRoot, kavo::platform::Behaviour);

KAVO_MODULE_ENTRY(host) {
    using namespace kavo;
    sample::SampleAssets::Install();
    sample::MakeSections();
    // Before the managers: the panel manager's initialisation reads the records.
    UIBindHelper::InternalGameGetUIBindVoFunc = &sample::SampleBindRecords;
    SchedulerMgr::Inst();
    sample::RegisterManagers().Forget();
    platform::Log::Info(Format("sample module: started in host {0}", host.host_version));
    return KAVO_MODULE_OK;
}
