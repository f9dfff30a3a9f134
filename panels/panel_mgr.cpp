/*
 * Opens, places and closes interface panels, with one record per key and, per layer, a list of
 * placed records in drawing order. An open creates the panel under a per-key lock, inserts it by
 * priority, runs its own open and hides the panels it covers; a close brings covered ones back,
 * then destroys or caches the panel. The layers must be initialised first. A panel can vanish
 * during an await, so it is looked up again through its record afterwards. Timed and untimed
 * requests share one input block.
 */
#include "panels/panel_mgr.h"

#include <algorithm>

#include "foundation/async_lock_mgr.h"
#include "foundation/collection_extensions.h"
#include "foundation/collection_pools.h"
#include "foundation/count_down_mgr.h"
#include "foundation/engine_extensions.h"
#include "foundation/kavo_load_helper.h"
#include "panels/kavo_factory.h"
#include "panels/kavo_rect_factory.h"
#include "panels/pooled_open_params.h"
#include "panels/ui_bind_helper.h"
#include "panels/ui_block.h"
#include "platform/core/format.h"
#include "platform/core/hash.h"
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

// The search goes on at the cut, where the following text has moved to. `what` must not be empty,
// or the search would never advance.
std::string RemoveAll(std::string text, std::string_view what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

}  // namespace

bool PanelMgr::IsLowQuality = false;
bool PanelMgr::s_BindInit = false;
Rect PanelMgr::g_SafeArea;
// Kept apart because g_SafeArea.x stores only the larger of the left and right insets.
float PanelMgr::s_SafeAreaRightInset = 0;

// The statics outlive the manager; each host run starts from their defaults. A manager the host drops
// without disposing it lets go of its panels first (they hold it).
struct PanelMgrStatics {
    static void Reset() {
        if (PanelMgr::Exist()) PanelMgr::Inst()->ForgetPanels();
        PanelMgr::IsLowQuality = false;
        PanelMgr::s_BindInit = false;
        PanelMgr::g_SafeArea = Rect();
        PanelMgr::s_SafeAreaRightInset = 0;
    }
};

namespace {
const platform::HostRegistration kPanelMgrStatics(
    {"panel manager", {"singletons"}, nullptr, &PanelMgrStatics::Reset});
}  // namespace

// LandscapeRight gets the real right inset, other orientations the stored larger one: with insets
// of 44 left and 0 right, that is 0 against 44.
float PanelMgr::SafeAreaLeft() {
    if (platform::ui::Screen::Current().Orientation() == platform::ui::ScreenOrientation::LandscapeRight)
        return s_SafeAreaRightInset;
    return g_SafeArea.x;
}

// ---- initialisation ----

Task<bool> PanelMgr::MgrAsyncInit() {
    // The bind result is only recorded: a failed binding does not fail the initialisation. The
    // safe area comes last because it moves UILayerRoot, which InitRoot finds.
    s_BindInit = UIBindHelper::InitAllBind();
    const bool ok = co_await InitRoot();
    if (ok) InitSafeArea();
    co_return ok;
}

// Collects the root's canvas, layer root and camera, then builds the layers and the input block. A
// missing piece logs an error and ends the work at once, leaving what was already assigned in
// place.
Task<bool> PanelMgr::InitRoot() {
    UIRoot = platform::World::Current().Scenes().FindObject(UIRootName);
    if (!UIRoot)
        UIRoot = co_await KAVOLoadHelper::LoadAssetAsyncInstantiate(std::string(UIRootPkgName),
                                                                    std::string(UIRootName));
    if (!UIRoot) {
        Log::Error("初始化错误 没有找到UIRoot");
        co_return false;
    }
    // An instantiated prefab carries this suffix; without it the root bears the plain name that
    // the lookup above uses.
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
    // Runs from Cache down to layer 0, each new rect becoming the last sibling, so layer 0 ends up
    // last, where a canvas draws on top. Depth agrees: layer 3 lies at z 3000, layer 0 at z 0,
    // nearest to the camera.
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

    // Has to follow the loop: the block becomes the last child of the layer root and so lies over
    // the layers.
    InitAddUIBlock();

    const Vector3 layerPos = UILayerRoot->LocalPosition();
    platform::Transform& cameraTransform = UICamera->GetSceneObject()->GetTransform();
    cameraTransform.SetLocalPosition({layerPos.x, layerPos.y, static_cast<float>(-LayerDistance)});
    // Clearing depth only keeps what cameras drawn earlier have put on the screen, so the
    // interface lies over it.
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
    // Stretched to the layer root, so the block follows when InitSafeArea moves the root's edges.
    KAVORectFactory::ResetToFullScreen(rect);
    m_LayerBlock->SetActive(false);
}

