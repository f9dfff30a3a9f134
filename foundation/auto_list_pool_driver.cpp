/*
 * Keeps a hidden scene object alive whose late update recycles the per-frame lists. Each game
 * start subscribes to scene loads and makes the driver; each later load makes it again if it has
 * gone.
 */
#include "foundation/auto_list_pool_driver.h"

#include "foundation/auto_list_pool.h"
#include "platform/core/engine_object.h"
#include "platform/engine/application.h"
#include "platform/scene/hide_flags.h"
#include "platform/scene/scene_object.h"

namespace kavo {

using platform::Handle;

namespace {

struct DriverState {
    Handle<AutoListPoolDriver> driver;
    // The handler's place in the scene graph of the latest game start (safe to drop once that graph is gone).
    Subscription sceneLoaded;
};

DriverState& State() {
    static DriverState state;
    return state;
}

const platform::StartHook kOnLoadAtGameStart(&AutoListPoolDriver::OnLoad);

}  // namespace

AutoListPoolDriver* AutoListPoolDriver::Current() {
    auto d = State().driver.Get();
    // A driver without its scene object counts as missing, so EnsureDriver replaces it.
    return d && d->GetSceneObject() ? d : nullptr;
}

void AutoListPoolDriver::EnsureDriver() {
    if (Current()) return;
    auto object = platform::SceneObject::Create(kObjectName);
    object->SetHideFlags(platform::HideFlags::HideInHierarchy);
    // Keeps the object across scene changes; the scene-loaded handler covers other losses.
    object->DontDestroyOnLoad();
    State().driver = object->AddComponent<AutoListPoolDriver>();
}

void AutoListPoolDriver::OnLoad() {
    // Assigning replaces the subscription left from the previous game start.
    State().sceneLoaded =
        platform::CurrentScenes().SubscribeSceneLoaded(&AutoListPoolDriver::OnSceneLoadedHandler);
    EnsureDriver();
}

void AutoListPoolDriver::OnSceneLoadedHandler(platform::Scene&, platform::LoadSceneMode) {
    EnsureDriver();
}

void AutoListPoolDriver::LateUpdate() {
    AutoListPool::RecycleAll();
}

}  // namespace kavo
