#include "platform/runtime/world.h"

#include "platform/core/errors.h"
#include "platform/core/main_thread.h"
#include "platform/engine/log.h"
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
    m_tearingDown = true;
    m_scenes->Shutdown();
    m_loop.Clear();
    // Services go after the objects whose hooks reach them, newest first.
    for (auto& list : m_stageServices)
        list.clear();
    while (!m_services.empty())
        m_services.pop_back();
}

WorldService* World::Find(std::type_index type) const {
    for (const auto& [t, service] : m_services)
        if (t == type) return service.get();
    return nullptr;
}

void World::AddService(std::type_index type, std::unique_ptr<WorldService> service) {
    if (m_tearingDown) throw InvalidOperationError("A world being torn down makes no new services");
    const unsigned stages = service->Stages();
    for (int i = 0; i < kWorldStageCount; ++i)
        if (stages & (1u << i)) m_stageServices[i].push_back(service.get());
    m_services.emplace_back(type, std::move(service));
}

void World::RunStage(WorldStage stage) {
    auto& list = m_stageServices[static_cast<int>(stage)];
    // By index: a stage may make another service, which only runs from the next frame on.
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        try {
            list[i]->RunStage(stage);
        } catch (...) {
            Log::Error(DescribeCurrentException());
        }
    }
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
        RunStage(WorldStage::Physics);
        m_loop.Run(Phase::FixedUpdate);
    }
    m_clock.EndFixedSteps();
    scenes.RunStarts();
    RunStage(WorldStage::Input);
    scenes.DispatchUpdate();
    scenes.ResumeRoutines();
    m_loop.Run(Phase::Update);
    RunStage(WorldStage::Tweens);
    scenes.DispatchLateUpdate();
    m_loop.Run(Phase::LateUpdate);
    RunStage(WorldStage::CanvasUpdate);
    RunStage(WorldStage::Render);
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
