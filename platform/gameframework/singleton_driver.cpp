/*
 * Keeps the singletons in one list sorted by update order and runs their hooks, while a component
 * on a hidden scene object supplies the frame tick and runs the routines. Initialize must come
 * first: creating a singleton or starting a routine throws without it, whereas lookups, stops and
 * Update find nothing to do. Teardown starts from the host or from the component's own OnDestroy,
 * and both lead to DestroyAll.
 */
#include "platform/gameframework/singleton_driver.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/type_registry.h"
#include "platform/engine/log.h"
#include "platform/runtime/host.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"

namespace kavo::platform::gameframework {

namespace {

class DriverBehaviour;

struct Entry {
    std::type_index type;
    int priority;
    std::uint64_t seq;                           // creation order
    std::shared_ptr<IDrivenSingleton> instance;  // shared: an update in progress keeps a removed one alive
};

struct State {
    bool initialized = false;
    std::vector<Entry> entries;  // update order: higher priority first, then creation order
    Handle<SceneObject> object;
    Handle<DriverBehaviour> component;
    bool destroying = false;
    std::uint64_t nextSeq = 1;
    // The update walk's snapshot, kept for its capacity; a nested walk makes its own.
    std::vector<std::pair<std::type_index, std::shared_ptr<IDrivenSingleton>>> snapshot;
    bool walking = false;
};

State& S() {
    static auto* state = new State();  // leaky: singletons may be reached while statics are torn down
    return *state;
}

// Runs f and turns an exception of any type into a log entry, so the caller's loop or clean-up
// carries on.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        Log::Error(DescribeCurrentException());
    }
}

void DestroyAll();

// The hidden kept component: the frame's update of the singletons, and the owner of the routines.
class DriverBehaviour final : public Behaviour {
  public:
    void Update() override { SingletonDriver::Update(); }
    // The world is going away (or the object was destroyed): the driver goes with it.
    void OnDestroy() override {
        // Compares even a destroyed component, since the handle may no longer resolve normally at
        // this point. A component that is not the current one must not take down a later driver.
        if (S().component.GetEvenIfDestroyed() == this) DestroyAll();
    }
};

void DestroyAll() {
    State& s = S();
    if (s.destroying) return;
    s.destroying = true;
    // Cleared before the hooks run, so a destroy hook that tries to create a singleton or start a
    // routine gets InvalidOperationError.
    s.initialized = false;
    if (auto* component = s.component.Get()) component->StopAllRoutines();
    // Reverse creation order: later singletons may use earlier ones while they go.
    std::vector<Entry> entries = std::move(s.entries);
    // From here Find returns null, so a destroy hook reaches another singleton only through a
    // pointer it already holds. The local vector keeps the instances alive until the last hook has
    // run.
    s.entries.clear();
    // The list was in update order, so creation order has to be restored: A, B and C created with
    // priorities 0, 10 and 5 update as B, C, A but are destroyed as C, B, A.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        Guarded([&] { it->instance->OnDestroy(); });
    // Both handles are cleared before the object is destroyed, so the component's OnDestroy no
    // longer matches and starts no second teardown, whether it runs now or later.
    auto object = std::exchange(s.object, nullptr);
    s.component = nullptr;
    platform::Destroy(object);
    s.destroying = false;
}

}  // namespace

void SingletonDriver::Initialize() {
    State& s = S();
    if (s.initialized) return;
    auto object = World::Current().Scenes().CreateObject("[SingletonDriver]");
    object->SetHideFlags(HideFlags::HideAndDontSave);
    object->DontDestroyOnLoad();
    s.component = object->AddComponent<DriverBehaviour>();
    s.object = object;
    // Set last: if making the object or the component throws, the driver stays uninitialized and a
    // later call tries again.
    s.initialized = true;
}

bool SingletonDriver::IsInitialized() {
    return S().initialized;
}

namespace {
const HostRegistration kSingletonDriver({"singleton driver", {"event bus"}, nullptr, &DestroyAll});
}  // namespace

RoutineHandle SingletonDriver::StartCoroutine(Routine routine) {
    auto* component = S().component.Get();
    if (!S().initialized || !component)
        throw InvalidOperationError(
            "The singleton driver is not initialized: call SingletonDriver::Initialize");
    return component->StartRoutine(std::move(routine));
}

void SingletonDriver::StopCoroutine(const RoutineHandle& handle) {
    if (auto* component = S().component.Get()) component->StopRoutine(handle);
}

void SingletonDriver::StopAllCoroutines() {
    if (auto* component = S().component.Get()) component->StopAllRoutines();
}

bool SingletonDriver::IsCoroutineRunning(const RoutineHandle& handle) {
    return platform::IsRoutineRunning(handle);
}

void SingletonDriver::Update() {
    // A snapshot: singletons created during the walk update from the next frame on; removed ones are
    // skipped once removed.
    State& s = S();
    decltype(s.snapshot) nested;
    // An Update called from inside a hook needs its own vector, because appending to the shared
    // one could invalidate the outer loop's iterators.
    auto& snapshot = s.walking ? nested : s.snapshot;
    const bool outer = !s.walking;
    s.walking = true;
    snapshot.reserve(s.entries.size());
    for (const Entry& e : s.entries)
        snapshot.emplace_back(e.type, e.instance);
    for (auto& [type, instance] : snapshot) {
        // Comparing instances, not just types, also skips a singleton that was destroyed and
        // created again during the walk.
        if (Find(type) != instance.get()) continue;
        Guarded([&] { instance->OnUpdate(); });
    }
    snapshot.clear();
    if (outer) s.walking = false;
}

IDrivenSingleton* SingletonDriver::Find(std::type_index type) {
    for (const Entry& e : S().entries) {
        if (e.type == type) return e.instance.get();
    }
    return nullptr;
}

void SingletonDriver::Add(std::type_index type, int priority, std::unique_ptr<IDrivenSingleton> instance) {
    auto& entries = S().entries;
    // Finds the first entry of lower priority, so equals keep creation order: adding 5 to 10, 5, 0
    // puts it between the 5 and the 0.
    auto at =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.priority < priority; });
    IDrivenSingleton* raw = instance.get();
    entries.insert(
        at, Entry{type, priority, S().nextSeq++, std::shared_ptr<IDrivenSingleton>(std::move(instance))});
    // The entry is already in the list, so the hook can look up its own singleton. If the hook
    // throws, the singleton stays registered.
    Guarded([&] { raw->OnCreate(); });
}

bool SingletonDriver::Remove(std::type_index type) {
    auto& entries = S().entries;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.type == type; });
    if (it == entries.end()) return false;
    // Taken out of the list before the hook runs, so the class already counts as absent during
    // OnDestroy, while this reference keeps the instance alive.
    std::shared_ptr<IDrivenSingleton> instance = std::move(it->instance);
    entries.erase(it);
    Guarded([&] { instance->OnDestroy(); });
    return true;
}

void SingletonDriver::RequireInitialized(const std::type_info& type) {
    if (!S().initialized) {
        throw InvalidOperationError("The singleton driver is not initialized: cannot create " +
                                    kavo::detail::RuntimeType(type).Name());
    }
}

void SingletonDriver::WarnDuplicate(const std::type_info& type) {
    Log::Warning("The singleton " + kavo::detail::RuntimeType(type).Name() + " already exists");
}

void SingletonDriver::ThrowMissing(const std::type_info& type) {
    throw InvalidOperationError("The singleton " + kavo::detail::RuntimeType(type).Name() + " has not been created");
}

}  // namespace kavo::platform::gameframework
