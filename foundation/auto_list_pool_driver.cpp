#include "foundation/auto_list_pool_driver.h"

#include "foundation/auto_list_pool.h"
#include "platform/core/engine_object.h"
#include "platform/engine/application.h"
#include "platform/scene/hide_flags.h"
#include "platform/scene/scene_object.h"

namespace kavo {

using platform::Handle;
using platform::SceneGraph;

namespace {

struct DriverState {
    Handle<AutoListPoolDriver> driver;
    // The scene graph the handler is subscribed to, and its token. A graph is only trusted while the
    // driver made for it lives: a world torn down takes its driver with it, and a new world may reuse the
    // old graph's address.
    const SceneGraph* graph = nullptr;
    int token = 0;
};

DriverState& State() {
    static DriverState state;
    return state;
}

const platform::StartHook kOnLoadAtGameStart(&AutoListPoolDriver::OnLoad);

}  // namespace

AutoListPoolDriver* AutoListPoolDriver::Current() {
    auto d = State().driver.Get();
    return d && d->GetSceneObject() ? d : nullptr;
}

void AutoListPoolDriver::EnsureDriver() {
    if (Current()) return;
    auto object = platform::SceneObject::Create(kObjectName);
    object->SetHideFlags(platform::HideFlags::HideInHierarchy);
    object->DontDestroyOnLoad();
    State().driver = object->AddComponent<AutoListPoolDriver>();
}

void AutoListPoolDriver::OnLoad() {
    DriverState& s = State();
    SceneGraph& graph = platform::CurrentScenes();
    if (s.graph == &graph && Current()) graph.UnsubscribeSceneLoaded(s.token);
    s.token = graph.SubscribeSceneLoaded(&AutoListPoolDriver::OnSceneLoadedHandler);
    s.graph = &graph;
    EnsureDriver();
}

void AutoListPoolDriver::OnSceneLoadedHandler(platform::Scene&, platform::LoadSceneMode) {
    EnsureDriver();
}

void AutoListPoolDriver::LateUpdate() {
    AutoListPool::RecycleAll();
}

}  // namespace kavo
