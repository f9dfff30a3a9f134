#include "panels/panel_mgr.h"

#include <algorithm>

#include "foundation/collection_extensions.h"
#include "foundation/count_down_mgr.h"
#include "foundation/engine_extensions.h"
#include "foundation/kavo_load_helper.h"
#include "panels/kavo_rect_factory.h"
#include "panels/ui_bind_helper.h"
#include "panels/ui_block.h"
#include "platform/core/format.h"
#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/runtime/host.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/screen.h"

namespace kavo {

using platform::Handle;
using platform::Log;
using platform::RectTransform;
using platform::SceneObject;

namespace {
// Depth step between two layers; the camera stands one step in front of layer 0.
constexpr int LayerDistance = 1000;
// The countdown of a timed block of no time: ends at the service's next tick.
constexpr double kShortestBlock = 1e-6;

std::string RemoveAll(std::string text, std::string_view what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

}  // namespace

bool PanelMgr::IsLowQuality = false;
bool PanelMgr::s_BindInit = false;
Rect PanelMgr::g_SafeArea;
float PanelMgr::s_SafeAreaRightInset = 0;

// The statics outlive the manager; each host run starts from their defaults.
struct PanelMgrStatics {
    static void Reset() {
        PanelMgr::IsLowQuality = false;
        PanelMgr::s_BindInit = false;
        PanelMgr::g_SafeArea = Rect();
        PanelMgr::s_SafeAreaRightInset = 0;
    }
};

namespace {
const platform::HostRegistration kPanelMgrStatics({"panel manager", {}, nullptr, &PanelMgrStatics::Reset});
}  // namespace

float PanelMgr::SafeAreaLeft() {
    if (platform::ui::Screen::Current().Orientation() == platform::ui::ScreenOrientation::LandscapeRight)
        return s_SafeAreaRightInset;
    return g_SafeArea.x;
}

// ---- initialisation ----

Task<bool> PanelMgr::MgrAsyncInit() {
    s_BindInit = UIBindHelper::InitAllBind();
    const bool ok = co_await InitRoot();
    if (ok) InitSafeArea();
    co_return ok;
}

Task<bool> PanelMgr::InitRoot() {
    UIRoot = platform::World::Current().Scenes().FindObject(UIRootName);
    if (!UIRoot)
        UIRoot = co_await KAVOLoadHelper::LoadAssetAsyncInstantiate(std::string(UIRootPkgName),
                                                                    std::string(UIRootName));
    if (!UIRoot) {
        Log::Error("初始化错误 没有找到UIRoot");
        co_return false;
    }
    UIRoot->SetName(RemoveAll(UIRoot->Name(), "(Clone)"));
    UIRoot->DontDestroyOnLoad();
    UIRoot->GetTransform().SetPosition({0, 0, 0});

    UICanvas = UIRoot->GetComponentInChildren<platform::ui::Canvas>();
    if (!UICanvas) {
        Log::Error("初始化错误 没有找到Canvas");
        co_return false;
    }
    UICanvasRoot = UICanvas->GetSceneObject();

    platform::Transform* layerRoot =
        TransformExtensions::FindChildByName(UICanvasRoot->GetTransform(), UILayerRootName);
    UILayerRoot = layerRoot ? layerRoot->GetSceneObject()->GetRectTransform() : nullptr;
    if (!UILayerRoot) {
        Log::Error("初始化错误 没有找到UILayerRoot");
        co_return false;
    }

    UICamera = UICanvasRoot->GetComponentInChildren<platform::render::Camera>();
    if (!UICamera) {
        Log::Error("初始化错误 没有找到UICamera");
        co_return false;
    }

    auto canvas = UICanvasRoot->GetComponent<platform::ui::Canvas>();
    if (!canvas) {
        Log::Error("初始化错误 没有找到UICanvasRoot - Canvas");
        co_return false;
    }
    canvas->SetRenderMode(platform::ui::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(UICamera);

    auto scaler = UICanvasRoot->GetComponent<platform::ui::CanvasScaler>();
    if (!scaler) {
        Log::Error("初始化错误 没有找到UICanvasRoot - CanvasScaler");
        co_return false;
    }
    scaler->SetUiScaleMode(platform::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({DesignScreenWidth_F, DesignScreenHeight_F});

    SceneObject* layerParent = UILayerRoot->GetSceneObject();
    m_AllPanelLayer.clear();
    for (int i = static_cast<int>(EPanelLayer::Cache); i >= 0; --i) {
        const auto layer = static_cast<EPanelLayer>(i);
        auto object = SceneObject::Create(Format("Layer{0}-{1}", i, layer), layerParent,
                                          platform::TransformKind::RectTransform);
        RectTransform& rect = *object->GetRectTransform();
        rect.SetAsLastSibling();
        rect.SetLocalScale({1, 1, 1});
        rect.SetPivot({0.5f, 0.5f});
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({1, 1});
        rect.SetSizeDelta({0, 0});
        rect.SetLocalRotation(Quaternion::identity());
        rect.SetLocalPosition({0, 0, static_cast<float>(i * LayerDistance)});
        m_AllPanelLayer[layer] = LayerEntry{Handle<RectTransform>(&rect), {}};
    }

    InitAddUIBlock();

    const Vector3 layerPos = UILayerRoot->LocalPosition();
    platform::Transform& cameraTransform = UICamera->GetSceneObject()->GetTransform();
    cameraTransform.SetLocalPosition({layerPos.x, layerPos.y, static_cast<float>(-LayerDistance)});
    UICamera->SetClearFlags(platform::render::CameraClearFlags::Depth);
    UICamera->SetOrthographic(true);
    co_return true;
}

void PanelMgr::InitAddUIBlock() {
    m_LayerBlock = SceneObject::Create("LayerBlock", UILayerRoot->GetSceneObject(),
                                       platform::TransformKind::RectTransform);
    m_LayerBlock->AddComponent<platform::ui::CanvasRenderer>();
    m_LayerBlock->AddComponent<UIBlock>();
    RectTransform& rect = *m_LayerBlock->GetRectTransform();
    rect.SetAsLastSibling();
    KAVORectFactory::ResetToFullScreen(rect);
    m_LayerBlock->SetActive(false);
}

void PanelMgr::InitSafeArea() {
    const auto& screen = platform::ui::Screen::Current();
    const Rect safe = screen.SafeArea();
    const float width = static_cast<float>(screen.Width());
    const float height = static_cast<float>(screen.Height());
    const float rightInset = width - safe.xMax();
    const float left = std::max(safe.x, rightInset);
    const float bottom = std::max(safe.y, height - safe.yMax());
    g_SafeArea = Rect(left, bottom, DesignScreenWidth_F - left, DesignScreenHeight_F - bottom);
    s_SafeAreaRightInset = rightInset;
    InitUISafeArea(left, bottom);
}

void PanelMgr::InitUISafeArea(float left, float bottom) {
    RectTransform& rect = *UILayerRoot;
    rect.SetAnchoredPosition({left, -bottom});
    Vector2 upperRight = rect.OffsetMax();
    upperRight.x = 0;
    rect.SetOffsetMax(upperRight);
    Vector2 lowerLeft = rect.OffsetMin();
    lowerLeft.y = 0;
    rect.SetOffsetMin(lowerLeft);
}

// ---- disposal ----

void PanelMgr::OnDispose() {
    ResetRoot();
    RemoveLastCountDown();
}

void PanelMgr::ResetRoot() {
    if (!UILayerRoot) return;
    SceneObject& layerRoot = *UILayerRoot->GetSceneObject();
    for (int i = layerRoot.ChildCount() - 1; i >= 0; --i)
        platform::Destroy(layerRoot.GetChild(i));
}

// ---- layers ----

PanelMgr::LayerEntry* PanelMgr::FindLayer(EPanelLayer panelLayer) {
    auto it = m_AllPanelLayer.find(panelLayer);
    if (it == m_AllPanelLayer.end()) {
        Log::Error(Format("没有这个层级 请检查 {0}", panelLayer));
        return nullptr;
    }
    return &it->second;
}

RectTransform* PanelMgr::GetLayerRect(EPanelLayer panelLayer) {
    LayerEntry* entry = FindLayer(panelLayer);
    return entry ? entry->rect.Get() : nullptr;
}

std::vector<std::shared_ptr<PanelInfo>>* PanelMgr::GetLayerPanelInfoList(EPanelLayer panelLayer) {
    LayerEntry* entry = FindLayer(panelLayer);
    return entry ? &entry->panels : nullptr;
}

bool PanelMgr::RemoveLayerPanelInfo(EPanelLayer panelLayer, const std::shared_ptr<PanelInfo>& panelInfo) {
    auto* list = GetLayerPanelInfoList(panelLayer);
    if (!list) return false;
    auto it = std::find(list->begin(), list->end(), panelInfo);
    if (it == list->end()) return false;
    list->erase(it);
    return true;
}

RectTransform* PanelMgr::RememberedLayer(Handle<RectTransform>& remembered, EPanelLayer panelLayer) {
    if (!remembered) remembered = GetLayerRect(panelLayer);
    return remembered.Get();
}

RectTransform* PanelMgr::UICache() {
    return RememberedLayer(m_UICache, EPanelLayer::Cache);
}

RectTransform* PanelMgr::UIPanel() {
    return RememberedLayer(m_UIPanel, EPanelLayer::Panel);
}

// ---- the input block ----

void PanelMgr::SetBlockActive(bool active) {
    // Before the initialisation has made the block object there is nothing to switch.
    if (m_LayerBlock) m_LayerBlock->SetActive(active);
}

bool PanelMgr::LayerBlockActiveSelf() const {
    return m_LayerBlock && m_LayerBlock->ActiveSelf();
}

void PanelMgr::BanLayerOption(float time) {
    SetBlockActive(true);
    const float end = static_cast<float>(platform::CurrentClock().RealtimeSinceStartup()) + time;
    if (end <= m_LastRecoverOptionTime) return;
    m_LastRecoverOptionTime = end;
    RemoveLastCountDown();
    auto countDown = CountDownMgr::Inst();
    if (!countDown) return;
    // A countdown of total 0 would never finish and would keep cutting later blocks short.
    const double total = time > 0 ? static_cast<double>(time) : kShortestBlock;
    countDown->Add(m_LastCountDownGuid, total,
                   CountDownMgr::TimerCallback(this, &PanelMgr::OnCountDownLayerOption), false);
}

int PanelMgr::BanLayerOptionForever() {
    SetBlockActive(true);
    const int code = IDHelper::GetGuid();
    m_AllForeverBlockCode.insert(code);
    return code;
}

void PanelMgr::RecoverLayerOptionForever(int code) {
    if (m_AllForeverBlockCode.erase(code) == 0) return;
    IDHelper::Release(code);
    if (m_AllForeverBlockCode.empty() && m_LastCountDownGuid == 0) SetBlockActive(false);
}

void PanelMgr::RecoverLayerOption() {
    SetBlockActive(false);
    m_LastRecoverOptionTime = 0;
    for (int code : m_AllForeverBlockCode)
        IDHelper::Release(code);
    m_AllForeverBlockCode.clear();
    RemoveLastCountDown();
}

float PanelMgr::GetLastRecoverOptionResidueTime() const {
    if (!LayerBlockActiveSelf()) return 0;
    return m_LastRecoverOptionTime - static_cast<float>(platform::CurrentClock().RealtimeSinceStartup());
}

void PanelMgr::RemoveLastCountDown() {
    // Exist() rather than Inst(): while the singletons are being disposed Inst() would log, or make a
    // fresh service; with no service there is no countdown to remove.
    if (!CountDownMgr::Exist()) return;
    CountDownMgr::Inst()->Remove(&m_LastCountDownGuid);
}

void PanelMgr::OnCountDownLayerOption(double residuetime, double, double) {
    if (residuetime > 0) return;
    m_LastCountDownGuid = 0;
    if (m_AllForeverBlockCode.empty()) SetBlockActive(false);
}

KAVO_TYPE(PanelMgr);

}  // namespace kavo