// Takes the larger inset of each pair of opposite edges. On a screen 2400 wide with a safe area
// from x 100 to 2360 the side insets are 100 and 40: left becomes 100, and 40 is kept as the right
// inset.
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

// The shift moves the whole rect; zeroing two offsets then pulls the right and lower edges back to
// their anchors. From zero offsets, left 40 and bottom 20 give (40, -20) at both corners, then
// (40, 0) at the lower left and (0, -20) at the upper right.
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
    // Destroying the layer objects takes placed and cached panels with them. The countdown is
    // removed too, so that it does not call back into a disposed manager.
    ResetRoot();
    ForgetPanels();
    RemoveLastCountDown();
}

void PanelMgr::ForgetPanels() {
    // The records stay, emptied: each panel holds this manager, so a record that kept its panel would keep
    // both alive for good.
    for (auto& [name, record] : m_PanelCfgMap)
        record->Reset(nullptr);
    for (auto& [layer, entry] : m_AllPanelLayer)
        entry.panels.clear();
}

void PanelMgr::ResetRoot() {
    if (!UILayerRoot) return;
    SceneObject& layerRoot = *UILayerRoot->GetSceneObject();
    // Counts down so that the indices still to visit stay valid if a destroyed child leaves the
    // list at once.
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

// Looks the layer up only while the handle is empty, so a lookup made before the initialisation is
// repeated later, not remembered as missing.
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

// Timed blocks share one countdown and the latest end wins. At time 10 a block of 5 ends at 15; at
// time 11 a block of 2 would end at 13 and changes nothing, while one of 6 ends at 17 and replaces
// the countdown.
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

// Each call gets its own code, and the block stays up until that code is handed back or
// RecoverLayerOption clears them all.
int PanelMgr::BanLayerOptionForever() {
    SetBlockActive(true);
    const int code = IDHelper::GetGuid();
    m_AllForeverBlockCode.insert(code);
    return code;
}

void PanelMgr::RecoverLayerOptionForever(int code) {
    // An unknown or already returned code is ignored, so its id is not released twice.
    if (m_AllForeverBlockCode.erase(code) == 0) return;
    IDHelper::Release(code);
    // Another code or a running countdown still needs the block; an id of zero means that no
    // countdown is running.
    if (m_AllForeverBlockCode.empty() && m_LastCountDownGuid == 0) SetBlockActive(false);
}

void PanelMgr::RecoverLayerOption() {
    SetBlockActive(false);
    // Back to zero, or a later block ending before the old end would count as covered and start no
    // countdown.
    m_LastRecoverOptionTime = 0;
    for (int code : m_AllForeverBlockCode)
        IDHelper::Release(code);
    m_AllForeverBlockCode.clear();
    RemoveLastCountDown();
}

// Covers timed blocks only; codes from BanLayerOptionForever have no end and do not enter the
// result.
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

// Only a call with no time left ends the timed block. The id is cleared because zero tells the
// other methods that none is running; untimed codes keep the block up.
void PanelMgr::OnCountDownLayerOption(double residuetime, double, double) {
    if (residuetime > 0) return;
    m_LastCountDownGuid = 0;
    if (m_AllForeverBlockCode.empty()) SetBlockActive(false);
}

// ---- records ----

std::shared_ptr<PanelInfo> PanelMgr::RecordFor(std::string name, const UIBindVo& vo) {
    auto it = m_PanelCfgMap.find(name);
    if (it != m_PanelCfgMap.end()) return it->second;
    auto info = std::make_shared<PanelInfo>();
    info->SetNames(name, vo.PkgName, vo.ResName);
    m_PanelCfgMap.emplace(std::move(name), info);
    return info;
}

std::shared_ptr<PanelInfo> PanelMgr::GetPanelInfo(std::string_view panelName) {
    // Only bound names get a record. It is made even when no panel exists yet, so a plain lookup
    // such as GetPanel can add to the map.
    const std::optional<UIBindVo> vo = UIBindHelper::GetBindVoByPanelName(panelName);
    return vo ? RecordFor(std::string(panelName), *vo) : nullptr;
}

std::shared_ptr<PanelInfo> PanelMgr::GetPanelInfo(const TypeInfo& type) {
    const std::optional<UIBindVo> vo = UIBindHelper::GetBindVoByType(&type);
    // The key is the class's simple name, so operations by class and by name share a record only
    // where the two names are equal.
    return vo ? RecordFor(type.Name(), *vo) : nullptr;
}

std::string PanelMgr::GetPanelName(const TypeInfo& type) {
    auto info = GetPanelInfo(type);
    // An unbound class gives an empty name, which OpenPanelStartAsync rejects with an error.
    return info ? info->Name() : std::string();
}

// The test for a live panel: a record may still hold a panel whose scene object is destroyed, and
// that counts as absent. Ask again after an await, since the object can go in the meantime.
std::shared_ptr<BasePanel> PanelMgr::PanelOfRecord(const std::shared_ptr<PanelInfo>& info) {
    if (!info) return nullptr;
    const std::shared_ptr<BasePanel>& panel = info->UIBasePanel();
    return panel && panel->OwnerSceneObject ? panel : nullptr;
}

// Empties a record whose panel has lost its scene object, so the next open creates a new panel
// instead of placing a dead one.
void PanelMgr::ForgetGonePanel(const std::shared_ptr<PanelInfo>& info) {
    if (!info->UIBasePanel() || PanelOfRecord(info)) return;
    RemovePlaced(info);
    info->Reset(nullptr);
}

// Stops at the first hit: AddUI takes a record out of its old list before inserting it, so it is
// in one list at most.
bool PanelMgr::RemovePlaced(const std::shared_ptr<PanelInfo>& info) {
    for (auto& [layer, entry] : m_AllPanelLayer) {
        auto it = std::find(entry.panels.begin(), entry.panels.end(), info);
        if (it == entry.panels.end()) continue;
        entry.panels.erase(it);
        return true;
    }
    return false;
}

std::vector<std::shared_ptr<PanelInfo>>* PanelMgr::PanelLayerList() {
    auto it = m_AllPanelLayer.find(EPanelLayer::Panel);
    return it == m_AllPanelLayer.end() ? nullptr : &it->second.panels;
}

// ---- opening ----

namespace {
// Packs the parameters into one list, so a panel opened with two or more gets a single object
// holding them in call order.
Task<std::shared_ptr<BasePanel>> OpenWithList(PanelMgr& mgr, std::string panelName,
                                              std::initializer_list<Object> params,
                                              std::vector<Object> paramMore = {}) {
    // Holds the manager until the coroutine ends, because its other owners may drop it during an
    // await. Many coroutines below do the same.
    auto keep = mgr.weak_from_this().lock();
    PooledListReturn pooled(ListPool<Object>::Get());
    pooled.List().insert(pooled.List().end(), params.begin(), params.end());
    pooled.List().insert(pooled.List().end(), paramMore.begin(), paramMore.end());
    // The panel gets a copy: a panel that keeps its data would see the pooled list emptied and reused.
    Object list(pooled.List());
    co_return co_await mgr.OpenPanelAsync(std::move(panelName), std::move(list));
}
}  // namespace

struct PanelMgr::HolderOpener {
    std::shared_ptr<ParamVo> holder;
    Task<bool> operator()(BasePanel& panel) const { return panel.Open(holder); }
};

template <class Open>
Task<bool> PanelMgr::OpenPanelRun(std::shared_ptr<PanelInfo> info, Open open) {
    auto keep = weak_from_this().lock();
    co_await OpenPanelBefore(info);
    std::shared_ptr<BasePanel> panel = PanelOfRecord(info);
    if (!panel) co_return false;  // closed while the others were hidden
    // An exception from the panel's open becomes a failed open, so OpenPanelAfter still runs and
    // closes the panel instead of leaving it placed.
    try {
        co_return co_await open(*panel);
    } catch (...) {
        Log::Error("panel=" + info->ResName() + ", err=" + DescribeCurrentException());
    }
    co_return false;
}

Task<std::shared_ptr<BasePanel>> PanelMgr::OpenPanelAsync(std::string panelName, Object param) {
    auto keep = weak_from_this().lock();
    // Makes the record when the name is bound; OpenPanelStartAsync only searches the map and would
    // not find a panel on its first open.
    if (!GetPanelInfo(panelName)) co_return nullptr;
    std::shared_ptr<PanelInfo> info = co_await OpenPanelStartAsync(panelName);
    if (!info) co_return nullptr;
    bool success = false;
    {
        // The holder goes back to its pool when this block ends, before OpenPanelAfter runs, so it
        // serves the panel's own open only.
        PooledHolderReturn pooled(ParamVo::Get(std::move(param)));
        // A named opener: g++ 12 destroys a closure converted inside a co_await expression twice.
        HolderOpener open{pooled.Holder()};
        success = co_await OpenPanelRun(info, std::move(open));
    }
    co_return co_await OpenPanelAfter(info, success);
}

Task<std::shared_ptr<BasePanel>> PanelMgr::OpenPanelAsync(std::string panelName, Object param1,
                                                          Object param2) {
    return OpenWithList(*this, std::move(panelName), {std::move(param1), std::move(param2)});
}

Task<std::shared_ptr<BasePanel>> PanelMgr::OpenPanelAsync(std::string panelName, Object param1, Object param2,
                                                          Object param3) {
    return OpenWithList(*this, std::move(panelName),
                        {std::move(param1), std::move(param2), std::move(param3)});
}

Task<std::shared_ptr<BasePanel>> PanelMgr::OpenPanelAsync(std::string panelName, Object param1, Object param2,
                                                          Object param3, Object param4) {
    return OpenWithList(*this, std::move(panelName),
                        {std::move(param1), std::move(param2), std::move(param3), std::move(param4)});
}

Task<std::shared_ptr<BasePanel>> PanelMgr::OpenPanelAsync(std::string panelName, Object param1, Object param2,
                                                          Object param3, Object param4,
                                                          std::vector<Object> paramMore) {
    return OpenWithList(*this, std::move(panelName),
                        {std::move(param1), std::move(param2), std::move(param3), std::move(param4)},
                        std::move(paramMore));
}

// Starts the open and lets it run on its own; the caller learns neither the panel nor the outcome.
// The overloads below differ only in their parameters.
void PanelMgr::OpenPanel(std::string panelName, Object param) {
    OpenPanelAsync(std::move(panelName), std::move(param)).Forget();
}
void PanelMgr::OpenPanel(std::string panelName, Object param1, Object param2) {
    OpenPanelAsync(std::move(panelName), std::move(param1), std::move(param2)).Forget();
}
void PanelMgr::OpenPanel(std::string panelName, Object param1, Object param2, Object param3) {
    OpenPanelAsync(std::move(panelName), std::move(param1), std::move(param2), std::move(param3)).Forget();
}
void PanelMgr::OpenPanel(std::string panelName, Object param1, Object param2, Object param3, Object param4) {
    OpenPanelAsync(std::move(panelName), std::move(param1), std::move(param2), std::move(param3),
                   std::move(param4))
        .Forget();
}
void PanelMgr::OpenPanel(std::string panelName, Object param1, Object param2, Object param3, Object param4,
                         std::vector<Object> paramMore) {
    OpenPanelAsync(std::move(panelName), std::move(param1), std::move(param2), std::move(param3),
                   std::move(param4), std::move(paramMore))
        .Forget();
}

Task<std::shared_ptr<BasePanel>> PanelMgr::OpenPanelByClass(const TypeInfo& type, Opener open) {
    auto keep = weak_from_this().lock();
    // GetPanelName also makes the record, which the start then looks up under the class name.
    std::shared_ptr<PanelInfo> info = co_await OpenPanelStartAsync(GetPanelName(type));
    if (!info) co_return nullptr;
    const bool success = co_await OpenPanelRun(info, std::move(open));
    co_return co_await OpenPanelAfter(info, success);
}

Task<std::shared_ptr<PanelInfo>> PanelMgr::OpenPanelStartAsync(std::string panelName) {
    auto keep = weak_from_this().lock();
    if (panelName.empty()) {
        Log::Error("<color=red> 无法打开 这是一个空名称 </color>");
        co_return nullptr;
    }
    auto locks = AsyncLockMgr::Inst();
    if (!locks) co_return nullptr;
    // Held until the return, so opens of one key pass here one after the other: the second finds
    // the panel made by the first and does not create another.
    AsyncLockGuard lock = co_await locks->Wait(LockKey(panelName), -1);
    auto it = m_PanelCfgMap.find(panelName);
    if (it == m_PanelCfgMap.end()) {
        Log::Error("请检查 " + panelName +
                   " 没有获取到PanelInfo  1. 必须继承IPanel 的才可行  2. 检查是否没有注册上");
        co_return nullptr;
    }
    std::shared_ptr<PanelInfo> info = it->second;
    ForgetGonePanel(info);
    if (!info->UIBasePanel()) {
        std::shared_ptr<UIBase> created = co_await KAVOFactory::CreatePanelAsync(*info);
        if (!created) {
            Log::Error("面板[" + panelName + "]没有创建成功，packName=" + info->PkgName() +
                       ", resName=" + info->ResName());
            co_return nullptr;
        }
        // Inactive while it is recorded and placed; nothing in this method switches it on, which
        // is left to the open step.
        created->SetActive(false);
        info->Reset(created);
        // A refusing Reset keeps the previous panel, here null, so the comparison detects the
        // refusal.
        if (info->UIBasePanel() != created) {
            // Not a panel: the record refused it (and said so); nothing of it may stay behind.
            platform::Destroy(created->OwnerSceneObject);
            co_return nullptr;
        }
    }
    // Runs for an existing panel too: a cached one leaves the cache, and one already open is
    // placed anew above its equals.
    if (!AddUI(info)) co_return nullptr;
    co_return info;
}

// Keeps a layer's list and its children in the same order, by rising priority, so a panel is drawn
// over those of lower priority and over earlier ones of the same. The record must hold a panel;
// false means it could not be placed.
bool PanelMgr::AddUI(const std::shared_ptr<PanelInfo>& panelInfo) {
    const std::shared_ptr<BasePanel>& panel = panelInfo->UIBasePanel();
    EPanelLayer layer = panel->Layer();
    const int priority = panel->Priority();
    RectTransform* rect = panel->OwnerRectTransform.Get();
    if (!rect) return false;
    RectTransform* parent = GetLayerRect(layer);
    if (!parent) {
        // After this fallback the panel's own Layer() differs from the list it stands in, which
        // GetTopPanel takes into account.
        parent = GetLayerRect(EPanelLayer::Bottom);
        Log::Error(Format("没有找到这个UILayer {0}  强制修改为使用最低层 请检查", layer));
        layer = EPanelLayer::Bottom;
        if (!parent) return false;  // no layer at all: the manager is not initialised
    }
    // Wherever the record was placed before (the fallback may have put it in Bottom), it leaves that list.
    if (RemovePlaced(panelInfo)) rect->SetParent(UILayerRoot.Get(), false);
    auto& list = *GetLayerPanelInfoList(layer);
    int at = static_cast<int>(list.size());
    // Scans from the top for the first entry not above the new one. With priorities 0, 5, 5, 10 a
    // new 5 stops at index 2 and goes in at 3; a new -1 passes all and goes in at 0. An entry with
    // a dead panel counts as 0.
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        const std::shared_ptr<BasePanel> other = PanelOfRecord(list[i]);
        const int p = other ? other->Priority() : 0;
        if (priority >= p) {
            at = i + 1;
            break;
        }
        if (i == 0) at = 0;
    }
    list.insert(list.begin() + at, panelInfo);
    rect->SetParent(parent, false);
    rect->SetSiblingIndex(at);
    // Done after the parent is set, because anchors and local position are relative to it.
    KAVORectFactory::ResetToFullScreen(*rect);
    KAVORectFactory::ResetLocalPosAndRot(*rect);
    // A panel from the timed cache may have its expiry running, which would otherwise destroy it
    // while in use.
    panel->StopCountDownDestroyPanel();
    return true;
}

