// The panel manager's cost of showing and hiding a cached panel, next to showing and hiding the same tree by
// hand. Both run in the same world: the interface root with its layers, set up by the panel manager, and a
// 200-object tree (a root with its binding component, ten rows, items with an image and a text).
//   BM_PanelOpenCached           a TimeCache panel with tweens banned, opened once before the loop; per
//                                iteration OpenPanelAsync (out of the cache layer into the Panel layer,
//                                shown), a frame, ClosePanelAsync (back into the cache layer, hidden, its
//                                cache countdown started), a frame
//   BM_PanelOpenCached_Baseline  the same tree already full-screen in the Panel layer; per iteration
//                                SetActive(true) on its root, a frame, SetActive(false), a frame
// The visible result is the same: the tree is drawn in the Panel layer for one frame, then not at all.
// Where a hidden tree hangs makes no visible difference, so the baseline leaves it in the Panel layer.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_kit.h"
#include "foundation/count_down_mgr.h"
#include "foundation/kavo_load_helper.h"
#include "foundation/mgr_center.h"
#include "panels/base_panel.h"
#include "panels/kavo_rect_factory.h"
#include "panels/panel_mgr.h"
#include "panels/ui_bind_helper.h"
#include "platform/document/instantiate.h"
#include "platform/render/camera.h"
#include "platform/runtime/host.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"

namespace {

using kavo::platform::Handle;
using kavo::platform::SceneObject;
using kavo::platform::TransformKind;
namespace ui = kavo::platform::ui;

constexpr int kObjects = kavo::bench::kTreeObjects;
constexpr double kFrame = 1.0 / 60;
const std::string kPanelName = "CachedPanel";

class BenchCachedPanel : public kavo::BasePanel {
  public:
    kavo::EPanelOption PanelOption() const override { return kavo::EPanelOption::TimeCache; }
    kavo::EWindowOption WindowOption() const override { return kavo::EWindowOption::BanTween; }
};

// The interface root the panel manager looks for: KAVORoot > UICanvas (canvas, scaler) > UICamera,
// KAVOLayerRoot stretched over the canvas.
Handle<SceneObject> BuildRoot() {
    auto root =
        kavo::platform::CurrentScenes().CreateDetachedObject("KAVORoot", TransformKind::RectTransform);
    auto canvas = SceneObject::Create("UICanvas", root.Get(), TransformKind::RectTransform);
    canvas->AddComponent<ui::Canvas>();
    canvas->AddComponent<ui::CanvasScaler>();
    SceneObject::Create("UICamera", canvas.Get())->AddComponent<kavo::platform::render::Camera>();
    auto layerRoot = SceneObject::Create("KAVOLayerRoot", canvas.Get(), TransformKind::RectTransform);
    auto& rect = *layerRoot->GetRectTransform();
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    return root;
}

// A host with both templates served, the panel's binding record registered and the countdown service and
// the panel manager started, as the downloaded module starts them.
struct Fixture {
    Fixture() {
        kavo::bench::StartQuietHost();
        root = BuildRoot();
        panel = kavo::bench::BuildBoundTemplate(kPanelName);
        auto serve = [this](std::string_view res) -> kavo::LoadAssetResult {
            const Handle<SceneObject>& t = res == kPanelName ? panel : root;
            return {t->SharedAs<kavo::platform::EngineObject>(), 1};
        };
        kavo::KAVOLoadDI::SetLoadAssetFunc(
            [serve](std::string_view, std::string_view res, const kavo::TypeInfo&) { return serve(res); });
        kavo::KAVOLoadDI::SetLoadAssetAsyncFunc(
            [serve](std::string_view, std::string_view res,
                    const kavo::TypeInfo&) -> kavo::Task<kavo::LoadAssetResult> {
                return kavo::Task<kavo::LoadAssetResult>::FromResult(serve(res));
            });
        kavo::KAVOLoadDI::SetReleaseAction([](int) {});
        const kavo::TypeInfo& type = kavo::TypeOf<BenchCachedPanel>();
        const kavo::UIBindVo vo{&kavo::TypeOf<kavo::BasePanel>(), &type, &type, "Bench", kPanelName};
        kavo::UIBindHelper::InternalGameGetUIBindVoFunc = [vo] { return std::vector<kavo::UIBindVo>{vo}; };
        auto center = kavo::MgrCenter::Inst();
        auto countDown = center->Register(kavo::CountDownMgr::Inst());
        auto panels = center->Register(kavo::PanelMgr::Inst());
        ok = countDown.IsCompleted() && countDown.Result() && panels.IsCompleted() && panels.Result();
        mgr = kavo::PanelMgr::Inst();
    }
    ~Fixture() { kavo::platform::Host::Shutdown(); }

    void Frame() { kavo::platform::World::Current().Step(kFrame); }

    Handle<SceneObject> root;
    Handle<SceneObject> panel;
    std::shared_ptr<kavo::PanelMgr> mgr;
    bool ok = false;
};

void BM_PanelOpenCached(benchmark::State& state) {
    Fixture f;
    if (!f.ok) {
        state.SkipWithError("the panel manager did not start");
        return;
    }
    // The first open loads and builds the panel; its close moves it into the cache layer.
    auto first = f.mgr->OpenPanelAsync(kPanelName);
    f.Frame();
    auto firstClose = f.mgr->ClosePanelAsync(kPanelName, false);
    f.Frame();
    const std::shared_ptr<kavo::BasePanel> panel = first.IsCompleted() ? first.Result() : nullptr;
    if (!panel || !firstClose.IsCompleted() || panel->ActiveSelf() || !panel->IsCountingDownDestroy()) {
        state.SkipWithError("the panel did not open and go into the cache");
        return;
    }
    for (auto _ : state) {
        auto open = f.mgr->OpenPanelAsync(kPanelName);
        f.Frame();
        auto close = f.mgr->ClosePanelAsync(kPanelName, false);
        f.Frame();
        if (!open.IsCompleted() || open.Result() != panel || !close.IsCompleted()) {
            state.SkipWithError("a cached open or close did not complete at once with the same panel");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_PanelOpenCached_Baseline(benchmark::State& state) {
    Fixture f;
    if (!f.ok) {
        state.SkipWithError("the panel manager did not start");
        return;
    }
    auto copy = kavo::platform::Instantiate(*f.panel);
    kavo::platform::RectTransform& rect = *copy->GetRectTransform();
    rect.SetParent(f.mgr->GetLayerRect(kavo::EPanelLayer::Panel), false);
    kavo::KAVORectFactory::ResetToFullScreen(rect);
    kavo::KAVORectFactory::ResetLocalPosAndRot(rect);
    copy->SetActive(false);
    f.Frame();
    for (auto _ : state) {
        copy->SetActive(true);
        f.Frame();
        copy->SetActive(false);
        f.Frame();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(BM_PanelOpenCached);
BENCHMARK(BM_PanelOpenCached_Baseline);

}  // namespace
