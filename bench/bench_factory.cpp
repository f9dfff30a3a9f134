// The cost of the interface object factory on a loaded 200-object template, next to copying the same template
// and parenting the copy by hand. Both attach the copy to the active scene (Awake / OnEnable run) and destroy
// it again inside the measured loop.
//   BM_FactoryCreate200            KAVOFactory::Instantiate(vo, parent): record, load, copy, bind, parent
//   BM_FactoryCreate200_Baseline   Instantiate(template) + SetParent(parent, false)
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_kit.h"
#include "foundation/kavo_load_helper.h"
#include "panels/base_component.h"
#include "panels/kavo_factory.h"
#include "panels/ui_bind_helper.h"
#include "platform/document/instantiate.h"
#include "platform/runtime/host.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"

namespace {

using kavo::platform::Handle;
using kavo::platform::SceneObject;
using kavo::platform::TransformKind;

constexpr int kObjects = kavo::bench::kTreeObjects;

class BenchWindow : public kavo::BaseComponent {};

// A host with the template served by a loader and its binding record registered, and a parent rect.
struct Fixture {
    Fixture() {
        kavo::bench::StartQuietHost();
        tmpl = kavo::bench::BuildBoundTemplate("Window");
        std::shared_ptr<kavo::platform::EngineObject> asset = tmpl->SharedAs<kavo::platform::EngineObject>();
        kavo::KAVOLoadDI::SetLoadAssetFunc(
            [asset](std::string_view, std::string_view, const kavo::TypeInfo&) {
                return kavo::LoadAssetResult{asset, 1};
            });
        kavo::KAVOLoadDI::SetReleaseAction([](int) {});
        vo = {&kavo::TypeOf<kavo::BaseComponent>(), &kavo::TypeOf<BenchWindow>(),
              &kavo::TypeOf<BenchWindow>(), "Bench", "Window"};
        kavo::UIBindHelper::InternalGameGetUIBindVoFunc = [v = vo] { return std::vector<kavo::UIBindVo>{v}; };
        kavo::UIBindHelper::InitAllBind();
        parent = SceneObject::Create("Content", TransformKind::RectTransform);
    }
    ~Fixture() { kavo::platform::Host::Shutdown(); }

    Handle<SceneObject> tmpl;
    kavo::UIBindVo vo;
    Handle<SceneObject> parent;
};

void BM_FactoryCreate200(benchmark::State& state) {
    Fixture f;
    const kavo::KAVOFactory::Parent parent = f.parent->GetRectTransform();
    for (auto _ : state) {
        std::shared_ptr<kavo::UIBase> window = kavo::KAVOFactory::Instantiate(f.vo, parent);
        if (!window) {
            state.SkipWithError("the factory made nothing");
            break;
        }
        benchmark::DoNotOptimize(window.get());
        kavo::platform::DestroyImmediate(window->OwnerSceneObject);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_FactoryCreate200_Baseline(benchmark::State& state) {
    Fixture f;
    kavo::platform::Transform* parent = &f.parent->GetTransform();
    for (auto _ : state) {
        auto copy = kavo::platform::Instantiate(*f.tmpl);
        copy->GetTransform().SetParent(parent, false);
        benchmark::DoNotOptimize(copy.Get());
        kavo::platform::DestroyImmediate(copy);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(BM_FactoryCreate200);
BENCHMARK(BM_FactoryCreate200_Baseline);

}  // namespace