Task<void> PanelMgr::OpenPanelBefore(std::shared_ptr<PanelInfo> info) {
    std::shared_ptr<BasePanel> panel = PanelOfRecord(info);
    // WindowFirstOpen picks the side of the open on which the others are hidden: here when false,
    // in OpenPanelAfter when true, so an open does it once.
    if (panel && !panel->WindowFirstOpen()) co_await AddUICloseElse(info);
}

Task<std::shared_ptr<BasePanel>> PanelMgr::OpenPanelAfter(std::shared_ptr<PanelInfo> info, bool success) {
    auto keep = weak_from_this().lock();
    std::shared_ptr<BasePanel> panel = PanelOfRecord(info);
    if (!panel) co_return nullptr;
    if (success && panel->WindowFirstOpen()) {
        co_await AddUICloseElse(info);
    } else if (!success) {
        // The panel was placed before its open failed, so it is hidden at once and sent through
        // its close.
        panel->SetActive(false);
        panel->Close(true, false);
    }
    // Asked again, since hiding the others or closing this panel may have taken it away; the
    // caller then gets null.
    co_return PanelOfRecord(info);
}

// ---- closing ----

Task<void> PanelMgr::ClosePanelAsync(std::string panelName, bool tween, bool ignoreElse) {
    auto keep = weak_from_this().lock();
    // A key without a record or a live panel ends the close quietly, and no record is made for it.
    auto it = m_PanelCfgMap.find(panelName);
    if (it == m_PanelCfgMap.end()) co_return;
    const std::shared_ptr<PanelInfo> info = it->second;
    std::shared_ptr<BasePanel> panel = PanelOfRecord(info);
    if (!panel) co_return;
    // A DisClose panel closes only if it implements the interface and agrees; one without the
    // interface is refused as well.
    if (panel->PanelDisClose()) {
        auto* consent = dynamic_cast<IKAVOBanClose*>(panel.get());
        if (!consent || !consent->DoBanClose()) {
            Log::Error(panelName + " 这个界面禁止被关闭 请检查");
            co_return;
        }
    }
    // Sets the order: normally this panel's close animation and OnClose come before the covered
    // panels return; with WindowLastClose they return first. The two branches exclude each other,
    // so OnClose is called here at most once.
    const bool lastClose = panel->WindowLastClose();
    if (!lastClose) {
        co_await panel->InternalOnWindowCloseTween(tween);
        if (auto still = PanelOfRecord(info)) still->OnClose();
    }
    // Must come before RemoveUI, because the walk reads its settings from the live panel. The
    // record is still in the list at this point, and the walk passes over it.
    if (!ignoreElse) co_await RemoveUIAddElse(info);
    if (lastClose) {
        if (auto still = PanelOfRecord(info)) {
            co_await still->InternalOnWindowCloseTween(tween);
            if (auto after = PanelOfRecord(info)) after->OnClose();
        }
    }
    RemoveUI(info);
}

