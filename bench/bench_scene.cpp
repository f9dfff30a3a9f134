// The cost of dispatching Update to 10,000 components, next to a bare loop of virtual calls over the same
// ones.
//   BM_UpdateDispatch          one whole frame, World::Step (every phase, with Update the only busy one)
//   BM_UpdateDispatchOnly      the Update dispatch alone, SceneGraph::DispatchUpdate
//   *_Baseline                 for (Component* c : components) c->Update();
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"

namespace {

using kavo::platform::Component;
using kavo::platform::SceneObject;
using kavo::platform::World;

class Counter : public kavo::platform::Behaviour {
  public:
    void Update() override { ++count; }
    long count = 0;
};

constexpr int kComponents = 10000;

// A fresh world of `n` started counters, one per object; returns them for the baselines.
std::vector<Component*> Populate(World& world, int n) {
    world.GetClock().SetFixedDeltaTime(1000.0f);  // no fixed steps inside the measured frames
    std::vector<Component*> components;
    components.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        components.push_back(SceneObject::Create("o")->AddComponent<Counter>().Get());
    world.Step(1.0 / 60);  // Start, and into the Update list
    return components;
}

void BareLoop(benchmark::State& state) {
    auto components = Populate(World::Reset(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (Component* c : components)
            c->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    World::Reset();
}

void BM_UpdateDispatch(benchmark::State& state) {
    World& world = World::Reset();
    Populate(world, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        world.Step(1.0 / 60);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    World::Reset();
}
void BM_UpdateDispatch_Baseline(benchmark::State& state) {
    BareLoop(state);
}

void BM_UpdateDispatchOnly(benchmark::State& state) {
    World& world = World::Reset();
    Populate(world, static_cast<int>(state.range(0)));
    auto& scenes = world.Scenes();
    for (auto _ : state) {
        scenes.DispatchUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    World::Reset();
}
void BM_UpdateDispatchOnly_Baseline(benchmark::State& state) {
    BareLoop(state);
}

BENCHMARK(BM_UpdateDispatch)->Arg(kComponents);
BENCHMARK(BM_UpdateDispatch_Baseline)->Arg(kComponents);
BENCHMARK(BM_UpdateDispatchOnly)->Arg(kComponents);
BENCHMARK(BM_UpdateDispatchOnly_Baseline)->Arg(kComponents);

}  // namespace
