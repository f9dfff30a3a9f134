// One running game world: its clock, its frame loop and its scene graph.
// Main thread only: Step asserts it in debug builds (platform/core/main_thread.h).
#pragma once

#include <memory>
#include <typeindex>
#include <vector>

#include "platform/engine/clock.h"
#include "platform/runtime/player_loop.h"

namespace kavo::platform {

class SceneGraph;

// The frame stages that layers above the runtime take part in, in frame order (see World::Step).
// Physics runs once per fixed step, after the FixedUpdate hooks.
enum class WorldStage { Physics, Input, Tweens, CanvasUpdate, Render };
inline constexpr int kWorldStageCount = 5;

// A per-world registry or system of a layer above the runtime (the event system, tweens, the canvas
// update): made on first use by World::Service, destroyed with its world (after the world's objects, so
// their destroy hooks may still reach it), and run at the stages it asked for when it was made.
class WorldService {
  public:
    virtual ~WorldService() = default;
    // Runs once per frame at each stage of Stages(); an escaping exception is logged.
    virtual void RunStage(WorldStage /*stage*/) {}
    // A bit per WorldStage.
    virtual unsigned Stages() const { return 0; }
};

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
    //   → fixed steps (FixedUpdate hooks, WorldStage::Physics, then Phase::FixedUpdate)
    //   → Start of components enabled meanwhile
    //   → WorldStage::Input (pointer gestures dispatched) → Update hooks → routines → Phase::Update
    //   → WorldStage::Tweens → LateUpdate hooks → Phase::LateUpdate → WorldStage::CanvasUpdate
    //   → WorldStage::Render → deferred destruction → end-of-frame routines → Phase::EndOfFrame
    //   → destruction requested since.
    void Step(double unscaledDt);
    // Runs frames of `dt` until `seconds` of unscaled time have passed.
    void Run(double seconds, double dt = 1.0 / 60.0);

    Clock& GetClock() { return m_clock; }
    PlayerLoop& Loop() { return m_loop; }
    SceneGraph& Scenes() { return *m_scenes; }

    // The world's T (a WorldService with a default constructor), made on first use. Not during teardown.
    template <class T>
    T& Service() {
        if (T* existing = FindService<T>()) return *existing;
        auto made = std::make_unique<T>();
        T& service = *made;
        AddService(typeid(T), std::move(made));
        return service;
    }
    // The world's T if it has been made, else null.
    template <class T>
    T* FindService() const {
        return static_cast<T*>(Find(typeid(T)));
    }
    // True while the world is being torn down (its objects' destroy hooks run; no service can be made).
    bool TearingDown() const { return m_tearingDown; }

  private:
    void Teardown();
    WorldService* Find(std::type_index type) const;
    void AddService(std::type_index type, std::unique_ptr<WorldService> service);
    void RunStage(WorldStage stage);

    Clock m_clock;
    PlayerLoop m_loop;
    std::unique_ptr<SceneGraph> m_scenes;
    std::vector<std::pair<std::type_index, std::unique_ptr<WorldService>>> m_services;  // in creation order
    std::vector<WorldService*> m_stageServices[kWorldStageCount];
    bool m_tearingDown = false;
};

inline Clock& CurrentClock() {
    return World::Current().GetClock();
}
inline PlayerLoop& CurrentLoop() {
    return World::Current().Loop();
}

}  // namespace kavo::platform
