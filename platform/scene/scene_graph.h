// The scene graph of one world: scenes and their objects, the component lifecycle, the per-frame dispatch,
// deferred destruction, scene loads and routines. The world drives it once per frame (see World::Step).
//
// Destruction order: Destroy(x) is carried out at the end of the frame (DestroyImmediate at once). For an
// object, the whole subtree is taken top-down (the object, then its children in sibling order, depth first):
// first OnDisable on every component still enabled, then OnDestroy on every component, then everything is
// marked destroyed and detached. Objects and components stay alive while their hooks run; afterwards
// IsAlive() is false, handles read absent and every other call raises NullReferenceError (see
// engine_object.h). Destroying again, or from inside a destroy hook, is a no-op for what is already going.
//
// Thread affinity: main thread only, as everything reached through it (objects, components, routines);
// debug builds assert it where the graph is entered (platform/core/main_thread.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/scene/component.h"
#include "platform/scene/load_scene_mode.h"
#include "platform/scene/routine_runner.h"
#include "platform/scene/scene_math.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform {

class Clock;
class RectTransform;

class Scene {
  public:
    const std::string& Name() const { return m_name; }
    // Unique within the world, never 0.
    int Id() const { return m_id; }
    // False once a single load replaced it.
    bool IsLoaded() const { return m_loaded; }
    // The scene of objects kept across loads.
    bool IsKeepAcrossLoads() const { return m_keepAcrossLoads; }
    int RootCount() const { return static_cast<int>(m_roots.size()); }
    // Root objects in order, inactive ones included.
    ObjectList<SceneObject> RootObjects() const { return ObjectList<SceneObject>(m_roots); }

  private:
    friend class SceneGraph;
    friend class SceneObject;
    std::string m_name;
    int m_id = 0;
    bool m_loaded = true;
    bool m_keepAcrossLoads = false;
    std::vector<std::shared_ptr<SceneObject>> m_roots;
};

// Fills a scene being loaded (objects created while it runs go into that scene). Documents come later.
using SceneBuilder = std::function<void(Scene& scene)>;
using SceneLoadedCallback = Delegate<void(Scene& scene, LoadSceneMode mode)>;
// The parent rect of a rect transform at the root or under a plain transform.
using RootRectProvider = std::function<Rect(const RectTransform& rect)>;

namespace detail {
// A flat list of components in creation order, for one per-frame hook. Additions wait until the next merge,
// removals clear their slot; the dispatch loop therefore walks a stable array and never allocates.
class DispatchList {
  public:
    void Add(Component& c, int list);
    void Remove(Component& c, int list);
    void Merge(int list);  // drops cleared slots and merges waiting additions; not during a walk
    size_t Size() const { return m_items.size(); }
    Component* At(size_t i) const { return m_items[i].component; }
    size_t LiveCount() const { return m_items.size() - m_cleared + m_waiting.size(); }
    void Clear();

  private:
    struct Entry {
        uint64_t seq;
        Component* component;
    };
    std::vector<Entry> m_items;
    std::vector<Entry> m_waiting;
    size_t m_cleared = 0;
};
}  // namespace detail

class SceneGraph {
  public:
    // Routines run on `clock`, which must outlive the graph.
    explicit SceneGraph(Clock& clock);
    ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    // ---- objects ----
    // A new object under `parent` (a root of the active scene, or of the scene being built, when null).
    Handle<SceneObject> CreateObject(std::string name = "New Game Object",
                                     TransformKind kind = TransformKind::Transform,
                                     SceneObject* parent = nullptr);
    // Deferred to the end of the frame (to the end of the next frame when called between frames).
    void Destroy(SceneObject& object);
    void Destroy(Component& component);  // a transform cannot be destroyed alone (error log)
    void DestroyImmediate(SceneObject& object);
    void DestroyImmediate(Component& component);
    // Objects alive in every scene and in detached trees (a test's leak check).
    size_t LiveObjectCount() const { return m_liveObjects; }

    // ---- detached trees (templates, and documents or clones while they are built) ----
    // A new root that belongs to no scene: it and everything below it are never active in the hierarchy, so
    // no hook runs there until the tree is attached. The graph owns the root until it is attached or
    // destroyed; Shutdown destroys it with the scenes. Scene lookups do not see detached trees.
    Handle<SceneObject> CreateDetachedObject(std::string name = "New Game Object",
                                             TransformKind kind = TransformKind::Transform);
    // Moves a detached root under `parent`, or to the roots of `scene` (default: the scene being built, else
    // the active one), as the last child, keeping its local pose; then raises the hooks of a new tree:
    // Awake / OnEnable top-down where active, no parent-changed hooks. Throws InvalidOperationError when
    // `root` is not a live detached root, or `parent` is destroyed, of another world or inside `root`.
    void AttachDetached(SceneObject& root, SceneObject* parent = nullptr, Scene* scene = nullptr);
    // Detached roots in creation order.
    ObjectList<SceneObject> DetachedRoots() const { return ObjectList<SceneObject>(m_detached); }

    // ---- scenes ----
    // Registers (or replaces) the builder of the scene `name`.
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // Queues a load, carried out at the start of the next frame. Single: destroys every object not kept
    // across loads, unloads the other scenes and makes the new one active. Unknown name: error log, false.
    bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    Scene& ActiveScene() const { return *m_active; }
    Scene& KeepAcrossLoadsScene() const { return *m_keepScene; }
    // Loaded scenes in load order, without the keep-across-loads scene.
    std::vector<Scene*> LoadedScenes() const;
    // Raised after a scene was built (its objects awake), before their Start, while the returned
    // subscription lives. A callback that throws is logged and the rest still run.
    [[nodiscard]] Subscription SubscribeSceneLoaded(SceneLoadedCallback callback);

