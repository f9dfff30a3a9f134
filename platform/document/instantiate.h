// Instantiate: a deep copy of a live tree (a template loaded with LoadTemplate, or any object).
//
// The copy gets every object (name, active flag, layer, tag, hide flags, local pose, children in order) and
// every component (same type, enabled flag, serialised fields). References that point into the copied tree
// are remapped to the copy; references outside it stay. The root is named with the engine's "(Clone)"
// suffix. The copy is built detached and attached whole, so its hooks run as for any new tree: Awake /
// OnEnable top-down for what is active (an inactive root stays inactive), Start at the next frame.
// Main thread only, like the scene graph it builds in.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/scene/scene_object.h"

namespace kavo::platform {

// Copies `original` under `parent` (null: at the root of the scene being built, else the active scene),
// keeping the original's local pose. Throws ArgumentError when the original (or the parent) is destroyed,
// and InvalidOperationError when a component's type cannot be created (not registered); nothing is left
// behind then.
Handle<SceneObject> Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
// With `worldPositionStays`, the copy keeps the original's world position, rotation and scale instead.
Handle<SceneObject> Instantiate(const SceneObject& original, SceneObject* parent, bool worldPositionStays);
// Throws ArgumentError for null (and, as above, for destroyed).
Handle<SceneObject> Instantiate(const Handle<SceneObject>& original, SceneObject* parent = nullptr);

namespace detail {
Handle<Component> InstantiateWithComponent(const Component& component, SceneObject* parent,
                                           bool worldPositionStays);
}

// Copies the component's object (and its tree) and returns the copy of the component.
template <class T>
requires std::is_base_of_v<Component, T> Handle<T> Instantiate(const T& component,
                                                               SceneObject* parent = nullptr,
                                                               bool worldPositionStays = false) {
    Handle<Component> copy = detail::InstantiateWithComponent(component, parent, worldPositionStays);
    return Handle<T>(static_cast<T*>(copy.Get()));
}

}  // namespace kavo::platform
