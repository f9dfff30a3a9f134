// The cost of Instantiate on a 200-object interface template (two widgets on each object), next to building
// the same tree by hand in code. Both attach the tree to the active scene (Awake / OnEnable run) and destroy
// it again inside the measured loop.
//   BM_Instantiate200            Instantiate(template)
//   BM_Instantiate200_Baseline   SceneObject::Create + AddComponent + setters, object by object
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_kit.h"
#include "platform/assets/sprite.h"
#include "platform/document/instantiate.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace {

using kavo::platform::SceneObject;
using kavo::platform::TransformKind;
namespace ui = kavo::platform::ui;

constexpr int kObjects = kavo::bench::kTreeObjects;

// The same tree either way: a root with a canvas group and a slider, ten rows with a button and a slider,
// items with an image and a text. `detached` builds it as a template.
kavo::platform::Handle<SceneObject> BuildTree(bool detached) {
    auto& graph = kavo::platform::CurrentScenes();
    auto root = detached ? graph.CreateDetachedObject("Window", TransformKind::RectTransform)
                         : SceneObject::Create("Window", TransformKind::RectTransform);
    root->AddComponent<ui::CanvasGroup>()->SetAlpha(0.5f);
    root->AddComponent<ui::Slider>()->SetValue(0.25f);
    kavo::bench::AddRowsAndItems(
        *root,
        [](SceneObject& o) {
            o.AddComponent<ui::Button>();
            o.AddComponent<ui::Slider>()->SetValue(0.5f);
        },
        [](SceneObject& o) {
            auto image = o.AddComponent<ui::Image>();
            image->SetColor({0.2f, 0.4f, 0.6f, 1});
            static const auto sprite = std::make_shared<kavo::platform::assets::Sprite>("item", 16, 16);
            image->SetSprite(sprite);
            image->SetFillAmount(0.75f);
            auto text = o.AddComponent<ui::Text>();
            text->SetText("Item label");
            text->SetFontSize(18);
        });
    return root;
}

void BM_Instantiate200(benchmark::State& state) {
    kavo::platform::World::Reset();
    auto tmpl = BuildTree(true);
    for (auto _ : state) {
        auto copy = kavo::platform::Instantiate(*tmpl);
        benchmark::DoNotOptimize(copy.Get());
        kavo::platform::DestroyImmediate(copy);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    kavo::platform::World::Reset();
}

void BM_Instantiate200_Baseline(benchmark::State& state) {
    kavo::platform::World::Reset();
    for (auto _ : state) {
        auto copy = BuildTree(false);
        benchmark::DoNotOptimize(copy.Get());
        kavo::platform::DestroyImmediate(copy);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    kavo::platform::World::Reset();
}

BENCHMARK(BM_Instantiate200);
BENCHMARK(BM_Instantiate200_Baseline);

}  // namespace
