// Components: what is attached to a scene object. `Behaviour` adds the enabled flag; game components derive
// from it and override the lifecycle hooks they need.
//
// Lifecycle (the engine's order):
//   Awake        once, when the object is first active in the hierarchy (inside AddComponent when it
//                already is), even while the behaviour is disabled.
//   OnEnable     each time the behaviour becomes enabled on an object active in the hierarchy (right
//                after Awake the first time).
//   Start        once, before the first Update / LateUpdate / FixedUpdate it gets: at the start of the next
//                frame, or just before the Update hooks when it was enabled during the fixed steps.
//   FixedUpdate, Update, LateUpdate   every frame (fixed step) while enabled, in creation order.
//   OnDisable    when the behaviour is disabled, its object or an ancestor deactivated, or before OnDestroy.
//   OnDestroy    when the component or its object is destroyed. Unlike the engine, OnDestroy also runs for a
//                component that was never awoken (a child that never became active), so that its
//                subscriptions made by other code are always undone.
//   OnTransformParentChanged   after the object or an ancestor changed parent.
//   OnTransformChildrenChanged after a child was added, removed (moved away or destroyed) or reordered.
//   OnRectTransformDimensionsChange   after the rect's size changed: its own setters, or a parent's size
//                change reaching a rect stretched on that axis. Objects active in the hierarchy only; a move
//                to another parent does not report it.
// An exception escaping a hook is logged with the component as context; the engine goes on.
//
// Override the hooks as public members: the engine then sees which hooks a class overrides and keeps it out
// of the per-frame lists it does not need. A hook it cannot see (a private override) is called anyway.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/scene/hide_flags.h"
#include "platform/scene/routine.h"

namespace kavo::platform {

class SceneObject;
class Transform;
class SceneGraph;
namespace detail {
class DispatchList;
}

// One bit per lifecycle hook, for the engine's bookkeeping of who overrides what.
enum HookBits : uint32_t {
    kHookAwake = 1u << 0,
    kHookOnEnable = 1u << 1,
    kHookStart = 1u << 2,
    kHookUpdate = 1u << 3,
    kHookLateUpdate = 1u << 4,
    kHookFixedUpdate = 1u << 5,
    kHookOnDisable = 1u << 6,
    kHookOnDestroy = 1u << 7,
    kHookParentChanged = 1u << 8,
    kHookChildrenChanged = 1u << 9,
    kHookRectDimensions = 1u << 10,
    kAllHooks = (1u << 11) - 1,
};

class Component : public EngineObject {
  public:
    Component();
    ~Component() override;

    // The object this component is attached to: null before it is attached. Like every call on a
    // destroyed component but IsAlive(), Name() and IsActiveAndEnabled(), NullReferenceError once destroyed.
    SceneObject* GetSceneObject() const;
    // The transform of the object; NullReferenceError before it is attached.
    Transform& GetTransform() const;
    // Enabled (always, for a plain component) and on an object active in the hierarchy; false once
    // destroyed, so it answers as a liveness test does.
    bool IsActiveAndEnabled() const;
    // A component carries its object's name; renaming a component renames its object.
    void SetName(std::string name) override;
    // The component's own hide flags (stored only, as the object's are).
    HideFlags GetHideFlags() const {
        ThrowIfDestroyed();
        return m_hideFlags;
    }
    void SetHideFlags(HideFlags flags) {
        ThrowIfDestroyed();
        m_hideFlags = flags;
    }

    // Lookups on the owner object (see SceneObject for their rules).
    template <class T>
    Handle<T> GetComponent() const;
    template <class T>
    std::vector<Handle<T>> GetComponents() const;
    template <class T>
    bool TryGetComponent(Handle<T>& out) const;
    template <class T>
    Handle<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Handle<T>> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    Handle<T> GetComponentInParent(bool includeInactive = false) const;

    // Routines owned by this component (see routine.h).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

    // Lifecycle hooks, called by the engine only.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}
    virtual void OnRectTransformDimensionsChange() {}

  protected:
    // Behaviour's flag, kept here so that the engine reads it without a cast; plain components stay enabled.
    bool m_enabled = true;

  private:
    friend class SceneGraph;
    friend class SceneObject;
    friend class RoutineRunner;
    friend class detail::DispatchList;
    friend class Behaviour;

    // The owner while its memory is there, without the liveness guard (the engine's own bookkeeping).
    SceneObject* Owner() const { return m_ownerRef.expired() ? nullptr : m_owner; }

    SceneObject* m_owner = nullptr;
    std::weak_ptr<SceneObject> m_ownerRef;  // tells whether m_owner's memory is still there
    uint64_t m_seq = 0;                     // creation order, the order of every dispatch
    uint32_t m_hooks = kAllHooks;
    HideFlags m_hideFlags = HideFlags::None;
    int m_routineCount = 0;
    bool m_awoken = false;
    bool m_enabledState = false;  // OnEnable ran and OnDisable has not yet
    bool m_started = false;
    bool m_startQueued = false;
    bool m_destroying = false;
    bool m_destroyQueued = false;
    uint8_t m_listState[3] = {};  // per frame list: 0 out, 1 listed, 2 waiting to be merged
};

class Behaviour : public Component {
  public:
    bool Enabled() const {
        ThrowIfDestroyed();
        return m_enabled;
    }
    // Raises OnEnable / OnDisable when the effective state changes.
    void SetEnabled(bool enabled);
};

// The hooks `T` overrides, seen through its public members; a hook that cannot be seen counts as overridden.
template <class T>
consteval uint32_t HookMaskOf() {
    uint32_t mask = 0;
#define KAVO_SCENE_HOOK_BIT(Hook, Bit)                                                         \
    if constexpr (requires { &T::Hook; }) {                                                    \
        if constexpr (!std::is_same_v<decltype(&T::Hook), void (Component::*)()>) mask |= Bit; \
    } else {                                                                                   \
        mask |= Bit;                                                                           \
    }
    KAVO_SCENE_HOOK_BIT(Awake, kHookAwake)
    KAVO_SCENE_HOOK_BIT(OnEnable, kHookOnEnable)
    KAVO_SCENE_HOOK_BIT(Start, kHookStart)
    KAVO_SCENE_HOOK_BIT(Update, kHookUpdate)
    KAVO_SCENE_HOOK_BIT(LateUpdate, kHookLateUpdate)
    KAVO_SCENE_HOOK_BIT(FixedUpdate, kHookFixedUpdate)
    KAVO_SCENE_HOOK_BIT(OnDisable, kHookOnDisable)
    KAVO_SCENE_HOOK_BIT(OnDestroy, kHookOnDestroy)
    KAVO_SCENE_HOOK_BIT(OnTransformParentChanged, kHookParentChanged)
    KAVO_SCENE_HOOK_BIT(OnTransformChildrenChanged, kHookChildrenChanged)
    KAVO_SCENE_HOOK_BIT(OnRectTransformDimensionsChange, kHookRectDimensions)
#undef KAVO_SCENE_HOOK_BIT
    return mask;
}

}  // namespace kavo::platform

// The lookup templates above need SceneObject; it includes this header first and defines them.
#include "platform/scene/scene_object.h"
