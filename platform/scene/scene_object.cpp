/*
 * Implements hierarchy edits, lookups and state changes on one scene object, handing list moves,
 * hooks and component attachment to the graph that owns it. Every public member function first
 * rejects a destroyed object; edits then change or check local state before calling the graph. The
 * sibling order lives in one of three lists: the parent's children, the scene's roots or the
 * graph's detached roots. Siblings() picks that list, and the index functions work on whatever it
 * returns.
 */
#include "platform/scene/scene_object.h"

#include <algorithm>

#include "platform/core/format.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"

namespace kavo::platform {

Handle<SceneObject> SceneObject::Create(std::string name, TransformKind kind) {
    return CurrentScenes().CreateObject(std::move(name), kind, nullptr);
}

Handle<SceneObject> SceneObject::Create(std::string name, SceneObject* parent, TransformKind kind) {
    return CurrentScenes().CreateObject(std::move(name), kind, parent);
}

SceneObject::SceneObject(PrivateTag, std::string name) : EngineObject(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetName(std::string name) {
    ThrowIfDestroyed();
    EngineObject::SetName(std::move(name));
    // Each component holds its own copy of the name, so a rename has to be pushed to all of them.
    // The qualified call bypasses any override.
    for (auto& c : m_components)
        c->EngineObject::SetName(Name());
}

RectTransform* SceneObject::GetRectTransform() const {
    ThrowIfDestroyed();
    return dynamic_cast<RectTransform*>(m_transform);
}

void SceneObject::SetActive(bool active) {
    ThrowIfDestroyed();
    // Setting the same value again returns here, so it raises no hooks. Otherwise the flag is
    // stored first, because the graph is called on the object's new state.
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    if (m_graph) m_graph->PropagateActive(*this);
}

void SceneObject::SetLayer(int layer) {
    ThrowIfDestroyed();
    if (layer < 0 || layer > 31) throw ArgumentError(Format("Layer {0} is outside 0..31", layer));
    m_layer = layer;
}

void SceneObject::DontDestroyOnLoad() {
    ThrowIfDestroyed();
    if (m_destroying || !m_graph) return;
    // The whole tree moves, not just this object: calling this on a grandchild keeps its root and
    // everything below that root.
    SceneObject& root = Root();
    Scene& keep = m_graph->KeepAcrossLoadsScene();
    if (root.m_scene == &keep) return;
    m_graph->Reparent(root, nullptr, &keep, -1);
    m_graph->PropagateActive(root);  // a detached tree comes alive
}

SceneObject& SceneObject::Root() {
    ThrowIfDestroyed();
    SceneObject* o = this;
    while (o->m_parent)
        o = o->m_parent;
    return *o;
}

Handle<SceneObject> SceneObject::GetChild(int index) const {
    ThrowIfDestroyed();
    if (index < 0 || index >= ChildCount())
        throw ArgumentError(Format("Child index {0} is out of range ({1} children)", index, ChildCount()));
    return m_children[static_cast<size_t>(index)];
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    ThrowIfDestroyed();
    if (m_destroying || !m_graph) {
        Log::Error(Format("Cannot change the parent of \"{0}\": it is being destroyed", Name()), this);
        return;
    }
    // A detached root also has a null parent, so SetParent(nullptr) on it must go on: that call
    // moves it into a scene.
    if (parent == m_parent && !m_detached) return;
    if (parent && (!parent->IsAlive() || parent->m_destroying)) {
        Log::Error(Format("Cannot move \"{0}\" under \"{1}\": it is destroyed", Name(), parent->Name()),
                   this);
        return;
    }
    // IsChildOf counts the object itself, so this also catches parenting to itself. A cycle would
    // make the upward walks in Root() and IsChildOf() endless.
    if (parent && parent->IsChildOf(*this)) {
        Log::Error(Format("Cannot move \"{0}\" under \"{1}\": it is the object itself or below it", Name(),
                          parent->Name()),
                   this);
        return;
    }
    Transform& t = GetTransform();
    // The world pose must be read before Reparent, while the old parent chain still defines it.
    const Vector3 position = t.Position();
    const Quaternion rotation = t.Rotation();
    const Vector3 scale = t.LossyScale();
    SceneObject* formerParent = m_parent;
    // A detached root moved to the root goes to the scene being built, else the active one.
    m_graph->Reparent(*this, parent, parent ? nullptr : (m_scene ? m_scene : &m_graph->CreationScene()), -1);
    // Restores the world pose through the new parent. A world scale of 6 under a parent scaled by
    // 2 becomes a local scale of 3; a parent scale of 0 on an axis gives 0 there.
    if (worldPositionStays) {
        t.SetPosition(position);
        t.SetRotation(rotation);
        t.SetLocalScale(parent ? InverseScale(scale, parent->GetTransform().LossyScale()) : scale);
    }
    // Notifications come last, once the links and pose are final. Either parent may be null here,
    // for a move from or to the roots.
    m_graph->ParentChanged(*this);
    m_graph->ChildrenChanged(formerParent);
    m_graph->ChildrenChanged(parent);
    m_graph->PropagateActive(*this);
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
    ThrowIfDestroyed();
    for (const SceneObject* o = this; o; o = o->m_parent)
        if (o == &ancestor) return true;
    return false;
}

// Returns the live list, not a copy, so SetSiblingIndex reorders the hierarchy through it.
std::vector<std::shared_ptr<SceneObject>>& SceneObject::Siblings() const {
    static std::vector<std::shared_ptr<SceneObject>> none;  // a destroyed object has no siblings
    if (m_parent) return m_parent->m_children;
    if (m_scene) return m_scene->m_roots;
    if (m_detached && m_graph) return m_graph->m_detached;
    none.clear();
    return none;
}

int SceneObject::GetSiblingIndex() const {
    ThrowIfDestroyed();
    auto& siblings = Siblings();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return 0;
}

void SceneObject::SetSiblingIndex(int index) {
    ThrowIfDestroyed();
    auto& siblings = Siblings();
    // An empty list would give clamp an upper bound of -1, below its lower bound of 0, which
    // std::clamp does not permit.
    if (siblings.empty()) return;
    const int from = GetSiblingIndex();
    const int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    auto first = siblings.begin();
    // Rotating shifts only the objects between the two positions. With A B C D, moving B from 1 to
    // 3 gives A C D B; moving D from 3 to 1 gives A D B C.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else if (from > to)
        std::rotate(first + to, first + from, first + from + 1);
    if (from != to && m_graph) m_graph->ChildrenChanged(m_parent);
}

void SceneObject::SetAsLastSibling() {
    ThrowIfDestroyed();
    SetSiblingIndex(static_cast<int>(Siblings().size()) - 1);
}

Handle<SceneObject> SceneObject::FindChild(std::string_view name) const {
    ThrowIfDestroyed();
    for (const auto& child : m_children)
        if (child->Name() == name) return Handle<SceneObject>(child);
    return nullptr;
}

// Walks one path segment per level: "a/b" looks for "a" among the children, then "b" below it. A
// leading, trailing or doubled slash yields an empty segment and so null. The first child with a
// matching name is taken without backtracking, so a later sibling of the same name is not
// searched. Inactive children are found too.
Handle<SceneObject> SceneObject::Find(std::string_view path) const {
    ThrowIfDestroyed();
    if (path.empty()) return nullptr;
    const SceneObject* at = this;
    while (true) {
        const size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        if (segment.empty()) return nullptr;
        SceneObject* found = nullptr;
        for (const auto& child : at->m_children)
            if (child->Name() == segment) {
                found = child.get();
                break;
            }
        if (!found) return nullptr;
        if (slash == std::string_view::npos) return Handle<SceneObject>(found);
        path.remove_prefix(slash + 1);
        at = found;
    }
}

void SceneObject::AddComponentInstance(const std::shared_ptr<Component>& component, uint32_t hooks) {
    ThrowIfGoing();
    if (!component) throw ArgumentError("AddComponentInstance: the component is null");
    // A component has one owner for good, so an attached one is refused rather than moved.
    if (component->m_owner)
        throw InvalidOperationError("AddComponentInstance: the component is already attached");
    if (dynamic_cast<Transform*>(component.get()))
        throw InvalidOperationError("An object gets its transform when it is created");
    m_graph->Attach(*this, component, hooks);
}

// The destroyed check runs first, so a dead object raises its own error and InvalidOperationError
// is left for one still alive but going. Passing also guarantees a graph, which
// AddComponentInstance dereferences.
void SceneObject::ThrowIfGoing() const {
    ThrowIfDestroyed();
    if (m_destroying || !m_graph)
        throw InvalidOperationError(Format("The scene object \"{0}\" is being destroyed", Name()));
}

}  // namespace kavo::platform
