// Cooperative cancellation: a source cancels, tokens observe. Tokens share the source's state and stay
// valid after the source is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace kavo {

namespace detail {
class CancellationState;
}

// Undoes one Register call; harmless when the callback already ran or was removed.
class CancellationRegistration {
  public:
    CancellationRegistration() = default;
    void Dispose();

  private:
    friend class CancellationToken;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, uint64_t id)
        : m_state(std::move(state)), m_id(id) {}
    std::weak_ptr<detail::CancellationState> m_state;
    uint64_t m_id = 0;
};

class CancellationToken {
  public:
    // The token that is never cancelled.
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const;
    bool CanBeCanceled() const { return m_state != nullptr; }
    // Throws OperationCanceledError once cancellation was requested.
    void ThrowIfCancellationRequested() const;
    // Runs `callback` when cancellation is requested (at once when it already was). Callbacks run inside
    // Cancel(), in registration order; one that throws is logged and the others still run.
    CancellationRegistration Register(std::function<void()> callback) const;

    friend bool operator==(const CancellationToken& a, const CancellationToken& b) {
        return a.m_state == b.m_state;
    }

  private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state)
        : m_state(std::move(state)) {}
    std::shared_ptr<detail::CancellationState> m_state;
};

// Copies share one source.
class CancellationTokenSource {
  public:
    CancellationTokenSource();
    // A source that is cancelled when any of `tokens` is (or already was).
    static CancellationTokenSource CreateLinkedTokenSource(std::initializer_list<CancellationToken> tokens);
    static CancellationTokenSource CreateLinkedTokenSource(const std::vector<CancellationToken>& tokens);

    CancellationToken Token() const { return CancellationToken(m_state); }
    bool IsCancellationRequested() const;
    // Requests cancellation once; later calls, and calls after Dispose, do nothing.
    void Cancel();
    // Unlinks from the parent tokens and drops the registered callbacks; tokens keep their current state.
    void Dispose();

  private:
    std::shared_ptr<detail::CancellationState> m_state;
};

}  // namespace kavo
