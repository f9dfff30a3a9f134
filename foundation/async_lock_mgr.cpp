/*
 * Grants one holder at a time per key and counts holders and waiters together. Wait finds or makes
 * the key's record, adds a reference, then awaits its semaphore; the guard's Dispose releases the
 * slot and drops that reference. The last reference removes the key from both maps and pools the
 * record.
 */
#include "foundation/async_lock_mgr.h"

#include <utility>

#include "platform/core/errors.h"

namespace kavo {

// ---- AsyncLockComponent ----

AsyncLockComponent::AsyncLockComponent() = default;

void AsyncLockComponent::Reset(int64_t key, int millisecondsTimeout) {
    m_Key = key;
    m_MillisecondsTimeout = millisecondsTimeout;
}

Task<bool> AsyncLockComponent::WaitAsync() {
    return m_Semaphore.WaitAsync(m_MillisecondsTimeout);
}

void AsyncLockComponent::Recycle() {
    m_Key = 0;
    m_MillisecondsTimeout = -1;
    m_Owner.reset();
}

// The slot goes back first, so a record that reaches the pool has its slot free.
void AsyncLockComponent::Dispose() {
    m_Semaphore.Release();
    AsyncLockMgr::ReleaseReference(*this);
}

// ---- AsyncLockGuard ----

AsyncLockGuard::AsyncLockGuard(AsyncLockGuard&& other) noexcept : m_record(std::move(other.m_record)) {}

AsyncLockGuard& AsyncLockGuard::operator=(AsyncLockGuard&& other) noexcept {
    if (this != &other) {
        // Gives back the slot this guard already holds before taking over the other.
        Dispose();
        m_record = std::move(other.m_record);
    }
    return *this;
}

void AsyncLockGuard::Dispose() noexcept {
    // Moving the record out empties the guard, which makes a second call harmless.
    if (auto record = std::move(m_record)) record->Dispose();
}

// ---- AsyncLockMgr ----

Task<AsyncLockGuard> AsyncLockMgr::Wait(int64_t key, int millisecondsTimeout) {
    if (millisecondsTimeout < -1) throw ArgumentError("millisecondsTimeout must be -1 or more");
    std::shared_ptr<AsyncLockComponent> record;
    if (auto it = m_SemaphoreSlims.find(key); it != m_SemaphoreSlims.end()) {
        record = it->second;  // keeps the time limit it was made with
    } else {
        record = RefPool::Get<AsyncLockComponent>();
        record->Reset(key, millisecondsTimeout);
        record->m_Owner = std::static_pointer_cast<AsyncLockMgr>(weak_from_this().lock());
        m_SemaphoreSlims.emplace(key, record);
        m_SemaphoreSlimsRefCount[key] = 0;
    }
    ++m_SemaphoreSlimsRefCount[key];  // before waiting: a waiter keeps the record alive

    // `this` is not touched after the wait: the manager may be gone by then.
    const bool taken = co_await record->WaitAsync();
    if (!taken) {
        // Only the reference is dropped: the slot was never taken, so it must not be released.
        ReleaseReference(*record);
        co_return AsyncLockGuard();
    }
    co_return AsyncLockGuard(std::move(record));
}

int AsyncLockMgr::GetRefCount(int64_t key) const {
    auto it = m_SemaphoreSlimsRefCount.find(key);
    return it == m_SemaphoreSlimsRefCount.end() ? 0 : it->second;
}

bool AsyncLockMgr::Release(int64_t key) {
    auto it = m_SemaphoreSlimsRefCount.find(key);
    if (it == m_SemaphoreSlimsRefCount.end()) return false;
    // With a holder and one waiter the count is 2; the holder's release leaves 1, and the record
    // stays for the waiter.
    if (--it->second > 0) return false;
    m_SemaphoreSlimsRefCount.erase(it);
    m_SemaphoreSlims.erase(key);
    return true;
}

// Release drops the map's pointer to the record, so the caller must hold its own, as Wait and the
// guard do.
void AsyncLockMgr::ReleaseReference(AsyncLockComponent& record) {
    auto owner = record.m_Owner.lock();
    if (owner && owner->Release(record.m_Key)) RefPool::Put(record.SharedAs<AsyncLockComponent>());
}

}  // namespace kavo
