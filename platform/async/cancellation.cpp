/*
 * Holds the shared state behind cancellation sources, tokens and registrations. A token adds
 * callbacks to the state; Cancel marks it, takes the whole list and runs it, while Dispose drops
 * the list unrun. A linked source is a callback registered on each parent token, which its state
 * unregisters once it is cancelled or disposed. A mutex guards the fields, and callbacks run after
 * it is released, so they may call back into the same state.
 */
#include "platform/async/cancellation.h"

#include <mutex>
#include <utility>

#include "platform/core/errors.h"
#include "platform/engine/log.h"

namespace kavo {

namespace detail {

class CancellationState {
  public:
    bool IsCanceled() const {
        std::lock_guard lock(m_mutex);
        return m_canceled;
    }

    // Returns 0 when the callback must run at once.
    uint64_t Add(std::function<void()>& callback) {
        // Ids start at 1, which leaves 0 free to mean "not stored". The caller tells the two zero
        // cases apart by the callback: still set after a cancel, emptied after a dispose.
        std::lock_guard lock(m_mutex);
        if (m_canceled) return 0;
        if (m_disposed) {
            callback = nullptr;  // never runs
            return 0;
        }
        m_callbacks.push_back({++m_nextId, std::move(callback)});
        return m_nextId;
    }

    void Remove(uint64_t id) {
        // Declared before the lock, so it is destroyed after the unlock; a captured object's
        // destructor may then use this state without deadlocking.
        std::function<void()> dropped;  // destroyed outside the lock
        std::lock_guard lock(m_mutex);
        for (auto it = m_callbacks.begin(); it != m_callbacks.end(); ++it) {
            if (it->id == id) {
                dropped = std::move(it->fn);
                m_callbacks.erase(it);
                return;
            }
        }
    }

    void Cancel() {
        std::vector<Entry> callbacks;
        {
            std::lock_guard lock(m_mutex);
            if (m_canceled || m_disposed) return;
            m_canceled = true;
            // Once swapped out, the entries are beyond Remove: disposing a registration from an
            // earlier callback no longer stops a later one.
            callbacks.swap(m_callbacks);
        }
        for (auto& entry : callbacks)
            Invoke(entry.fn);
        UnlinkParents();
    }

    void Dispose() {
        std::vector<Entry> dropped;
        {
            std::lock_guard lock(m_mutex);
            // m_canceled is left alone, so a source disposed before any cancel reports false from
            // then on.
            m_disposed = true;
            dropped.swap(m_callbacks);
        }
        UnlinkParents();
    }

    void LinkParent(CancellationRegistration registration) {
        std::lock_guard lock(m_mutex);
        m_parents.push_back(std::move(registration));
    }

    static void Invoke(const std::function<void()>& fn) {
        try {
            fn();
        } catch (...) {
            platform::Log::Error(DescribeCurrentException());
        }
    }

  private:
    struct Entry {
        uint64_t id;
        std::function<void()> fn;
    };

    // Takes the registrations out first, because disposing one locks the parent's mutex, and this
    // state's mutex should not be held meanwhile.
    void UnlinkParents() {
        std::vector<CancellationRegistration> parents;
        {
            std::lock_guard lock(m_mutex);
            parents.swap(m_parents);
        }
        for (auto& parent : parents)
            parent.Dispose();
    }

    mutable std::mutex m_mutex;
    bool m_canceled = false;
    bool m_disposed = false;
    uint64_t m_nextId = 0;
    std::vector<Entry> m_callbacks;
    std::vector<CancellationRegistration> m_parents;
};

}  // namespace detail

void CancellationRegistration::Dispose() {
    // The weak reference lets the state die before its registrations; resetting it makes a second
    // Dispose do nothing.
    if (auto state = m_state.lock()) state->Remove(m_id);
    m_state.reset();
}

bool CancellationToken::IsCancellationRequested() const {
    return m_state && m_state->IsCanceled();
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) throw OperationCanceledError();
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!m_state || !callback) return {};
    uint64_t id = m_state->Add(callback);
    if (id == 0) {
        // Still set means already cancelled, so it runs here, on the caller's stack and outside
        // the lock.
        if (callback) detail::CancellationState::Invoke(callback);
        return {};
    }
    return CancellationRegistration(m_state, id);
}

CancellationTokenSource::CancellationTokenSource() : m_state(std::make_shared<detail::CancellationState>()) {}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(
    std::initializer_list<CancellationToken> tokens) {
    return CreateLinkedTokenSource(std::vector<CancellationToken>(tokens));
}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(
    const std::vector<CancellationToken>& tokens) {
    CancellationTokenSource linked;
    // A weak reference, so that a long-lived parent's callback list does not keep the linked state
    // alive.
    std::weak_ptr<detail::CancellationState> weak = linked.m_state;
    for (const auto& token : tokens) {
        // With a cancelled first token, Register cancels the linked state inside the call, and the
        // loop stops here before the second token.
        if (linked.m_state->IsCanceled()) break;
        auto registration = token.Register([weak] {
            if (auto state = weak.lock()) state->Cancel();
        });
        linked.m_state->LinkParent(std::move(registration));
    }
    return linked;
}

bool CancellationTokenSource::IsCancellationRequested() const {
    return m_state->IsCanceled();
}

void CancellationTokenSource::Cancel() {
    m_state->Cancel();
}

void CancellationTokenSource::Dispose() {
    m_state->Dispose();
}

}  // namespace kavo
