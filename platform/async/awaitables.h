// Frame-loop awaitables: resume a coroutine from the current world's frame loop at a chosen phase.
//
//   co_await kavo::NextFrame();                                  // next frame's Update
//   co_await kavo::Yield(kavo::Phase::LateUpdate);               // next run of LateUpdate (maybe this frame)
//   co_await kavo::Delay(33);                                    // 33 ms of scaled time, polled at Update
//   co_await kavo::Delay(std::chrono::seconds(5), kavo::DelayType::UnscaledDeltaTime);
//   co_await kavo::WaitUntil([&] { return ready; });             // checked now, then once per frame
//
// Each awaiter lives in the suspended coroutine's frame and posts itself to the loop, so waiting costs no
// allocation. A cancelled token is noticed at the next poll (never inside Cancel()) and ends the await
// with OperationCanceledError; a token already cancelled ends it at once. World teardown drops the waiting
// coroutines without resuming them (see task.h). `AsTask()` turns an awaitable into a Task<void> to store
// or combine.
//
// Units: the platform's durations are seconds (double) on a clock the name or the arguments choose
// (platform/engine/clock.h). Delay keeps the unit its callers count in: an integer is whole milliseconds, a
// std::chrono duration carries its own unit, and a bare float or double does not compile. Its clock is the
// DelayType (scaled, unscaled, real). The routine waits (platform/scene/routine.h) take float seconds.
#pragma once

#include <chrono>
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>

#include "platform/async/cancellation.h"
#include "platform/async/task.h"
#include "platform/runtime/player_loop.h"

namespace kavo {

namespace platform {
class Clock;
}

// The clock a delay counts on.
enum class DelayType {
    DeltaTime,          // scaled game time: stands still at time scale 0
    UnscaledDeltaTime,  // unscaled frame time
    Realtime,           // real time since start-up (moves with Clock::AdvanceRealtime too)
};

namespace detail {

// Shared part of the awaiters: the suspended coroutine and where it waits.
class LoopAwaiter : public platform::LoopWork {
  public:
    LoopAwaiter(Phase phase, CancellationToken token) noexcept : m_phase(phase), m_token(std::move(token)) {}
    LoopAwaiter(const LoopAwaiter&) = delete;
    LoopAwaiter& operator=(const LoopAwaiter&) = delete;
    LoopAwaiter(LoopAwaiter&& other) noexcept : m_phase(other.m_phase), m_token(std::move(other.m_token)) {}

    void await_resume() const {
        if (m_error) std::rethrow_exception(m_error);
    }
    void Drop() noexcept final {
        if (m_abandon) m_abandon(m_handle);
    }

  protected:
    template <class P>
    void Suspend(std::coroutine_handle<P> handle) {
        m_handle = handle;
        m_abandon = AbandonFnFor<P>();
        Attach();
    }
    // Binds to the current world's loop and clock.
    void Attach();
    void Repost();
    // Checks the token at a poll.
    bool Canceled() const { return m_token.IsCancellationRequested(); }
    // Resumes the coroutine; must be the last thing the caller does with this object.
    void Finish() { m_handle.resume(); }
    // A cancellation seen at a poll: record it and resume.
    bool FinishIfCanceled();
    // Before suspending: a token already cancelled ends the await at once.
    bool FailIfCanceled();

    Phase m_phase;
    CancellationToken m_token;
    std::exception_ptr m_error;
    platform::PlayerLoop* m_loop = nullptr;
    platform::Clock* m_clock = nullptr;

