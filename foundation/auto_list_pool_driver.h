// The engine side of AutoListPool: a component whose late update runs AutoListPool::RecycleAll(), so that
// the per-frame lists handed out during a frame are recycled at its end.
//
// OnLoad() is registered as a game-start hook (Application::RunStartHooks, which the runner calls). It makes
// sure one driver exists, on a hidden object named "AutoListPool" kept across scene loads, and subscribes
// OnSceneLoadedHandler to the scene-loaded notification, which re-creates the driver should it be gone.
// So the lists are recycled from the first frame on, and additive loads never add a second driver.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/scene_graph.h"

namespace kavo {

class AutoListPoolDriver final : public platform::Component {
  public:
    static constexpr const char* kObjectName = "AutoListPool";

    // Subscribes the scene-loaded handler exactly once for the current world and ensures the driver.
    static void OnLoad();
    static void OnSceneLoadedHandler(platform::Scene& scene, platform::LoadSceneMode mode);
    // The live driver of the current world, or null.
    static AutoListPoolDriver* Current();

    void LateUpdate() override;

  private:
    static void EnsureDriver();
};

}  // namespace kavo