void PanelMgr::ClosePanel(std::string panelName, bool tween, bool ignoreElse) {
    ClosePanelAsync(std::move(panelName), tween, ignoreElse).Forget();
}

// Takes the record off its layer, then destroys the panel or parks it. A parked panel stays in its
// record but in no list, so the stack walks and GetTopPanel do not meet it; the Cache layer only
// gives it a parent.
void PanelMgr::RemoveUI(const std::shared_ptr<PanelInfo>& panelInfo) {
    std::shared_ptr<BasePanel> panel = PanelOfRecord(panelInfo);
    if (!panel) {
        Log::Error("无法移除一个null panelInfo 数据 " + panelInfo->ResName());
        return;
    }
    const bool forever = panel->PanelForeverCache();
    const bool timed = panel->PanelTimeCache();
    RemovePlaced(panelInfo);
    if (!forever && !timed) {
        platform::Destroy(panel->OwnerSceneObject);
        panelInfo->Reset(nullptr);
        return;
    }
    if (RectTransform* rect = panel->OwnerRectTransform.Get()) rect->SetParent(UICache(), false);
    panel->SetActive(false);
    // With both cache options set, forever wins and no expiry is started.
    if (timed && !forever) panel->CacheTimeCountDownDestroyPanel();
}

void PanelMgr::RemoveUIReset(std::string_view panelName) {
    // Only an existing record can hold the expired panel: the key is looked up, not made (the key of a
    // by-class record is a class name, which the bind registry would not know as a panel name).
    auto it = m_PanelCfgMap.find(panelName);
    if (it == m_PanelCfgMap.end()) return;
    const std::shared_ptr<PanelInfo> info = it->second;
    // Copied before the loop: Reset empties the record it comes from, and later records must still
    // be compared with it.
    const std::shared_ptr<BasePanel> expired = info->UIBasePanel();
    for (auto& [name, record] : m_PanelCfgMap) {
        if (record != info && !(expired && record->UIBasePanel() == expired)) continue;
        RemovePlaced(record);
        record->Reset(nullptr);
    }
}

