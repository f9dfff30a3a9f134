/*
 * Owns the scenes with their trees of objects, and decides when each component hook runs. Activity
 * changes flow from PropagateActive through Refresh to EnableNow or DisableNow, which queue the
 * component for Start or move it in and out of the three dispatch lists. Destroy and LoadScene
 * only queue requests; ProcessDestroyQueue and ProcessSceneLoads carry them out. Hooks may call
 * back into the graph at nearly every point, so loops walk copies or indexes and flags change
 * before the hook runs. m_busy counts the work in progress, and while it is above zero destroyed
 * objects wait in the graveyard until ReleaseDestroyed.
 */
#include "platform/scene/scene_graph.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/main_thread.h"
#include "platform/engine/log.h"
#include "platform/scene/transform.h"

namespace kavo::platform {

namespace {
// The position is also the index into m_lists and m_listState: 0 fixed update, 1 update, 2 late
// update.
constexpr uint32_t kListHooks[3] = {kHookFixedUpdate, kHookUpdate, kHookLateUpdate};
// A component with none of these hooks has nothing to start, so EnableNow marks it started without
// queueing it.
constexpr uint32_t kFrameHooks = kHookStart | kHookUpdate | kHookLateUpdate | kHookFixedUpdate;
// Rounds of work that may create more of the same (destroy hooks destroying, starts enabling) before the
// rest waits for the next frame.
constexpr int kMaxRounds = 64;

std::shared_ptr<SceneObject> SharedOf(SceneObject& o) {
    return std::static_pointer_cast<SceneObject>(o.shared_from_this());
}
std::shared_ptr<Component> SharedOf(Component& c) {
    return std::static_pointer_cast<Component>(c.shared_from_this());
}

// A vector lent for the length of one walk and given back with its storage, so that walks (which hooks may
// start again inside them) allocate nothing once the pool holds one vector per nesting level. Main thread.
template <class T>
class ScratchLease {
  public:
    // Takes a pooled vector if one is free. A nested lease finds the pool without the outer one's
    // vector, so two walks never share storage.
    ScratchLease() {
        auto& pool = Pool();
        if (!pool.empty()) {
            m_items = std::move(pool.back());
            pool.pop_back();
        }
    }
    ~ScratchLease() {
        // Emptied before it goes back, so the pool keeps capacity but no references to objects.
        m_items.clear();
        Pool().push_back(std::move(m_items));
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    std::vector<T>& operator*() { return m_items; }

  private:
    static std::vector<std::vector<T>>& Pool() {
        static std::vector<std::vector<T>> pool;
        return pool;
    }
    std::vector<T> m_items;
};

// The object and its descendants, top-down in sibling order.
void CollectSubtree(SceneObject& o, std::vector<std::shared_ptr<SceneObject>>& out) {
    out.push_back(SharedOf(o));
    for (SceneObject* child : o.Children())
        CollectSubtree(*child, out);
}

// A dispatch loop: the list does not move during the walk (additions wait, removals clear slots).
template <class Invoke>
void Walk(detail::DispatchList& list, Invoke invoke) {
    // The count is fixed up front, but each slot is read when reached: a component removed by an
    // earlier hook shows up as null and is skipped. An exception is logged and the walk goes on
    // with the next component.
    const size_t n = list.Size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list.At(i);
        if (!c) continue;
        try {
            invoke(c);
        } catch (...) {
            Log::Error(DescribeCurrentException(), c);
        }
    }
}
}  // namespace

// ---- DispatchList ----

namespace detail {

// m_listState is 0 when the component is absent, 2 while it waits and 1 once merged. Adding it
// twice does nothing, which RunStarts relies on.
void DispatchList::Add(Component& c, int list) {
    if (c.m_listState[list] != 0) return;
    m_waiting.push_back({c.m_seq, &c});
    c.m_listState[list] = 2;
}

// A waiting entry can be erased outright, since walks do not read m_waiting. A merged one is only
// nulled, so the indexes of a running walk stay valid; it keeps its seq, so the binary search
// still finds a sorted list.
void DispatchList::Remove(Component& c, int list) {
    if (c.m_listState[list] == 2) {
        auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                               [&](const Entry& e) { return e.component == &c; });
        if (it != m_waiting.end()) m_waiting.erase(it);
    } else if (c.m_listState[list] == 1) {
        auto it = std::lower_bound(m_items.begin(), m_items.end(), c.m_seq,
                                   [](const Entry& e, uint64_t seq) { return e.seq < seq; });
        if (it != m_items.end() && it->component == &c) {
            it->component = nullptr;
            ++m_cleared;
        }
    }
    c.m_listState[list] = 0;
}

// Must not run during a walk of the same list, as it moves entries. With 3, 7 merged and 5, 9
// waiting, the append gives 3, 7, 5, 9; since 7 is above 5 the two sorted halves are merged into
// 3, 5, 7, 9. Had 8, 9 been waiting, the append alone would be in order and the merge skipped.
void DispatchList::Merge(int list) {
    if (m_cleared) {
        std::erase_if(m_items, [](const Entry& e) { return e.component == nullptr; });
        m_cleared = 0;
    }
    if (m_waiting.empty()) return;
    std::sort(m_waiting.begin(), m_waiting.end(),
              [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
    const auto old = static_cast<std::ptrdiff_t>(m_items.size());
    for (const Entry& e : m_waiting) {
        e.component->m_listState[list] = 1;
        m_items.push_back(e);
    }
    m_waiting.clear();
    if (old > 0 && m_items[old - 1].seq > m_items[old].seq)
        std::inplace_merge(m_items.begin(), m_items.begin() + old, m_items.end(),
                           [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
}

void DispatchList::Clear() {
    m_items.clear();
    m_waiting.clear();
    m_cleared = 0;
}

}  // namespace detail

// ---- construction ----

SceneGraph::SceneGraph(Clock& clock) : m_routines(clock) {
    // This scene is marked to survive Single loads and is left out of LoadedScenes.
    m_keepScene = NewScene("DontDestroyOnLoad");
    m_keepScene->m_keepAcrossLoads = true;
    m_active = NewScene("Untitled");
}

SceneGraph::~SceneGraph() {
    Shutdown();
}

Scene* SceneGraph::NewScene(std::string name) {
    auto scene = std::make_unique<Scene>();
    scene->m_name = std::move(name);
    scene->m_id = ++m_nextSceneId;
    // Scenes are held by unique_ptr, so the returned pointer stays valid when the vector grows.
    m_scenes.push_back(std::move(scene));
    return m_scenes.back().get();
}

namespace {
CurrentScenesProvider g_currentScenes = nullptr;
}  // namespace

void SetCurrentScenesProvider(CurrentScenesProvider provider) {
    g_currentScenes = provider;
}

SceneGraph& CurrentScenes() {
    KAVO_ASSERT_MAIN_THREAD("CurrentScenes");
    // Without a provider this throws instead of returning, so callers can use the reference
    // unchecked.
    if (!g_currentScenes) throw InvalidOperationError("No world is running");
    return g_currentScenes();
}

// ---- objects ----

Handle<SceneObject> SceneGraph::CreateObject(std::string name, TransformKind kind, SceneObject* parent) {
    KAVO_ASSERT_MAIN_THREAD("SceneGraph::CreateObject");
    if (parent && (!parent->IsAlive() || parent->m_destroying || parent->m_graph != this))
        throw InvalidOperationError(Format("Cannot create \"{0}\" under a destroyed parent", name));
    // The parent is checked first, so a refused call leaves no half-made object behind.
    auto object = MakeObject(std::move(name), kind);
    Reparent(*object, parent, parent ? nullptr : &CreationScene(), -1);
    // Set directly, without PropagateActive: the new object holds only its transform, which has no
    // hooks to run.
    object->m_activeInHierarchy = !parent || parent->m_activeInHierarchy;
    ++m_liveObjects;
    ChildrenChanged(parent);
    return Handle<SceneObject>(object);
}

Handle<SceneObject> SceneGraph::CreateDetachedObject(std::string name, TransformKind kind) {
    KAVO_ASSERT_MAIN_THREAD("SceneGraph::CreateDetachedObject");
    auto object = MakeObject(std::move(name), kind);
    // A detached object has neither parent nor scene and stays inactive. Components added to it
    // get no Awake or OnEnable until AttachDetached places the tree.
    object->m_detached = true;
    m_detached.push_back(object);
    ++m_liveObjects;
    return Handle<SceneObject>(object);
}

void SceneGraph::AttachDetached(SceneObject& root, SceneObject* parent, Scene* scene) {
    KAVO_ASSERT_MAIN_THREAD("SceneGraph::AttachDetached");
    if (!root.m_detached || !root.IsAlive() || root.m_destroying || root.m_graph != this)
        throw InvalidOperationError(Format("\"{0}\" is not the root of a detached tree", root.Name()));
    if (parent && (!parent->IsAlive() || parent->m_destroying || parent->m_graph != this))
        throw InvalidOperationError(Format("Cannot attach \"{0}\" under a destroyed parent", root.Name()));
    // Without this check a root placed under its own descendant would form a cycle, and the
    // recursive walks would never end.
    if (parent && parent->IsChildOf(root))
        throw InvalidOperationError(Format("Cannot attach \"{0}\" under itself", root.Name()));
    // The tree is placed before any hook runs, so Awake and OnEnable, run by PropagateActive,
    // already see the final parent and scene.
    Reparent(root, parent, parent ? nullptr : (scene ? scene : &CreationScene()), -1);
    ChildrenChanged(parent);
    PropagateActive(root);
}

std::shared_ptr<SceneObject> SceneGraph::MakeObject(std::string name, TransformKind kind) {
    auto object = std::make_shared<SceneObject>(SceneObject::PrivateTag{}, std::move(name));
    object->m_graph = this;
    std::shared_ptr<Transform> transform;
    if (kind == TransformKind::RectTransform)
        transform = std::make_shared<RectTransform>();
    else
        transform = std::make_shared<Transform>();
    // The transform is wired by hand, not through Attach: it takes no hooks, and being marked
    // awoken and started it never enters the start queue.
    transform->m_owner = object.get();
    transform->m_ownerRef = object;
    transform->m_seq = ++m_nextSeq;
    transform->m_hooks = 0;
    transform->m_awoken = transform->m_started = true;
    transform->EngineObject::SetName(object->Name());
    object->m_transform = transform.get();
    object->m_components.push_back(std::move(transform));
    // Starts inactive; CreateObject or PropagateActive turns it on once the object has a place.
    object->m_activeInHierarchy = false;
    return object;
}

void SceneGraph::Attach(SceneObject& object, const std::shared_ptr<Component>& c, uint32_t hooks) {
    c->m_owner = &object;
    c->m_ownerRef = SharedOf(object);
    // The sequence number grows with each attached component and sets its place in the dispatch
    // lists, so hooks run in the order of attachment, not of enabling.
    c->m_seq = ++m_nextSeq;
    c->m_hooks = hooks;
    c->EngineObject::SetName(object.Name());
    object.m_components.push_back(c);
    // Comes last, because on an active object it runs Awake and OnEnable before Attach returns,
    // and those need the owner and hook bits set.
    Refresh(*c);
}

void SceneGraph::Call(Component& c, uint32_t bit, void (Component::*hook)()) {
    // Components that did not declare the hook are skipped. Otherwise the exception is caught and
    // logged here, so m_busy is lowered again on both paths.
    if (!(c.m_hooks & bit)) return;
    ++m_busy;
    try {
        (c.*hook)();
    } catch (...) {
        Log::Error(DescribeCurrentException(), &c);
    }
    --m_busy;
}

// Brings one component's hooks in line with its object's activity and its own enabled flag.
void SceneGraph::Refresh(Component& c) {
    if (!c.IsAlive() || c.m_destroying) return;
    SceneObject& o = *c.m_owner;
    if (!o.m_activeInHierarchy) {
        // Only a component that was enabled hears OnDisable; one that never became active hears
        // nothing.
        if (c.m_enabledState) DisableNow(c);
        return;
    }
    if (!c.m_awoken) {
        // Set before the call, so a Refresh triggered from inside Awake does not run Awake again.
        c.m_awoken = true;
        Call(c, kHookAwake, &Component::Awake);
        // Awake may have deactivated or destroyed the object; that change did its own bookkeeping.
        if (!c.IsAlive() || c.m_destroying || !o.m_activeInHierarchy) return;
    }
    // Acts only on a difference between the wanted and the current state, so a repeated Refresh
    // fires no hook twice. Awake may have changed m_enabled, which is why it is read after it.
    if (c.m_enabled && !c.m_enabledState)
        EnableNow(c);
    else if (!c.m_enabled && c.m_enabledState)
        DisableNow(c);
}

void SceneGraph::EnableNow(Component& c) {
    // Recorded before OnEnable, so a hook that disables its own component finds it enabled and
    // gets a matching OnDisable.
    c.m_enabledState = true;
    if (!c.m_started && !(c.m_hooks & kFrameHooks)) c.m_started = true;  // nothing to start or dispatch
    // A component that has already started rejoins its lists at once. One that has not is queued
    // and joins only after Start, so no update reaches it earlier.
    if (c.m_started) {
        JoinLists(c);
    } else if (!c.m_startQueued) {
        c.m_startQueued = true;
        m_startQueue.push_back(SharedOf(c));
    }
    Call(c, kHookOnEnable, &Component::OnEnable);
}

void SceneGraph::DisableNow(Component& c) {
    c.m_enabledState = false;
    // Leaves the lists before the hook, so even a failing OnDisable gets no further updates. An
    // entry in the start queue stays there; RunStarts skips it while the component is disabled.
    LeaveLists(c);
    Call(c, kHookOnDisable, &Component::OnDisable);
}

void SceneGraph::JoinLists(Component& c) {
    for (int i = 0; i < 3; ++i)
        if (c.m_hooks & kListHooks[i]) m_lists[i].Add(c, i);
}

void SceneGraph::LeaveLists(Component& c) {
    for (int i = 0; i < 3; ++i)
        if (c.m_listState[i]) m_lists[i].Remove(c, i);
}

void SceneGraph::PropagateActive(SceneObject& o) {
    // A root is active only in a scene: a detached tree stays inactive.
    const bool active =
        o.m_activeSelf && (o.m_parent ? o.m_parent->m_activeInHierarchy : o.m_scene != nullptr);
    // With no change here, the children's state cannot change either, so the whole subtree is
    // skipped. For example, switching on an object under an inactive parent ends here.
    if (active == o.m_activeInHierarchy) return;
    o.m_activeInHierarchy = active;
    ++m_busy;
    // Holds the object through the walk, as a hook may destroy it.
    auto keep = SharedOf(o);
    {
        ScratchLease<std::shared_ptr<Component>> components;  // hooks may add or remove components
        (*components).assign(o.m_components.begin(), o.m_components.end());
        for (const auto& c : *components) {
            // The flag is read for each component because a hook can flip it midway. Routines stop
            // before Refresh calls OnDisable, so the hook finds none of the component's routines
            // running.
            if (!o.m_activeInHierarchy) m_routines.StopAll(*c);
            Refresh(*c);
        }
    }
    ScratchLease<std::shared_ptr<SceneObject>> children;
    (*children).assign(o.m_children.begin(), o.m_children.end());
    // Walks a copy, since hooks may move children. One that has left this parent is skipped,
    // because its new place decides its state.
    for (const auto& child : *children)
        if (child->m_parent == &o) PropagateActive(*child);
    --m_busy;
}

void SceneGraph::ParentChanged(SceneObject& object) {
    ++m_busy;
    ScratchLease<std::shared_ptr<SceneObject>> subtree;
    // The subtree is captured before the first hook, so one that rearranges it does not disturb
    // the walk. Inactive objects are told as well, unlike in ChildrenChanged.
    CollectSubtree(object, *subtree);
    for (const auto& o : *subtree) {
        ScratchLease<std::shared_ptr<Component>> components;
        (*components).assign(o->m_components.begin(), o->m_components.end());
        for (const auto& c : *components)
            if (c->IsAlive() && !c->m_destroying)
                Call(*c, kHookParentChanged, &Component::OnTransformParentChanged);
    }
    --m_busy;
}

void SceneGraph::ChildrenChanged(SceneObject* parent) {
    // A null parent is accepted, so callers can pass a root's parent without a check.
    if (!parent || !parent->IsAlive() || parent->m_destroying || !parent->m_activeInHierarchy) return;
    ++m_busy;
    // By index: a hook may add components.
    for (size_t i = 0; i < parent->m_components.size(); ++i) {
        Component& c = *parent->m_components[i];
        if (c.IsAlive() && !c.m_destroying)
            Call(c, kHookChildrenChanged, &Component::OnTransformChildrenChanged);
    }
    --m_busy;
}

void SceneGraph::RectDimensionsChanged(SceneObject& object, bool width, bool height) {
    // One count covers the whole recursion, so an object destroyed by a hook is kept until the
    // outermost dispatch is done.
    ++m_busy;
    DispatchDimensions(object, width, height);
    --m_busy;
}

void SceneGraph::DispatchDimensions(SceneObject& o, bool width, bool height) {
    // Inactive objects hear nothing, and neither do their children.
    if (!o.IsAlive() || o.m_destroying || !o.m_activeInHierarchy) return;
    // By index, allocating nothing: this runs for every size a layout sets.
    for (size_t i = 0; i < o.m_components.size(); ++i) {
        Component& c = *o.m_components[i];
        if (c.IsAlive() && !c.m_destroying)
            Call(c, kHookRectDimensions, &Component::OnRectTransformDimensionsChange);
    }
    for (size_t i = 0; i < o.m_children.size(); ++i) {
        SceneObject& child = *o.m_children[i];
        const RectTransform* rect = child.GetRectTransform();
        // A child without a RectTransform ends this branch, even if rects lie below it.
        if (!rect) continue;
        // Only a child whose anchors differ on an axis follows the parent's size there. Anchors
        // from (0, 0.5) to (1, 0.5) give a stretch of (1, 0): a change of width is passed on, a
        // change of height is not.
        const Vector2 stretch = rect->AnchorMax() - rect->AnchorMin();
        const bool w = width && stretch.x != 0;
        const bool h = height && stretch.y != 0;
        if (w || h) DispatchDimensions(child, w, h);
    }
}

void SceneGraph::Reparent(SceneObject& object, SceneObject* parent, Scene* rootScene, int index) {
    // Holds the object while it is in neither list; erasing it from the old one could otherwise
    // drop the last reference.
    auto self = SharedOf(object);
    // An object fresh from MakeObject is in no list yet, so there is nothing to remove it from.
    if (object.m_parent || object.m_scene || object.m_detached) {
        auto& from = object.Siblings();
        auto it = std::find(from.begin(), from.end(), self);
        if (it != from.end()) from.erase(it);
    }
    object.m_detached = false;
    object.m_parent = parent;
    // `rootScene` must not be null when there is no parent.
    auto& to = parent ? parent->m_children : rootScene->m_roots;
    // A negative or too large index appends. The index counts after the removal above: moving A to
    // 1 among A, B, C first leaves B, C and then gives B, A, C.
    if (index < 0 || index > static_cast<int>(to.size()))
        to.push_back(self);
    else
        to.insert(to.begin() + index, self);
    Scene* scene = parent ? parent->m_scene : rootScene;
    // Each object stores its scene, so a move to another scene has to rewrite the whole subtree; a
    // move within one skips that walk.
    if (object.m_scene != scene) SetSceneOfSubtree(object, scene);
}

void SceneGraph::SetSceneOfSubtree(SceneObject& object, Scene* scene) {
    object.m_scene = scene;
    for (const auto& child : object.m_children)
        SetSceneOfSubtree(*child, scene);
}

// ---- destruction ----

void SceneGraph::Destroy(SceneObject& object) {
    KAVO_ASSERT_MAIN_THREAD("SceneGraph::Destroy");
    // A second request for a queued object is ignored. Until ProcessDestroyQueue runs, the object
    // stays alive and keeps receiving its hooks.
    if (!object.IsAlive() || object.m_destroying || object.m_destroyQueued) return;
    object.m_destroyQueued = true;
    m_destroyQueue.push_back(SharedOf(object));
}

void SceneGraph::Destroy(Component& c) {
    KAVO_ASSERT_MAIN_THREAD("SceneGraph::Destroy");
    if (!c.IsAlive() || c.m_destroying || c.m_destroyQueued) return;
    // The object keeps a raw pointer to its transform, so the two can only go together.
    if (dynamic_cast<Transform*>(&c)) {
        Log::Error(Format("Cannot destroy the transform of \"{0}\": destroy the object instead", c.Name()),
                   &c);
        return;
    }
    c.m_destroyQueued = true;
    m_destroyQueue.push_back(SharedOf(c));
}

void SceneGraph::DestroyImmediate(SceneObject& object) {
    KAVO_ASSERT_MAIN_THREAD("SceneGraph::DestroyImmediate");
    DestroyObjectNow(object);
}

void SceneGraph::DestroyImmediate(Component& c) {
    KAVO_ASSERT_MAIN_THREAD("SceneGraph::DestroyImmediate");
    if (dynamic_cast<Transform*>(&c)) {
        Log::Error(Format("Cannot destroy the transform of \"{0}\": destroy the object instead", c.Name()),
                   &c);
        return;
    }
    DestroyComponentNow(c);
}

void SceneGraph::DestroyObjectNow(SceneObject& object) {
    if (!object.IsAlive() || object.m_destroying) return;
    std::vector<std::shared_ptr<SceneObject>> subtree;
    CollectSubtree(object, subtree);
    // The whole subtree is marked before the first hook runs. This stops hooks from destroying
    // part of it again, starting routines on it or creating objects under it.
    for (const auto& o : subtree) {
        o->m_destroying = true;
        for (const auto& c : o->m_components)
            c->m_destroying = true;
    }
    ++m_busy;
    // Every OnDisable in the subtree runs before the first OnDestroy, so during these hooks no
    // object in it is marked destroyed yet. The component lists are copied because hooks may
    // change them.
    for (const auto& o : subtree) {
        const auto components = o->m_components;
        for (const auto& c : components) {
            m_routines.StopAll(*c);
            if (c->m_enabledState) DisableNow(*c);
        }
    }
    for (const auto& o : subtree) {
        const auto components = o->m_components;
        for (const auto& c : components)
            Call(*c, kHookOnDestroy, &Component::OnDestroy);
    }
    // Objects stop being alive only here, after all hooks, so OnDestroy can still use its own
    // object and the others in the subtree.
    for (const auto& o : subtree) {
        for (const auto& c : o->m_components)
            FinishComponent(*c);
        o->MarkDestroyed();
        --m_liveObjects;
    }
    // Detach the subtree, and every dead object from the others, so that a held one keeps only itself.
    SceneObject& top = *subtree.front();
    // Read before the links are cleared below; the former parent is told once the child has left
    // its list.
    SceneObject* formerParent = top.m_parent;
    auto& siblings = top.Siblings();
    auto it = std::find(siblings.begin(), siblings.end(), subtree.front());
    if (it != siblings.end()) siblings.erase(it);
    for (const auto& o : subtree) {
        o->m_parent = nullptr;
        o->m_scene = nullptr;
        o->m_detached = false;
        o->m_children.clear();
    }
    ChildrenChanged(formerParent);
    // Lowered before Bury, so the objects go to the graveyard only if an outer call is still at
    // work; otherwise the last reference may go right here.
    --m_busy;
    for (auto& o : subtree)
        Bury(std::move(o));
}

void SceneGraph::DestroyComponentNow(Component& c) {
    if (!c.IsAlive() || c.m_destroying) return;
    // Keeps the component alive after it is erased from its object's list, until Bury decides when
    // to let go.
    auto keep = SharedOf(c);
    c.m_destroying = true;
    ++m_busy;
    m_routines.StopAll(c);
    if (c.m_enabledState) DisableNow(c);
    Call(c, kHookOnDestroy, &Component::OnDestroy);
    FinishComponent(c);
    if (SceneObject* o = c.Owner()) std::erase(o->m_components, keep);
    --m_busy;
    Bury(std::move(keep));
}

void SceneGraph::FinishComponent(Component& c) {
    m_routines.StopAll(c);
    // The dispatch lists hold raw pointers, so a component must leave them before it can be freed.
    LeaveLists(c);
    c.m_enabledState = false;
    c.MarkDestroyed();
}

void SceneGraph::Bury(std::shared_ptr<EngineObject> object) {
    // Game code may still be running on it (a hook that destroyed its own object); free it later.
    if (m_busy > 0) m_graveyard.push_back(std::move(object));
}

void SceneGraph::ProcessDestroyQueue() {
    for (int round = 0; round < kMaxRounds && !m_destroyQueue.empty(); ++round) {
        // Requests made by destroy hooks land in the emptied queue and are handled in the next
        // round. After 64 rounds the rest stays queued for a later call.
        auto batch = std::move(m_destroyQueue);
        m_destroyQueue.clear();
        for (const auto& e : batch) {
            if (auto* o = dynamic_cast<SceneObject*>(e.get())) {
                o->m_destroyQueued = false;
                // Does nothing if the object has already gone, as when a parent and its child were
                // both queued and the parent came first.
                DestroyObjectNow(*o);
            } else if (auto* c = dynamic_cast<Component*>(e.get())) {
                c->m_destroyQueued = false;
                DestroyComponentNow(*c);
            }
        }
    }
}

void SceneGraph::ReleaseDestroyed() {
    if (m_busy > 0) return;
    // Moved out first, so the objects are freed at the end of this scope and not while m_graveyard
    // itself is being cleared.
    auto dead = std::move(m_graveyard);
    m_graveyard.clear();
}

// ---- frame steps ----

void SceneGraph::RunStarts() {
    ++m_busy;
    for (int round = 0; round < kMaxRounds && !m_startQueue.empty(); ++round) {
        // Components enabled by a Start hook enter the emptied queue and start in the next round
        // of this same call, up to the round limit.
        auto batch = std::move(m_startQueue);
        m_startQueue.clear();
        for (const auto& c : batch) {
            c->m_startQueued = false;
            // A component disabled since it was queued is dropped without being marked started, so
            // enabling it later queues it again.
            if (!c->IsAlive() || c->m_destroying || !c->m_enabledState || c->m_started) continue;
            c->m_started = true;
            Call(*c, kHookStart, &Component::Start);
            // Checked again because Start may have disabled or destroyed the component. If it
            // switched itself off and on, EnableNow has already joined the lists and Add ignores
            // the repeat.
            if (c->IsAlive() && !c->m_destroying && c->m_enabledState) JoinLists(*c);
        }
    }
    --m_busy;
}

void SceneGraph::DispatchFixedUpdate() {
    // Merging just before the walk brings in components enabled since the last one. Those enabled
    // during the walk wait for the next fixed update.
    m_lists[0].Merge(0);
    ++m_busy;
    Walk(m_lists[0], [](Component* c) { c->FixedUpdate(); });
    --m_busy;
}

void SceneGraph::DispatchUpdate() {
    // A component whose Start ran before this call gets its first Update here; one that joins
    // during the walk waits for the next call.
    m_lists[1].Merge(1);
    ++m_busy;
    Walk(m_lists[1], [](Component* c) { c->Update(); });
    --m_busy;
}

void SceneGraph::DispatchLateUpdate() {
    // This list merges on its own, so a component that joined during the Update walk can still get
    // LateUpdate if this runs next.
    m_lists[2].Merge(2);
    ++m_busy;
    Walk(m_lists[2], [](Component* c) { c->LateUpdate(); });
    --m_busy;
}

void SceneGraph::ResumeRoutines() {
    // Keeps objects destroyed by a routine's step in the graveyard until the scan has returned.
    ++m_busy;
    m_routines.ResumeUpdate();
    --m_busy;
}

void SceneGraph::ResumeEndOfFrameRoutines() {
    ++m_busy;
    m_routines.ResumeEndOfFrame();
    --m_busy;
}

// ---- scenes ----

void SceneGraph::RegisterScene(std::string name, SceneBuilder builder) {
    KAVO_ASSERT_MAIN_THREAD("SceneGraph::RegisterScene");
    // Registering a name again replaces its builder.
    m_builders[std::move(name)] = std::move(builder);
}

bool SceneGraph::HasScene(std::string_view name) const {
    return m_builders.count(std::string(name)) != 0;
}

bool SceneGraph::LoadScene(std::string_view name, LoadSceneMode mode) {
    if (!HasScene(name)) {
        Log::Error(Format("Scene \"{0}\" cannot be loaded: no scene of that name is registered", name));
        return false;
    }
    // Only queued: true means the name was known, not that the scene is loaded. The request waits
    // for ProcessSceneLoads.
    m_loadRequests.push_back({std::string(name), mode});
    return true;
}

std::vector<Scene*> SceneGraph::LoadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : m_scenes)
        if (s->m_loaded && !s->m_keepAcrossLoads) out.push_back(s.get());
    return out;
}

Subscription SceneGraph::SubscribeSceneLoaded(SceneLoadedCallback callback) {
    return m_sceneLoaded.Subscribe(std::move(callback));
}

void SceneGraph::ProcessSceneLoads() {
    KAVO_ASSERT_MAIN_THREAD("SceneGraph::ProcessSceneLoads");
    if (m_loadRequests.empty()) return;
    // A load requested by a builder, hook or callback goes into the emptied list and waits for the
    // next call.
    auto requests = std::move(m_loadRequests);
    m_loadRequests.clear();
    ++m_busy;
    for (const auto& request : requests) {
        auto found = m_builders.find(request.name);
        if (found == m_builders.end()) continue;
        const SceneBuilder builder = found->second;  // a builder may register scenes
        if (request.mode == LoadSceneMode::Single) {
            // By index, because destroy hooks may add scenes to the vector. The new scene is made
            // only after this loop, so it is not swept away with the old ones.
            for (size_t i = 0; i < m_scenes.size(); ++i) {
                Scene& scene = *m_scenes[i];
                if (!scene.m_loaded || scene.m_keepAcrossLoads) continue;
                // Destroy hooks may create objects in the scene going away; they go too.
                for (int round = 0; round < kMaxRounds && !scene.m_roots.empty(); ++round) {
                    const auto roots = scene.m_roots;
                    for (const auto& root : roots)
                        DestroyObjectNow(*root);
                }
                // The scene stays in m_scenes, only marked unloaded, so pointers to it remain
                // valid while lookups pass over it.
                scene.m_loaded = false;
            }
        }
        Scene* scene = NewScene(request.name);
        if (request.mode == LoadSceneMode::Single) m_active = scene;
        Scene* outer = m_building;
        m_building = scene;
        // A builder that throws is logged and the load still completes: the scene keeps what was
        // built so far, and subscribers are told as usual.
        try {
            builder(*scene);
        } catch (...) {
            Log::Error(DescribeCurrentException());
        }
        // Restored on failure too, so later objects do not land in this scene by mistake.
        m_building = outer;
        m_sceneLoaded.InvokeSafe(*scene, request.mode);
    }
    --m_busy;
}

// ---- lookups ----

Handle<SceneObject> SceneGraph::FindObject(std::string_view nameOrPath) const {
    // A name without a slash is searched through the trees; anything with a slash is followed as a
    // path from a root.
    if (nameOrPath.empty()) return nullptr;
    const size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        Handle<SceneObject> found;
        // Depth-first, parent before children, and the first match wins. The lambda receives
        // itself as `self` in order to recurse. An inactive object ends its branch, since
        // everything below it is inactive too.
        auto search = [&](auto& self, const std::shared_ptr<SceneObject>& o) -> bool {
            if (!o->m_activeInHierarchy) return false;
            if (o->Name() == nameOrPath) {
                found = Handle<SceneObject>(o);
                return true;
            }
            for (const auto& child : o->m_children)
                if (self(self, child)) return true;
            return false;
        };
        for (const auto& scene : m_scenes) {
            if (!scene->m_loaded) continue;
            for (const auto& root : scene->m_roots)
                if (search(search, root)) return found;
        }
        return nullptr;
    }
    std::string_view path = nameOrPath;
    if (path.front() == '/') path.remove_prefix(1);
    // For "/A/B/C" the leading slash is dropped, `cut` is 1, the root name is "A" and "B/C" is
    // looked up below it. For "/A" there is no further slash, so the root itself is the match.
    const size_t cut = path.find('/');
    const std::string_view rootName = path.substr(0, cut);
    for (const auto& scene : m_scenes) {
        if (!scene->m_loaded) continue;
        for (const auto& root : scene->m_roots) {
            if (root->Name() != rootName) continue;
            auto found =
                cut == std::string_view::npos ? Handle<SceneObject>(root) : root->Find(path.substr(cut + 1));
            // Several roots may share a name: if the path is missing or inactive under one, the
            // next is tried.
            if (found && found->m_activeInHierarchy) return found;
        }
    }
    return nullptr;
}

Rect SceneGraph::RootParentRect(const RectTransform& rect) const {
    return m_rootRect ? m_rootRect(rect) : Rect{};
}

// ---- teardown ----

void SceneGraph::Shutdown() {
    if (m_shuttingDown) return;
    // Hooks run below may call Shutdown again; the flag turns that into a no-op.
    m_shuttingDown = true;
    m_loadRequests.clear();
    for (int round = 0; round < kMaxRounds; ++round) {
        bool any = false;
        for (size_t i = 0; i < m_scenes.size(); ++i) {
            // Covers every scene, including the one kept across loads. The roots are copied
            // because DestroyObjectNow erases from the list.
            const auto roots = m_scenes[i]->m_roots;
            for (const auto& root : roots) {
                any = true;
                DestroyObjectNow(*root);
            }
        }
        // Detached trees belong to no scene, so they need a pass of their own.
        const auto detached = m_detached;
        for (const auto& root : detached) {
            any = true;
            DestroyObjectNow(*root);
        }
        // Hooks may create objects while others are destroyed, so the rounds repeat until one
        // finds nothing, or the limit is reached.
        if (!any) break;
    }
    // Queues, routines and lists are emptied only after the objects have gone, since the hooks
    // above may still add to them.
    m_destroyQueue.clear();
    m_startQueue.clear();
    m_routines.Clear();
    for (auto& list : m_lists)
        list.Clear();
    for (auto& scene : m_scenes)
        scene->m_roots.clear();  // only what hooks kept creating past the last round
    m_detached.clear();
    m_graveyard.clear();
    m_sceneLoaded.Clear();
    m_builders.clear();
    // Cleared again so that a later call, such as the one from the destructor, sweeps up anything
    // made since.
    m_shuttingDown = false;
}

// ---- free functions ----

namespace {
// The graph of a live object or of a live component's object; null otherwise.
SceneGraph* GraphOfLive(const EngineObject* o) {
    // Null and destroyed objects give null, which lets the free functions below ignore them
    // quietly.
    if (!o || !o->IsAlive()) return nullptr;
    if (auto* object = dynamic_cast<const SceneObject*>(o)) return SceneGraph::GraphOf(*object);
    // A component never attached goes through the current world, as it always has.
    auto* owner = static_cast<const Component*>(o)->GetSceneObject();
    return owner ? SceneGraph::GraphOf(*owner) : &CurrentScenes();
}
}  // namespace

void Destroy(SceneObject* object) {
    // Goes to the graph that owns the object, which need not be the current world's.
    if (auto* graph = GraphOfLive(object)) graph->Destroy(*object);
}
void Destroy(Component* component) {
    if (auto* graph = GraphOfLive(component)) graph->Destroy(*component);
}
void DestroyImmediate(SceneObject* object) {
    if (auto* graph = GraphOfLive(object)) graph->DestroyImmediate(*object);
}
void DestroyImmediate(Component* component) {
    if (auto* graph = GraphOfLive(component)) graph->DestroyImmediate(*component);
}

}  // namespace kavo::platform
