// Keyed asynchronous locks: one slot per 64-bit key, so that interleaved operations on the main thread do
// not create the same panel or view twice, nor load into the same component twice at once.
//
//   AsyncLockGuard lock = co_await AsyncLockMgr::Inst()->Wait(LockKey(panelName));
//   ... the work; the guard gives the slot back when disposed or destroyed (an exception included).
//
// A free slot is taken at once (the task is already complete); otherwise the caller queues, and waiters
// are let in one at a time in the order they came, each resuming from the frame loop (never inside the
// previous holder's Dispose). A record per key exists only while somebody holds or awaits the key; records
// are pooled through RefPool. Main thread only.
//
// Units: timeouts are milliseconds of real time, as their names say (-1: no limit).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "foundation/mgr_singleton.h"
#include "foundation/ref_pool.h"
#include "platform/async/async_semaphore.h"
#include "platform/async/task.h"
#include "platform/core/ref_object.h"

namespace kavo {

class AsyncLockMgr;
class AsyncLockGuard;

// The lock record of one key: a one-slot semaphore, kept for the record's whole life, pool turns included.
class AsyncLockComponent final : public RefObject, public IRefPool {
  public:
    AsyncLockComponent();

    // Serves `key`, with that time limit for its waits (-1: none).
    void Reset(int64_t key, int millisecondsTimeout);
    // True once the slot is taken, false when the time limit passed first.
    Task<bool> WaitAsync();
    // The pool's reset: key 0, no time limit, no owner.
    void Recycle() override;

    int64_t Key() const { return m_Key; }
    int MillisecondsTimeout() const { return m_MillisecondsTimeout; }
    // Free slots (0 or 1) and queued waiters.
    int CurrentCount() const { return m_Semaphore.CurrentCount(); }
    int WaitingCount() const { return m_Semaphore.WaitingCount(); }

  private:
    friend class AsyncLockMgr;
    friend class AsyncLockGuard;

    // Gives the slot back and drops the holder's reference of the key; the last one pools the record.
    // Only a guard calls it, once.
    void Dispose();

    AsyncSemaphore m_Semaphore{1, 1};
    int64_t m_Key = 0;
    int m_MillisecondsTimeout = -1;
    // The manager that made the record; once it is gone, disposal only gives the slot back.
    std::weak_ptr<AsyncLockMgr> m_Owner;
};

// What a successful Wait hands its caller: the held slot, given back once by Dispose() or the destructor.
// Empty (IsHeld() false) after a timed-out wait and after disposal.
class [[nodiscard]] AsyncLockGuard {
  public:
    AsyncLockGuard() = default;
    AsyncLockGuard(AsyncLockGuard&& other) noexcept;
    AsyncLockGuard& operator=(AsyncLockGuard&& other) noexcept;
    AsyncLockGuard(const AsyncLockGuard&) = delete;
    AsyncLockGuard& operator=(const AsyncLockGuard&) = delete;
    ~AsyncLockGuard() { Dispose(); }

    // Gives the slot back; later calls do nothing.
    void Dispose() noexcept;
    bool IsHeld() const { return m_record != nullptr; }
    explicit operator bool() const { return IsHeld(); }
    // The key's record while held (shared by every holder and waiter of the key), else null.
    const std::shared_ptr<AsyncLockComponent>& Record() const { return m_record; }

  private:
    friend class AsyncLockMgr;
    explicit AsyncLockGuard(std::shared_ptr<AsyncLockComponent> record) : m_record(std::move(record)) {}

    std::shared_ptr<AsyncLockComponent> m_record;
};

class AsyncLockMgr final : public MgrSingleton<AsyncLockMgr> {
  public:
    // Waits for the key's slot. The first caller of a key sets the time limit its record keeps until the
    // key is free again (-1: none; below -1: ArgumentError). A wait that times out completes with an empty
    // guard and leaves the key as if it never came.
    Task<AsyncLockGuard> Wait(int64_t key, int millisecondsTimeout = -1);

    // Callers holding or awaiting the key (0 when it has no record).
    int GetRefCount(int64_t key) const;
    // Keys with a record.
    int Count() const { return static_cast<int>(m_SemaphoreSlims.size()); }

  private:
    friend class AsyncLockComponent;

    // Drops one reference of the key; true when that was the last one and the key left both maps.
    bool Release(int64_t key);
    // Drops a reference of `record`'s key through its owner and pools the record when it was the last.
    static void ReleaseReference(AsyncLockComponent& record);

    std::unordered_map<int64_t, std::shared_ptr<AsyncLockComponent>> m_SemaphoreSlims;
    std::unordered_map<int64_t, int> m_SemaphoreSlimsRefCount;
};

}  // namespace kavo