    // ---- lookups ----
    // The first component of type T on an object of a loaded scene (the keep scene included), roots in scene
    // order, depth first.
    template <class T>
    Handle<T> FindObjectOfType(bool includeInactive = false) const;
    // An active object by name, or by path "root/child/..." from a root.
    Handle<SceneObject> FindObject(std::string_view nameOrPath) const;
    // The graph that owns `object` (null for one made outside a graph).
    static SceneGraph* GraphOf(const SceneObject& object) { return object.m_graph; }

    // ---- rect transforms ----
    void SetRootRectProvider(RootRectProvider provider) { m_rootRect = std::move(provider); }
    Rect RootParentRect(const RectTransform& rect) const;
    // Raises OnRectTransformDimensionsChange on `object` and on the descendants stretched along a changed
    // axis (what the rect transforms call when their size changes).
    void RectDimensionsChanged(SceneObject& object, bool width, bool height);

    // ---- routines ----
    RoutineRunner& Routines() { return m_routines; }

    // ---- frame steps, in World::Step order ----
    void ProcessSceneLoads();
    void RunStarts();
    void DispatchFixedUpdate();
    void DispatchUpdate();
    void ResumeRoutines();
    void DispatchLateUpdate();
    void ProcessDestroyQueue();
    void ResumeEndOfFrameRoutines();
    // Frees what was destroyed while hooks were on the stack.
    void ReleaseDestroyed();
    // Destroys every object (hooks run), frees every routine, forgets the scenes.
    void Shutdown();

    // Per-frame list sizes (tests).
    size_t UpdateListSize() const { return m_lists[1].LiveCount(); }

  private:
    friend class SceneObject;
    friend class Component;
    friend class Behaviour;

    struct LoadRequest {
        std::string name;
        LoadSceneMode mode;
    };

    Scene* NewScene(std::string name);
    std::shared_ptr<SceneObject> MakeObject(std::string name, TransformKind kind);
    Scene& CreationScene() const { return m_building ? *m_building : *m_active; }

    // Lifecycle.
    void Attach(SceneObject& object, const std::shared_ptr<Component>& component, uint32_t hooks);
    void Refresh(Component& c);
    void EnableNow(Component& c);
    void DisableNow(Component& c);
    void JoinLists(Component& c);
    void LeaveLists(Component& c);
    void PropagateActive(SceneObject& object);
    void Call(Component& c, uint32_t bit, void (Component::*hook)());
    void ParentChanged(SceneObject& object);
    void ChildrenChanged(SceneObject* parent);
    void DispatchDimensions(SceneObject& object, bool width, bool height);

    // Hierarchy.
    void Reparent(SceneObject& object, SceneObject* parent, Scene* rootScene, int index);
    static void SetSceneOfSubtree(SceneObject& object, Scene* scene);

    // Destruction.
    void DestroyObjectNow(SceneObject& object);
    void DestroyComponentNow(Component& component);
    void FinishComponent(Component& c);
    void Bury(std::shared_ptr<EngineObject> object);

    RoutineRunner m_routines;
    std::vector<std::unique_ptr<Scene>> m_scenes;          // every scene of this world, unloaded ones too
    std::vector<std::shared_ptr<SceneObject>> m_detached;  // roots of detached trees
    Scene* m_active = nullptr;
    Scene* m_keepScene = nullptr;
    Scene* m_building = nullptr;
    int m_nextSceneId = 0;
    std::unordered_map<std::string, SceneBuilder> m_builders;
    std::vector<LoadRequest> m_loadRequests;
    MulticastDelegate<void(Scene&, LoadSceneMode)> m_sceneLoaded;

    uint64_t m_nextSeq = 0;
    detail::DispatchList m_lists[3];  // FixedUpdate, Update, LateUpdate
    std::vector<std::shared_ptr<Component>> m_startQueue;
    std::vector<std::shared_ptr<EngineObject>> m_destroyQueue;
    std::vector<std::shared_ptr<EngineObject>> m_graveyard;  // destroyed while a hook may still be running
    int m_busy = 0;                                          // > 0 while the engine is inside game code
    size_t m_liveObjects = 0;
    RootRectProvider m_rootRect;
    bool m_shuttingDown = false;
};

// The current world's scene graph. The world lives above this layer (platform/runtime), so it installs the
// lookup; calling before any is installed throws InvalidOperationError.
SceneGraph& CurrentScenes();
using CurrentScenesProvider = SceneGraph& (*)();
void SetCurrentScenesProvider(CurrentScenesProvider provider);

// Destruction of objects and components, by the graph that owns them; null and destroyed objects are
// ignored.
void Destroy(SceneObject* object);
void Destroy(Component* component);
void DestroyImmediate(SceneObject* object);
void DestroyImmediate(Component* component);
template <class T>
void Destroy(const Handle<T>& object) {
    Destroy(object.Get());
}
template <class T>
void DestroyImmediate(const Handle<T>& object) {
    DestroyImmediate(object.Get());
}

// ---- templates ----

template <class T>
Handle<T> SceneGraph::FindObjectOfType(bool includeInactive) const {
    for (const auto& scene : m_scenes) {
        if (!scene->m_loaded) continue;
        for (const auto& root : scene->m_roots)
            if (auto* t = SceneObject::FindInChildren<T>(*root, includeInactive)) return Handle<T>(t);
    }
    return nullptr;
}

}  // namespace kavo::platform
