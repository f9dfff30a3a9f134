// Routines: the engine's per-component coroutines.
//
// Units: WaitForSeconds (scaled game time) and WaitForSecondsRealtime (real time) hold float seconds, as
// the engine's waits do; kavo::Delay (platform/async/awaitables.h) counts milliseconds instead.
//
//   Routine Fade() {
//       while (alpha > 0) { alpha -= CurrentClock().DeltaTime(); co_await WaitForNextFrame{}; }
//       co_await WaitForSeconds{0.5f};
//       co_await Other();              // a nested routine runs as part of this one
//   }
//   RoutineHandle h = StartRoutine(component, Fade());
//
// A routine is owned by a component: its first step runs inside StartRoutine; later steps resume in the
// Update phase, after the Update hooks (end-of-frame waits at the end of the frame). It is stopped (its
// frames destroyed, never resumed) by StopRoutine / StopAllRoutines, when the component's object or an
// ancestor is deactivated, and when the component or its object is destroyed. As in the engine, disabling the
// component alone (Behaviour::SetEnabled(false)) does not stop it. An exception escaping a routine ends it
// and is logged.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace kavo::platform {

class Component;
class RoutineRunner;

// Awaitables of a routine. They are plain values: one wait object can be kept and awaited again.
struct WaitForNextFrame {};  // also `co_yield nullptr`
struct WaitForSeconds {      // scaled game time
    float seconds = 0;
};
struct WaitForSecondsRealtime {  // real time, unaffected by the time scale
    float seconds = 0;
};
struct WaitForCondition {  // checked at once, then once per frame in the Update phase
    std::function<bool()> predicate;
};
struct WaitForEndOfFrame {};

namespace detail {
enum class RoutineWait { None, NextFrame, ScaledTime, Realtime, Until, EndOfFrame };
struct RoutineRecord;
// Records what the innermost routine of `record` waits for (defined by the runner).
void SuspendRoutine(RoutineRecord& record, std::coroutine_handle<> current, RoutineWait wait, double seconds,
                    std::function<bool()> predicate);
}  // namespace detail

class [[nodiscard]] Routine {
  public:
    class promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    explicit operator bool() const { return static_cast<bool>(m_handle); }
    // Destroys the frame (and every nested frame it owns).
    void Reset() {
        if (m_handle) std::exchange(m_handle, {}).destroy();
    }

  private:
    friend class RoutineRunner;
    explicit Routine(Handle handle) : m_handle(handle) {}
    Handle m_handle;
};

class Routine::promise_type {
  public:
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle self) noexcept;
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { m_error = std::current_exception(); }

    struct WaitAwaiter {
        WaitAwaiter(promise_type* p, detail::RoutineWait w, double s = 0, std::function<bool()> pred = {})
            : promise(p), wait(w), seconds(s), predicate(std::move(pred)) {}
        promise_type* promise;
        detail::RoutineWait wait;
        double seconds;
        std::function<bool()> predicate;
        bool await_ready() {
            // A condition already true does not wait; one that throws ends the routine like any exception.
            return wait == detail::RoutineWait::Until && (!predicate || predicate());
        }
        void await_suspend(Handle self) {
            detail::SuspendRoutine(*promise->m_record, self, wait, seconds, std::move(predicate));
        }
        void await_resume() noexcept {}
    };
    WaitAwaiter await_transform(WaitForNextFrame) { return {this, detail::RoutineWait::NextFrame}; }
    WaitAwaiter yield_value(std::nullptr_t) { return {this, detail::RoutineWait::NextFrame}; }
    WaitAwaiter await_transform(WaitForSeconds w) {
        return {this, detail::RoutineWait::ScaledTime, w.seconds};
    }
    WaitAwaiter await_transform(WaitForSecondsRealtime w) {
        return {this, detail::RoutineWait::Realtime, w.seconds};
    }
    WaitAwaiter await_transform(WaitForCondition w) {
        return {this, detail::RoutineWait::Until, 0, std::move(w.predicate)};
    }
    WaitAwaiter await_transform(WaitForEndOfFrame) { return {this, detail::RoutineWait::EndOfFrame}; }

    // A nested routine: it starts at once as part of this one, and this one goes on when it ends (its
    // exception, if any, is rethrown here).
    struct NestedAwaiter {
        Routine child;
        bool await_ready() const noexcept { return !child; }
        std::coroutine_handle<> await_suspend(Handle self) noexcept {
            auto& p = child.m_handle.promise();
            p.m_parent = self;
            p.m_record = self.promise().m_record;
            return child.m_handle;
        }
        void await_resume() {
            if (child && child.m_handle.promise().m_error)
                std::rethrow_exception(child.m_handle.promise().m_error);
        }
    };
    NestedAwaiter await_transform(Routine&& nested) { return {std::move(nested)}; }

  private:
    friend class Routine;
    friend class RoutineRunner;
    detail::RoutineRecord* m_record = nullptr;
    Handle m_parent;
    std::exception_ptr m_error;
};

// Names one started routine; stays safe to use after the routine ended.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    bool IsValid() const { return m_id != 0; }
    uint64_t Id() const { return m_id; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

  private:
    friend class RoutineRunner;
    explicit RoutineHandle(uint64_t id) : m_id(id) {}
    uint64_t m_id = 0;
};

// Starts `routine` on `owner` in the current world and runs its first step. Refused with an error log (an
// invalid handle back) while the owner is being destroyed or its object is not active in the hierarchy; a
// destroyed owner raises NullReferenceError, as every call on it does.
RoutineHandle StartRoutine(Component& owner, Routine routine);
// Stops one routine; a routine that already ended, or an invalid handle, is ignored. A routine that stops
// itself from inside its own step ends when that step returns.
void StopRoutine(const RoutineHandle& handle);
void StopAllRoutines(Component& owner);
bool IsRoutineRunning(const RoutineHandle& handle);

}  // namespace kavo::platform
