/*
 * Component calls that depend on the owner object or its scene graph. Most pass the liveness guard
 * first and throw once the component is destroyed; the work is then handed to the owner, the
 * routine functions or the graph.
 */
#include "platform/scene/component.h"

#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"

namespace kavo::platform {

Component::Component() = default;
Component::~Component() = default;

SceneObject* Component::GetSceneObject() const {
    ThrowIfDestroyed();
    return Owner();
}

Transform& Component::GetTransform() const {
    auto* o = GetSceneObject();
    if (!o) throw NullReferenceError("the component is not attached to a scene object");
    return o->GetTransform();
}

bool Component::IsActiveAndEnabled() const {
    if (!IsAlive()) return false;
    // Owner() rather than GetSceneObject(), which would throw; a missing owner simply gives false.
    auto* o = Owner();
    return m_enabled && o && o->ActiveInHierarchy();
}

void Component::SetName(std::string name) {
    if (auto* o = GetSceneObject())
        o->SetName(std::move(name));
    else
        EngineObject::SetName(std::move(name));
}

RoutineHandle Component::StartRoutine(Routine routine) {
    ThrowIfDestroyed();
    // The namespace qualifier is needed: inside the class the plain name finds this member
    // instead.
    return platform::StartRoutine(*this, std::move(routine));
}
void Component::StopRoutine(const RoutineHandle& handle) {
    ThrowIfDestroyed();
    platform::StopRoutine(handle);
}
void Component::StopAllRoutines() {
    ThrowIfDestroyed();
    platform::StopAllRoutines(*this);
}

void Behaviour::SetEnabled(bool enabled) {
    ThrowIfDestroyed();
    if (m_enabled == enabled) return;
    // Set before Refresh, which receives only the component and no new value. Without an owner in
    // a graph, just the flag changes.
    m_enabled = enabled;
    if (auto* o = Owner(); o && o->m_graph) o->m_graph->Refresh(*this);
}

}  // namespace kavo::platform
