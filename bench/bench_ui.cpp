// The interface toolkit's per-call costs, each next to the same work done the plain way.
//   BM_Raycast1000            a scripted tap (one frame: raycast, enter, down, up, click) over a canvas of
//                             1,000 raycast-target graphics, one of them a button under the tap
//   BM_Raycast1000_Baseline   the bare rect test of the same 1,000 rect transforms at the same point
//   BM_RaycastCanvas1000      the same tap with the grid under an overlay canvas (hit through the canvas's ray)
//   BM_RaycastCanvas1000_Baseline  the same bare rect test
//   BM_SliderSetValue         Slider::SetValue raising onValueChanged to one subscriber
//   BM_SliderSetValue_Baseline  a direct field write plus a MulticastDelegate invoke
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/delegate.h"
#include "platform/input/input.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"

namespace {

using kavo::Vector2;
using kavo::Vector3;
using kavo::platform::RectTransform;
using kavo::platform::SceneObject;
using kavo::platform::TransformKind;
using kavo::platform::World;
namespace ui = kavo::platform::ui;

constexpr int kGraphics = 1000;
constexpr Vector2 kTap{410, 210};  // inside one cell of the grid

// A fresh world with a 40 × 25 grid of 20-pixel images; the cell under kTap has a button.
// With `canvas`, the root carries an overlay canvas (scale 1) and the cells are anchored to its bottom-left
// corner, which is the screen's, as the plain root's origin is.
std::vector<RectTransform*> Grid(World& world, long* clicks, bool canvas = false) {
    std::vector<RectTransform*> rects;
    rects.reserve(kGraphics);
    auto root = SceneObject::Create("Canvas", TransformKind::RectTransform);
    root->GetRectTransform()->SetSizeDelta({0, 0});
    if (canvas) root->AddComponent<ui::Canvas>();
    for (int i = 0; i < kGraphics; ++i) {
        auto cell = SceneObject::Create("Cell", root.Get(), TransformKind::RectTransform);
        RectTransform* rt = cell->GetRectTransform();
        if (canvas) {
            rt->SetAnchorMin({0, 0});
            rt->SetAnchorMax({0, 0});
        }
        rt->SetAnchoredPosition({static_cast<float>(i % 40) * 20 + 10, static_cast<float>(i / 40) * 20 + 10});
        rt->SetSizeDelta({18, 18});
        cell->AddComponent<ui::Image>();
        const Vector3 local = rt->InverseTransformPoint({kTap.x, kTap.y, 0});
        if (rt->GetRect().Contains(Vector2(local.x, local.y)))
            cell->AddComponent<ui::Button>()->onClick.Add([clicks] { ++*clicks; });
        rects.push_back(rt);
    }
    world.Step(1.0 / 60);
    return rects;
}

// A scripted tap per iteration over the grid.
void TapGrid(benchmark::State& state, bool canvas) {
    World& world = World::Reset();
    long clicks = 0;
    Grid(world, &clicks, canvas);
    for (auto _ : state) {
        kavo::platform::input::ScriptedInput::Tap(kTap);
        world.Step(1.0 / 60);
    }
    if (clicks != static_cast<long>(state.iterations())) state.SkipWithError("the tap missed the button");
    World::Reset();
}

// The bare rect test of every cell at the tap.
void RectTestGrid(benchmark::State& state, bool canvas) {
    World& world = World::Reset();
    long clicks = 0;
    const std::vector<RectTransform*> rects = Grid(world, &clicks, canvas);
    for (auto _ : state) {
        int hits = 0;
        for (const RectTransform* rt : rects) {
            const Vector3 local = rt->InverseTransformPoint({kTap.x, kTap.y, 0});
            hits += rt->GetRect().Contains(Vector2(local.x, local.y)) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    World::Reset();
}

void BM_Raycast1000(benchmark::State& state) {
    TapGrid(state, false);
}
BENCHMARK(BM_Raycast1000);

void BM_Raycast1000_Baseline(benchmark::State& state) {
    RectTestGrid(state, false);
}
BENCHMARK(BM_Raycast1000_Baseline);

void BM_RaycastCanvas1000(benchmark::State& state) {
    TapGrid(state, true);
}
BENCHMARK(BM_RaycastCanvas1000);

void BM_RaycastCanvas1000_Baseline(benchmark::State& state) {
    RectTestGrid(state, true);
}
BENCHMARK(BM_RaycastCanvas1000_Baseline);

void BM_SliderSetValue(benchmark::State& state) {
    World::Reset();
    auto slider = SceneObject::Create("Slider")->AddComponent<ui::Slider>();
    float seen = 0;
    slider->onValueChanged.Add([&seen](float v) { seen = v; });
    float v = 0.25f;
    for (auto _ : state) {
        v = 1.0f - v;  // 0.75, 0.25, ...: a real change every time
        slider->SetValue(v);
        benchmark::DoNotOptimize(seen);
    }
    World::Reset();
}
BENCHMARK(BM_SliderSetValue);

void BM_SliderSetValue_Baseline(benchmark::State& state) {
    kavo::MulticastDelegate<void(float)> changed;
    float seen = 0;
    changed.Add([&seen](float x) { seen = x; });
    float field = 0;
    float v = 0.25f;
    for (auto _ : state) {
        v = 1.0f - v;
        benchmark::DoNotOptimize(field = v);
        changed.InvokeSafe(field);
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_SliderSetValue_Baseline);

}  // namespace