// ---- the back stack ----

namespace {
// Clamps a walk's index to a list that may have lost entries while the walk awaited.
bool ClampIndex(int& i, size_t size) {
    // Index 4 in a list shrunk to 2 entries becomes 1; an empty list gives -1, which ends the
    // walk.
    if (i >= static_cast<int>(size)) i = static_cast<int>(size) - 1;
    return i >= 0;
}
}  // namespace

// Tells whether a panel drives the back stack: it must be alive, name the Panel layer as its own
// and not be set to ignore back. For the rest, opening hides nothing and closing brings nothing
// back.
std::shared_ptr<BasePanel> PanelMgr::BackStackOwner(const std::shared_ptr<PanelInfo>& info) {
    std::shared_ptr<BasePanel> panel = PanelOfRecord(info);
    if (!panel || panel->Layer() != EPanelLayer::Panel || panel->PanelIgnoreBack() || !PanelLayerList())
        return nullptr;
    return panel;
}

// Returns copies, so the pair stays valid when the list changes during an await. It is empty for
// the panel being opened or closed and for dead ones, which the walks skip.
std::pair<std::shared_ptr<PanelInfo>, std::shared_ptr<BasePanel>> PanelMgr::OtherPanelAt(
    const std::vector<std::shared_ptr<PanelInfo>>& list, int i, const std::shared_ptr<PanelInfo>& self) {
    // Checked: the walks clamp their index, so a miss is a fault to report, not a read past the end.
    const std::shared_ptr<PanelInfo>& child = list.at(static_cast<size_t>(i));
    if (child == self) return {};
    std::shared_ptr<BasePanel> panel = PanelOfRecord(child);
    if (!panel) return {};
    return {child, std::move(panel)};
}

