// The game framework's singleton driver: singletons by class with a priority, their per-frame update and
// destroy hooks, and resumable routines run on their behalf.
//
// Initialize() creates a hidden object "[SingletonDriver]" kept across scene loads; its component updates
// the singletons every frame (Update hooks phase: higher priority first, equal priorities in creation
// order) and owns the routines. The routines are the scene graph's (platform/scene/routine.h): the first
// step runs inside StartCoroutine; later steps resume in the Update phase; a stopped routine's frames are
// destroyed and it is never resumed (a routine that stops itself ends when its current step returns).
// Waits inside a routine:
//   co_await platform::WaitForSeconds{1.f};            // scaled time
//   co_await platform::WaitForSecondsRealtime{0.5f};   // real time
//   co_await platform::WaitForNextFrame{};             // next frame
//   co_await WaitForOperation(op);                     // until op->IsDone() (any asset-system operation)
// An exception escaping a hook or a routine is logged; the others go on. When the world is torn down the
// driver is destroyed with it (as at the host's shutdown). Main thread only.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "platform/scene/routine.h"

namespace kavo::platform::gameframework {

// A singleton's hooks.
class IDrivenSingleton {
  public:
    virtual ~IDrivenSingleton() = default;
    // Right after creation, before CreateSingleton returns.
    virtual void OnCreate() {}
    // Once a frame while the singleton lives.
    virtual void OnUpdate() {}
    // When the singleton or the driver is destroyed.
    virtual void OnDestroy() {}
};

template <class T>
concept DrivenSingleton = std::derived_from<T, IDrivenSingleton>;

// A routine wait until `operation` reports done (anything with IsDone(); a null one does not wait).
template <class Operation>
platform::WaitForCondition WaitForOperation(std::shared_ptr<Operation> operation) {
    return platform::WaitForCondition{
        [operation = std::move(operation)] { return !operation || operation->IsDone(); }};
}

class SingletonDriver {
  public:
    SingletonDriver() = delete;

    // Idempotent.
    static void Initialize();
    // The host's shutdown (and the world's teardown) destroys every singleton (destroy hooks in reverse
    // creation order), stops every routine and removes the driver's object.
    static bool IsInitialized();

    // Creates the singleton of class T from `args`, runs its create hook and returns it. A second creation
    // of the same class logs a warning and returns the existing instance (the arguments are not used).
    // Throws InvalidOperationError before Initialize.
    template <DrivenSingleton T, class... Args>
    static T& CreateSingleton(int priority = 0, Args&&... args) {
        if (IDrivenSingleton* existing = Find(typeid(T))) {
            WarnDuplicate(typeid(T));
            return static_cast<T&>(*existing);
        }
        RequireInitialized(typeid(T));
        auto instance = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *instance;
        Add(typeid(T), priority, std::move(instance));
        return ref;
    }

    // The singleton of class T, or null.
    template <DrivenSingleton T>
    static T* GetSingleton() {
        return static_cast<T*>(Find(typeid(T)));
    }
    // The singleton of class T; throws InvalidOperationError when there is none.
    template <DrivenSingleton T>
    static T& Instance() {
        IDrivenSingleton* found = Find(typeid(T));
        if (!found) ThrowMissing(typeid(T));
        return static_cast<T&>(*found);
    }
    template <DrivenSingleton T>
    static bool Contains() {
        return Find(typeid(T)) != nullptr;
    }
    // Runs its destroy hook and removes it; false when there is none.
    template <DrivenSingleton T>
    static bool DestroySingleton() {
        return Remove(typeid(T));
    }

    // Routines. StartCoroutine throws InvalidOperationError before Initialize.
    static RoutineHandle StartCoroutine(Routine routine);
    static void StopCoroutine(const RoutineHandle& handle);
    static void StopAllCoroutines();
    static bool IsCoroutineRunning(const RoutineHandle& handle);

    // Runs the update hooks once (the driver's component calls it every frame).
    static void Update();

  private:
    static IDrivenSingleton* Find(std::type_index type);
    static void Add(std::type_index type, int priority, std::unique_ptr<IDrivenSingleton> instance);
    static bool Remove(std::type_index type);
    static void RequireInitialized(const std::type_info& type);
    static void WarnDuplicate(const std::type_info& type);
    [[noreturn]] static void ThrowMissing(const std::type_info& type);
};

}  // namespace kavo::platform::gameframework
