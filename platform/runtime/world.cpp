#include "platform/runtime/world.h"

#include "platform/core/main_thread.h"
#include "platform/scene/scene_graph.h"

namespace kavo::platform {

namespace {
std::unique_ptr<World>& Slot() {
    static auto* slot = new std::unique_ptr<World>();  // leaky: outlives objects that post during teardown
    return *slot;
}

// The scene layer reaches the current world's graph through this lookup.
const bool g_scenesProvided = [] {
    SetCurrentScenesProvider([]() -> SceneGraph& { return World::Current().Scenes(); });
    return true;
}();
}  // namespace

World::World() : m_scenes(std::make_unique<SceneGraph>(m_clock)) {}

World::~World() {
    Teardown();
}

void World::Teardown() {
    // Destroy hooks may post continuations and read the clock: scenes go first, the loop after.
    m_scenes->Shutdown();
    m_loop.Clear();
}

World& World::Current() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<World>();
    return *slot;
}

World& World::Reset() {
    auto& slot = Slot();
    if (slot) slot->Teardown();  // while it is still the current world, for the hooks that ask for it
    auto old = std::move(slot);
    old.reset();
    slot = std::make_unique<World>();
    return *slot;
}

void World::Step(double unscaledDt) {
    KAVO_ASSERT_MAIN_THREAD("World::Step");
    SceneGraph& scenes = *m_scenes;
    m_clock.BeginFrame(unscaledDt);
    scenes.ProcessSceneLoads();
    m_loop.Run(Phase::Initialization);
    scenes.RunStarts();
    while (m_clock.NextFixedStep()) {
        scenes.DispatchFixedUpdate();
        m_loop.Run(Phase::FixedUpdate);
    }
    m_clock.EndFixedSteps();
    scenes.RunStarts();
    scenes.DispatchUpdate();
    scenes.ResumeRoutines();
    m_loop.Run(Phase::Update);
    scenes.DispatchLateUpdate();
    m_loop.Run(Phase::LateUpdate);
    scenes.ProcessDestroyQueue();
    scenes.ResumeEndOfFrameRoutines();
    m_loop.Run(Phase::EndOfFrame);
    scenes.ProcessDestroyQueue();
    scenes.ReleaseDestroyed();
}

void World::Run(double seconds, double dt) {
    double start = m_clock.UnscaledTime();
    while (m_clock.UnscaledTime() - start < seconds - 1e-9)
        Step(dt);
}

}  // namespace kavo::platform