// Treats the other live panels of the Panel layer by their own StackOption, from the top down, so
// an entry that leaves the list does not shift those still to visit.
Task<void> PanelMgr::AddUICloseElse(std::shared_ptr<PanelInfo> info) {
    auto keep = weak_from_this().lock();
    std::shared_ptr<BasePanel> opener = BackStackOwner(info);
    if (!opener) co_return;
    // The opening panel's setting, not that of the covered one, decides whether close animations
    // are skipped.
    const bool skip = opener->WindowSkipOtherCloseTween();
    auto* list = PanelLayerList();
    for (int i = static_cast<int>(list->size()) - 1; ClampIndex(i, list->size()); --i) {
        const auto entry = OtherPanelAt(*list, i, info);
        const std::shared_ptr<PanelInfo>& child = entry.first;
        const std::shared_ptr<BasePanel>& panel = entry.second;
        if (!panel) continue;
        if (auto* back = dynamic_cast<IKAVOBack*>(panel.get())) back->DoBackClose(*info);
        switch (const EPanelStackOption option = panel->StackOption()) {
            case EPanelStackOption::None:
                break;
            case EPanelStackOption::Visible:
                panel->SetActive(false);
                break;
            case EPanelStackOption::VisibleTween:
                if (skip) {
                    panel->SetActive(false);
                    break;
                }
                co_await panel->InternalOnWindowCloseTween(true);
                if (auto still = PanelOfRecord(child)) still->SetActive(false);
                break;
            case EPanelStackOption::Omit:
                // An omitted panel is closed outright instead of hidden. With the skip its close
                // is not awaited, so the walk goes on at once.
                if (skip) {
                    panel->Close(true, true);
                } else {
                    co_await panel->CloseAsync(true, true);
                }
                break;
            default:
                Log::Error(Format("新增类型未实现 {0}", option));
                panel->SetActive(false);
                break;
        }
        // A close of the opening panel during the wait has restored the stack already.
        if (!PanelOfRecord(info)) co_return;
    }
}

