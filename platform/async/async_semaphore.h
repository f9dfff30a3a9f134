// An asynchronous counting semaphore for coroutines on the main thread.
//
// - WaitAsync takes a free slot synchronously (the task is already complete when it returns).
// - Otherwise the caller queues; waiters are served first come, first served.
// - Release hands the slot straight to the oldest waiter and posts its resumption to the frame loop's
//   Update phase: the waiter never runs inside Release (which is often called from a guard's destructor).
// - A waiter that times out (real time, checked once per frame) completes with false; one whose token is
//   cancelled ends with OperationCanceledError; both leave the queue.
// - World teardown drops the waiters without resuming them; a slot already handed to a dropped waiter
//   returns to the semaphore.
//
// Units: a timeout is milliseconds of real time (a std::chrono duration, or an int named so), the unit its
// callers count in; -1 waits without limit.
#pragma once

#include <chrono>
#include <climits>
#include <memory>

#include "platform/async/cancellation.h"
#include "platform/async/task.h"

namespace kavo {

class AsyncSemaphore {
  public:
    static constexpr std::chrono::milliseconds kInfinite{-1};

    explicit AsyncSemaphore(int initialCount = 1, int maxCount = INT_MAX);
    ~AsyncSemaphore();
    AsyncSemaphore(const AsyncSemaphore&) = delete;
    AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

    // Completes with true once a slot is taken.
    Task<bool> WaitAsync(CancellationToken token = {});
    // Completes with true once a slot is taken, false when `timeout` passes first (0: only try; kInfinite:
    // no limit; other negative values throw ArgumentError).
    Task<bool> WaitAsync(std::chrono::milliseconds timeout, CancellationToken token = {});
    Task<bool> WaitAsync(int millisecondsTimeout, CancellationToken token = {}) {
        return WaitAsync(std::chrono::milliseconds(millisecondsTimeout), std::move(token));
    }

    // Returns `count` slots; each goes to the oldest waiter if there is one. Returns the free count before
    // the call. Going past the maximum throws InvalidOperationError and changes nothing.
    int Release(int count = 1);

    int CurrentCount() const;
    int WaitingCount() const;

    class Core;

  private:
    std::shared_ptr<Core> m_core;
};

}  // namespace kavo