  private:
    std::coroutine_handle<> m_handle;
    AbandonFn m_abandon = nullptr;
};

// An awaiter that ends at once on a token already cancelled and otherwise starts its own wait.
class StartedLoopAwaiter : public LoopAwaiter {
  public:
    using LoopAwaiter::LoopAwaiter;
    bool await_ready() { return FailIfCanceled(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) {
        Suspend(handle);
        Start();
    }

  protected:
    // Records when the wait began and posts the first poll.
    virtual void Start() = 0;
};

}  // namespace detail

// Resumes at the next run of `phase`, which may still be in this frame.
class YieldAwaitable : public detail::LoopAwaiter {
  public:
    explicit YieldAwaitable(Phase phase) noexcept : LoopAwaiter(phase, {}) {}
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) {
        Suspend(handle);
        Repost();
    }
    void Run() override { Finish(); }
    Task<void> AsTask() &&;
};

// Resumes at `phase` of a frame later than the current one.
class NextFrameAwaitable : public detail::StartedLoopAwaiter {
  public:
    NextFrameAwaitable(Phase phase, CancellationToken token) noexcept
        : StartedLoopAwaiter(phase, std::move(token)) {}
    void Run() override;
    Task<void> AsTask() &&;

  private:
    void Start() override;
    int m_frame = 0;
};

class DelayAwaitable : public detail::StartedLoopAwaiter {
  public:
    DelayAwaitable(double seconds, DelayType type, Phase phase, CancellationToken token) noexcept
        : StartedLoopAwaiter(phase, std::move(token)), m_seconds(seconds), m_type(type) {}
    void Run() override;
    Task<void> AsTask() &&;

  private:
    void Start() override;
    double Now() const;
    double m_seconds;
    DelayType m_type;
    double m_due = 0;
};

class WaitUntilAwaitable : public detail::LoopAwaiter {
  public:
    WaitUntilAwaitable(std::function<bool()> predicate, Phase phase, CancellationToken token)
        : LoopAwaiter(phase, std::move(token)), m_predicate(std::move(predicate)) {}
    // Checks the token, then the predicate, before suspending.
    bool await_ready();
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) {
        Suspend(handle);
        Repost();
    }
    void Run() override;
    Task<void> AsTask() &&;

  private:
    std::function<bool()> m_predicate;
};

inline YieldAwaitable Yield(Phase phase = Phase::Update) {
    return YieldAwaitable(phase);
}

inline NextFrameAwaitable NextFrame(Phase phase = Phase::Update, CancellationToken token = {}) {
    return NextFrameAwaitable(phase, std::move(token));
}

// Completes once `duration` has passed on the chosen clock, checked once per frame at `phase`; the frame
// that starts the delay does not count. A duration of zero or less waits for the next check.
template <class Rep, class Period>
DelayAwaitable Delay(std::chrono::duration<Rep, Period> duration, DelayType type = DelayType::DeltaTime,
                     Phase phase = Phase::Update, CancellationToken token = {}) {
    return DelayAwaitable(std::chrono::duration<double>(duration).count(), type, phase, std::move(token));
}
template <class Rep, class Period>
DelayAwaitable Delay(std::chrono::duration<Rep, Period> duration, CancellationToken token) {
    return Delay(duration, DelayType::DeltaTime, Phase::Update, std::move(token));
}
// Whole milliseconds, as most call sites count.
template <std::integral Int>
DelayAwaitable Delay(Int milliseconds, DelayType type = DelayType::DeltaTime, Phase phase = Phase::Update,
                     CancellationToken token = {}) {
    return Delay(std::chrono::milliseconds(milliseconds), type, phase, std::move(token));
}
template <std::integral Int>
DelayAwaitable Delay(Int milliseconds, CancellationToken token) {
    return Delay(std::chrono::milliseconds(milliseconds), DelayType::DeltaTime, Phase::Update,
                 std::move(token));
}
// Fractional seconds must say so: Delay(std::chrono::duration<double>(0.5)).
template <std::floating_point F>
DelayAwaitable Delay(F, ...) = delete;

inline WaitUntilAwaitable WaitUntil(std::function<bool()> predicate, Phase phase = Phase::Update,
                                    CancellationToken token = {}) {
    return WaitUntilAwaitable(std::move(predicate), phase, std::move(token));
}

}  // namespace kavo
