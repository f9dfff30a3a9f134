// Scene objects: the nodes of the scene graph. Each has a name, an active flag, a layer, hide flags, a tag,
// ordered children (inactive ones included), a transform (plain or rect, chosen at creation) and components.
//
// Objects are created through the world's scene graph (SceneObject::Create, SceneGraph::CreateObject) and
// owned by it: roots by their scene, children by their parent, components by their object. Everything here
// hands out Handle<T> (or a raw pointer borrowed for the call); hold them as Handle<T>. Once destroyed, every
// call but IsAlive() and Name() raises NullReferenceError.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/core/errors.h"
#include "platform/scene/component.h"
#include "platform/scene/hide_flags.h"
#include "platform/scene/object_list.h"

namespace kavo::platform {

class Scene;
class Transform;
class RectTransform;

enum class TransformKind { Transform, RectTransform };

class SceneObject final : public EngineObject {
  public:
    // A new root object in the current world's active scene (or the scene being built).
    static Handle<SceneObject> Create(std::string name = "New Game Object",
                                      TransformKind kind = TransformKind::Transform);
    // A new object under `parent` (identity local pose); a null parent makes a root.
    static Handle<SceneObject> Create(std::string name, SceneObject* parent,
                                      TransformKind kind = TransformKind::Transform);
    ~SceneObject() override;

    // Renames the object and its components.
    void SetName(std::string name) override;

    Transform& GetTransform() const {
        ThrowIfDestroyed();
        return *m_transform;
    }
    // The rect transform, or null for an object created with a plain transform.
    RectTransform* GetRectTransform() const;

    bool ActiveSelf() const {
        ThrowIfDestroyed();
        return m_activeSelf;
    }
    bool ActiveInHierarchy() const {
        ThrowIfDestroyed();
        return m_activeInHierarchy;
    }
    // Raises Awake / OnEnable / OnDisable on this object and its descendants whose state changes, top-down.
    void SetActive(bool active);

    int Layer() const {
        ThrowIfDestroyed();
        return m_layer;
    }
    // Throws ArgumentError outside 0..31.
    void SetLayer(int layer);
    HideFlags GetHideFlags() const {
        ThrowIfDestroyed();
        return m_hideFlags;
    }
    void SetHideFlags(HideFlags flags) {
        ThrowIfDestroyed();
        m_hideFlags = flags;
    }
    const std::string& Tag() const {
        ThrowIfDestroyed();
        return m_tag;
    }
    void SetTag(std::string tag) {
        ThrowIfDestroyed();
        m_tag = std::move(tag);
    }
    bool CompareTag(std::string_view tag) const { return Tag() == tag; }

    // The scene this object belongs to (its root's); null in a detached tree (see
    // SceneGraph::CreateDetachedObject).
    Scene* GetScene() const {
        ThrowIfDestroyed();
        return m_scene;
    }
    // The root of a detached tree (a template, or a tree being built).
    bool IsDetachedRoot() const {
        ThrowIfDestroyed();
        return m_detached;
    }
    // Keeps the object across single scene loads: moves its root to the keep-across-loads scene.
    void DontDestroyOnLoad();

    // Hierarchy.
    SceneObject* Parent() const {
        ThrowIfDestroyed();
        return m_parent;
    }
    SceneObject& Root();
    int ChildCount() const {
        ThrowIfDestroyed();
        return static_cast<int>(m_children.size());
    }
    // Throws ArgumentError for an index out of range.
    Handle<SceneObject> GetChild(int index) const;
    // The children in order; a change of the hierarchy changes the view.
    ObjectList<SceneObject> Children() const {
        ThrowIfDestroyed();
        return ObjectList<SceneObject>(m_children);
    }
    // Moves the object under `parent` (null: to the root of its scene), as the last child. With
    // `worldPositionStays` the world position, rotation and scale are kept, else the local ones.
    // Refused with an error log when `parent` is this object or below it, or when either is being destroyed
    // or `parent` is destroyed.
    void SetParent(SceneObject* parent, bool worldPositionStays = true);
    bool IsChildOf(const SceneObject& ancestor) const;  // true for the object itself, as in the engine
    // Position among the siblings (the roots of the scene for a root object).
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);  // clamped to the sibling range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A direct child by name (inactive included), the first in sibling order.
    Handle<SceneObject> FindChild(std::string_view name) const;
    // A descendant by relative path "a/b/c", one direct child per segment.
    Handle<SceneObject> Find(std::string_view path) const;

    // Components. AddComponent constructs T with `args`, attaches it and, when the object is active in the
    // hierarchy, runs Awake (and OnEnable) before returning. Throws InvalidOperationError while the object is
    // being destroyed (its destroy hooks are running).
    template <class T, class... Args>
    Handle<T> AddComponent(Args&&... args);
    // Attaches a component made elsewhere (a factory by type name); `hooks` says which hooks it overrides.
    // The object takes the component over.
    void AddComponentInstance(const std::shared_ptr<Component>& component, uint32_t hooks = kAllHooks);
    // The first component that is a T (subclasses and interfaces included), in attachment order.
    template <class T>
    Handle<T> GetComponent() const;
    template <class T>
    bool TryGetComponent(Handle<T>& out) const;
    template <class T, class... Args>
    Handle<T> GetOrAddComponent(Args&&... args);
    // Every component that is a T, in attachment order (disabled ones included).
    template <class T>
    std::vector<Handle<T>> GetComponents() const;
    template <class T>
    void GetComponents(std::vector<Handle<T>>& out) const;  // appends
    // Depth first, this object first; without `includeInactive` only objects active in the hierarchy.
    template <class T>
    Handle<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Handle<T>> GetComponentsInChildren(bool includeInactive = false) const;
    // This object first, then its ancestors nearest first.
    template <class T>
    Handle<T> GetComponentInParent(bool includeInactive = false) const;
    // The components in attachment order, the transform first.
    ObjectList<Component> Components() const {
        ThrowIfDestroyed();
        return ObjectList<Component>(m_components);
    }