// Brings back what the closing panel covered, down to the first panel that is not Omit. With a
// list of Visible, Omit and the closing panel, the walk passes over the last, calls DoBackAdd on
// the Omit one and shows the Visible one.
Task<void> PanelMgr::RemoveUIAddElse(std::shared_ptr<PanelInfo> info) {
    auto keep = weak_from_this().lock();
    std::shared_ptr<BasePanel> closer = BackStackOwner(info);
    if (!closer) co_return;
    const bool skip = closer->WindowSkipOtherOpenTween();
    auto* list = PanelLayerList();
    for (int i = static_cast<int>(list->size()) - 1; ClampIndex(i, list->size()); --i) {
        const std::shared_ptr<BasePanel> panel = OtherPanelAt(*list, i, info).second;
        if (!panel) continue;
        if (auto* back = dynamic_cast<IKAVOBack*>(panel.get())) back->DoBackAdd(*info);
        switch (const EPanelStackOption option = panel->StackOption()) {
            // A None panel was left untouched when covered, so there is nothing to show, yet it
            // still ends the walk.
            case EPanelStackOption::None:
                co_return;
            case EPanelStackOption::Visible:
                panel->SetActive(true);
                co_return;
            case EPanelStackOption::VisibleTween:
                panel->SetActive(true);
                if (!skip) co_await panel->InternalOnWindowOpenTween(true);
                co_return;
            case EPanelStackOption::Omit:
                break;
            default:
                Log::Error(Format("新增类型未实现 {0}", option));
                panel->SetActive(true);
                co_return;
        }
    }
}

Task<void> PanelMgr::HomePanel(std::string homeName, bool tween) {
    auto keep = weak_from_this().lock();
    auto it = m_PanelCfgMap.find(homeName);
    // The home panel must already be live; it is not opened here.
    if (it == m_PanelCfgMap.end() || !PanelOfRecord(it->second)) co_return;
    co_await RemoveUIToHome(it->second, tween);
}

