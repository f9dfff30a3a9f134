/*
 * Runs the waits that a coroutine makes on the frame loop. Suspending binds the awaiter to the
 * current world and posts it; each later Run checks the token where there is one, tests its own
 * condition, and either posts itself again or resumes the coroutine. A failure is stored in
 * m_error before resuming, so that await_resume throws it inside the waiting coroutine.
 */
#include "platform/async/awaitables.h"

#include "platform/runtime/world.h"

namespace kavo {

namespace detail {

namespace {
// Takes the awaitable by value, so it lives in this coroutine's frame and outlasts the temporary
// that AsTask was called on.
template <class A>
Task<void> AwaitOnce(A awaitable) {
    co_await awaitable;
}
}  // namespace

void LoopAwaiter::Attach() {
    auto& world = platform::World::Current();
    m_loop = &world.Loop();
    m_clock = &world.GetClock();
}

void LoopAwaiter::Repost() {
    m_loop->Post(m_phase, *this);
}

// On true the coroutine has already been resumed and may have destroyed this awaiter, so callers
// return without touching a member.
bool LoopAwaiter::FinishIfCanceled() {
    if (!Canceled()) return false;
    m_error = std::make_exception_ptr(OperationCanceledError());
    Finish();
    return true;
}

bool LoopAwaiter::FailIfCanceled() {
    if (!Canceled()) return false;
    m_error = std::make_exception_ptr(OperationCanceledError());
    return true;
}

}  // namespace detail

Task<void> YieldAwaitable::AsTask() && {
    return detail::AwaitOnce(std::move(*this));
}

void NextFrameAwaitable::Start() {
    m_frame = m_clock->FrameCount();
    Repost();
}

void NextFrameAwaitable::Run() {
    if (FinishIfCanceled()) return;
    if (m_clock->FrameCount() == m_frame) {
        Repost();  // still the frame that asked
        return;
    }
    Finish();
}

Task<void> NextFrameAwaitable::AsTask() && {
    return detail::AwaitOnce(std::move(*this));
}

double DelayAwaitable::Now() const {
    switch (m_type) {
        case DelayType::DeltaTime:
            // Scaled time follows the phase: a delay polled in FixedUpdate counts on the fixed
            // clock.
            return m_phase == Phase::FixedUpdate ? m_clock->FixedTime() : m_clock->Time();
        case DelayType::UnscaledDeltaTime:
            return m_clock->UnscaledTime();
        case DelayType::Realtime:
            return m_clock->RealtimeSinceStartup();
    }
    return m_clock->Time();
}

void DelayAwaitable::Start() {
    // The clocks already include the current frame, so only later frames count.
    m_due = Now() + m_seconds;
    Repost();
}

void DelayAwaitable::Run() {
    if (FinishIfCanceled()) return;
    // The tolerance absorbs the rounding of summed frame times (six frames of 1/60 s make 100 ms).
    if (Now() + 1e-9 < m_due) {
        Repost();
        return;
    }
    Finish();
}

Task<void> DelayAwaitable::AsTask() && {
    return detail::AwaitOnce(std::move(*this));
}

bool WaitUntilAwaitable::await_ready() {
    if (FailIfCanceled()) return true;
    try {
        return m_predicate();
    } catch (...) {
        // Returning true skips the suspension, and await_resume then throws this error at once.
        m_error = std::current_exception();
        return true;
    }
}

void WaitUntilAwaitable::Run() {
    if (FinishIfCanceled()) return;
    bool done;
    try {
        done = m_predicate();
    } catch (...) {
        m_error = std::current_exception();
        // A throwing predicate ends the wait, so the error reaches the coroutine and not the frame
        // loop.
        done = true;
    }
    if (done) {
        Finish();
    } else {
        Repost();
    }
}

Task<void> WaitUntilAwaitable::AsTask() && {
    return detail::AwaitOnce(std::move(*this));
}

}  // namespace kavo
