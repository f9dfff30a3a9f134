// One running game world: its clock, its frame loop and its scene graph.
// Main thread only: Step asserts it in debug builds (platform/core/main_thread.h).
#pragma once

#include <memory>

#include "platform/engine/clock.h"
#include "platform/runtime/player_loop.h"

namespace kavo::platform {

class SceneGraph;

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the engine currently runs; there is always one.
    static World& Current();
    // Replaces the current world with a fresh one (tests, the runner's restart). The old world is torn down
    // while it is still current: every object is destroyed (its hooks run), routines and continuations freed.
    static World& Reset();

    // Runs one frame of `unscaledDt` seconds:
    //   clock → scene loads requested before → Phase::Initialization → Start of new components
    //   → fixed steps (FixedUpdate hooks, then Phase::FixedUpdate) → Start of components enabled meanwhile
    //   → Update hooks → routines → Phase::Update → LateUpdate hooks → Phase::LateUpdate
    //   → deferred destruction → end-of-frame routines → Phase::EndOfFrame → destruction requested since.
    void Step(double unscaledDt);
    // Runs frames of `dt` until `seconds` of unscaled time have passed.
    void Run(double seconds, double dt = 1.0 / 60.0);

    Clock& GetClock() { return m_clock; }
    PlayerLoop& Loop() { return m_loop; }
    SceneGraph& Scenes() { return *m_scenes; }

  private:
    void Teardown();

    Clock m_clock;
    PlayerLoop m_loop;
    std::unique_ptr<SceneGraph> m_scenes;
};

inline Clock& CurrentClock() {
    return World::Current().GetClock();
}
inline PlayerLoop& CurrentLoop() {
    return World::Current().Loop();
}

}  // namespace kavo::platform