// Shows the home panel and closes the others of the Panel layer, above and below it. They close
// with ignoreElse set, so they do not bring one another back on the way.
Task<void> PanelMgr::RemoveUIToHome(std::shared_ptr<PanelInfo> home, bool tween) {
    auto keep = weak_from_this().lock();
    std::shared_ptr<BasePanel> homePanel = PanelOfRecord(home);
    if (!homePanel || homePanel->Layer() != EPanelLayer::Panel) co_return;
    const bool skipOtherCloseTween = homePanel->WindowSkipOtherCloseTween();
    const bool skipHomeOpenTween = homePanel->WindowSkipHomeOpenTween();
    auto* list = PanelLayerList();
    if (!list) co_return;
    for (int i = static_cast<int>(list->size()) - 1; ClampIndex(i, list->size()); --i) {
        const std::shared_ptr<PanelInfo> child = list->at(static_cast<size_t>(i));
        std::shared_ptr<BasePanel> panel = PanelOfRecord(child);
        if (!panel) continue;
        if (child == home) {
            const EPanelStackOption option = panel->StackOption();
            // An unknown option is only reported: the home panel is shown whatever its option,
            // which decides about the animation alone.
            if (option != EPanelStackOption::None && option != EPanelStackOption::Visible &&
                option != EPanelStackOption::VisibleTween && option != EPanelStackOption::Omit)
                Log::Error(Format("新增类型未实现 {0}", option));
            panel->SetActive(true);
            if (option == EPanelStackOption::VisibleTween && tween && !skipHomeOpenTween)
                co_await panel->InternalOnWindowOpenTween(true);
            continue;
        }
        if (auto* back = dynamic_cast<IKAVOBack*>(panel.get())) back->DoBackHome(*home);
        // With the skip the closes start without animation and are not awaited; otherwise each
        // ends before the next begins. A DisClose panel may refuse either way.
        if (skipOtherCloseTween) {
            ClosePanel(child->Name(), false, true);
        } else {
            co_await ClosePanelAsync(child->Name(), tween, true);
        }
    }
}

// ---- the top panel ----

std::shared_ptr<PanelInfo> PanelMgr::GetTopPanel(EPanelLayer layer, EPanelOption ignoreOption) {
    // Starts at layer 0, the nearest to the camera, and reads each list from its end, where the
    // highest priority stands, so the first match is the topmost.
    for (int i = 0; i < static_cast<int>(EPanelLayer::Count); ++i) {
        const auto current = static_cast<EPanelLayer>(i);
        if (layer != EPanelLayer::Any && layer != current) continue;
        auto it = m_AllPanelLayer.find(current);
        if (it == m_AllPanelLayer.end()) continue;
        const auto& list = it->second.panels;
        for (auto record = list.rbegin(); record != list.rend(); ++record) {
            std::shared_ptr<BasePanel> panel = PanelOfRecord(*record);
            if (!panel || panel->PanelDisClose()) continue;
            // One shared flag is enough to pass over a panel; None passes over nothing here.
            if ((panel->PanelOption() & ignoreOption) != EPanelOption::None) continue;
            // A panel that AddUI put in Bottom as a fallback names another layer, so a request for
            // Bottom does not return it.
            if (layer != EPanelLayer::Any && panel->Layer() != layer) continue;
            return *record;
        }
    }
    return nullptr;
}

Task<bool> PanelMgr::CloseLayerTopPanelAsync(EPanelLayer layer, EPanelOption ignoreOption) {
    auto keep = weak_from_this().lock();
    std::shared_ptr<PanelInfo> top = GetTopPanel(layer, ignoreOption);
    if (!top) co_return false;
    co_await ClosePanelAsync(top->Name(), true, false);
    // True tells that a panel was found and its close awaited.
    co_return true;
}

void PanelMgr::CloseLayerTopPanel(EPanelLayer layer, EPanelOption ignoreOption) {
    CloseLayerTopPanelAsync(layer, ignoreOption).Forget();
}

Task<bool> PanelMgr::CloseTopPanelAsync() {
    // Container panels are passed over, so the next one beneath them is closed instead.
    return CloseLayerTopPanelAsync(EPanelLayer::Panel, EPanelOption::Container);
}

void PanelMgr::CloseTopPanel() {
    CloseTopPanelAsync().Forget();
}

// ---- lookups ----

std::shared_ptr<BasePanel> PanelMgr::GetPanel(std::string_view panelName) {
    // Null stands both for an unbound name and for a bound one without a live panel.
    return PanelOfRecord(GetPanelInfo(panelName));
}

bool PanelMgr::ActiveSelf(std::string_view panelName) {
    auto panel = GetPanel(panelName);
    return panel && panel->ActiveSelf();
}

std::shared_ptr<BaseView> PanelMgr::GetPanelView(std::string_view panelName, std::string_view viewName) {
    return FindView(GetPanel(panelName), viewName);
}

bool PanelMgr::ActiveSelfView(std::string_view panelName, std::string_view viewName) {
    return ViewActive(GetPanelView(panelName, viewName));
}

std::shared_ptr<BaseView> PanelMgr::FindView(const std::shared_ptr<BasePanel>& panel,
                                             std::string_view viewName) {
    if (!panel) return nullptr;
    auto [found, view] = panel->ExistView(std::string(viewName));
    return found ? view : nullptr;
}

void PanelMgr::ThrowWrongClass(const UIBase& object, const TypeInfo& wanted) {
    throw CastError(
        Format("Unable to cast object of type '{0}' to type '{1}'.", object.GetType().Name(), wanted.Name()));
}

KAVO_TYPE(PanelMgr);

}  // namespace kavo