    // Use Create; public only for make_shared.
    struct PrivateTag {};
    SceneObject(PrivateTag, std::string name);

  private:
    friend class SceneGraph;
    friend class Behaviour;
    friend class Transform;
    friend class RectTransform;

    template <class T>
    T* FindComponent() const;
    template <class T>
    static T* FindInChildren(const SceneObject& o, bool includeInactive);
    template <class T>
    static void CollectInChildren(const SceneObject& o, bool includeInactive, std::vector<Handle<T>>& out);
    std::vector<std::shared_ptr<SceneObject>>& Siblings() const;
    // Destroyed: NullReferenceError; its destroy hooks running: InvalidOperationError.
    void ThrowIfGoing() const;

    SceneGraph* m_graph = nullptr;
    Scene* m_scene = nullptr;
    SceneObject* m_parent = nullptr;
    Transform* m_transform = nullptr;  // also m_components[0]
    std::vector<std::shared_ptr<SceneObject>> m_children;
    std::vector<std::shared_ptr<Component>> m_components;
    std::string m_tag = "Untagged";
    HideFlags m_hideFlags = HideFlags::None;
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_destroying = false;
    bool m_destroyQueued = false;
    bool m_detached = false;  // the root of a detached tree, listed by the graph
};

// ---- templates ----

template <class T, class... Args>
Handle<T> SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component");
    static_assert(!std::is_base_of_v<Transform, T>, "an object gets its transform when it is created");
    ThrowIfGoing();
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    AddComponentInstance(component, HookMaskOf<T>());
    return Handle<T>(component);
}

template <class T>
T* SceneObject::FindComponent() const {
    for (const auto& c : m_components)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
Handle<T> SceneObject::GetComponent() const {
    ThrowIfDestroyed();
    return Handle<T>(FindComponent<T>());
}

template <class T>
bool SceneObject::TryGetComponent(Handle<T>& out) const {
    out = GetComponent<T>();
    return static_cast<bool>(out);
}

template <class T, class... Args>
Handle<T> SceneObject::GetOrAddComponent(Args&&... args) {
    if (auto existing = GetComponent<T>()) return existing;
    return AddComponent<T>(std::forward<Args>(args)...);
}

template <class T>
void SceneObject::GetComponents(std::vector<Handle<T>>& out) const {
    ThrowIfDestroyed();
    for (const auto& c : m_components)
        if (auto* t = dynamic_cast<T*>(c.get())) out.emplace_back(t);
}

template <class T>
std::vector<Handle<T>> SceneObject::GetComponents() const {
    std::vector<Handle<T>> out;
    GetComponents(out);
    return out;
}

template <class T>
T* SceneObject::FindInChildren(const SceneObject& o, bool includeInactive) {
    if (!includeInactive && !o.m_activeInHierarchy) return nullptr;
    if (auto* t = o.FindComponent<T>()) return t;
    for (const auto& child : o.m_children)
        if (auto* t = FindInChildren<T>(*child, includeInactive)) return t;
    return nullptr;
}

template <class T>
void SceneObject::CollectInChildren(const SceneObject& o, bool includeInactive, std::vector<Handle<T>>& out) {
    if (!includeInactive && !o.m_activeInHierarchy) return;
    o.GetComponents(out);
    for (const auto& child : o.m_children)
        CollectInChildren(*child, includeInactive, out);
}

template <class T>
Handle<T> SceneObject::GetComponentInChildren(bool includeInactive) const {
    ThrowIfDestroyed();
    return Handle<T>(FindInChildren<T>(*this, includeInactive));
}

template <class T>
std::vector<Handle<T>> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    ThrowIfDestroyed();
    std::vector<Handle<T>> out;
    CollectInChildren(*this, includeInactive, out);
    return out;
}

template <class T>
Handle<T> SceneObject::GetComponentInParent(bool includeInactive) const {
    ThrowIfDestroyed();
    for (const SceneObject* o = this; o; o = o->m_parent) {
        if (!includeInactive && !o->m_activeInHierarchy) continue;
        if (auto* t = o->FindComponent<T>()) return Handle<T>(t);
    }
    return nullptr;
}

// Component's forwarding lookups; an unattached component finds nothing.
template <class T>
Handle<T> Component::GetComponent() const {
    auto* o = GetSceneObject();
    return o ? o->GetComponent<T>() : nullptr;
}
template <class T>
std::vector<Handle<T>> Component::GetComponents() const {
    auto* o = GetSceneObject();
    return o ? o->GetComponents<T>() : std::vector<Handle<T>>{};
}
template <class T>
bool Component::TryGetComponent(Handle<T>& out) const {
    out = GetComponent<T>();
    return static_cast<bool>(out);
}
template <class T>
Handle<T> Component::GetComponentInChildren(bool includeInactive) const {
    auto* o = GetSceneObject();
    return o ? o->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<Handle<T>> Component::GetComponentsInChildren(bool includeInactive) const {
    auto* o = GetSceneObject();
    return o ? o->GetComponentsInChildren<T>(includeInactive) : std::vector<Handle<T>>{};
}
template <class T>
Handle<T> Component::GetComponentInParent(bool includeInactive) const {
    auto* o = GetSceneObject();
    return o ? o->GetComponentInParent<T>(includeInactive) : nullptr;
}

}  // namespace kavo::platform
