// A task completed by code: fake loaders, gated handlers, bridges from callbacks to awaits.
#pragma once

#include <exception>
#include <utility>

#include "platform/async/task.h"

namespace kavo {

// Copies share one task. Completing it resumes its awaiters inline, inside the Set call. When the last copy
// is destroyed with the task still unset, the task is abandoned (its awaiters are dropped, never resumed).
template <class T>
class TaskCompletionSource {
  public:
    TaskCompletionSource() : m_state(new detail::StandaloneState<T>()) { m_state->AddProducer(); }
    TaskCompletionSource(const TaskCompletionSource& other) noexcept : m_state(other.m_state) {
        m_state->AddRef();
        m_state->AddProducer();
    }
    TaskCompletionSource& operator=(const TaskCompletionSource& other) noexcept {
        TaskCompletionSource copy(other);
        std::swap(m_state, copy.m_state);
        return *this;
    }
    ~TaskCompletionSource() {
        m_state->DropProducer();
        m_state->Release();
    }

    Task<T> GetTask() const noexcept {
        m_state->AddRef();
        return detail::TaskAccess::Adopt<T>(m_state);
    }
    bool IsCompleted() const noexcept { return m_state->IsDone(); }

    template <class... U>
    bool TrySetResult(U&&... value) {
        return m_state->TrySetValue(std::forward<U>(value)...);
    }
    template <class... U>
    void SetResult(U&&... value) {
        if (!TrySetResult(std::forward<U>(value)...)) ThrowAlreadyCompleted();
    }
    bool TrySetException(std::exception_ptr error) { return m_state->TrySetError(std::move(error)); }
    void SetException(std::exception_ptr error) {
        if (!TrySetException(std::move(error))) ThrowAlreadyCompleted();
    }
    bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(OperationCanceledError())); }
    void SetCanceled() {
        if (!TrySetCanceled()) ThrowAlreadyCompleted();
    }

  private:
    [[noreturn]] static void ThrowAlreadyCompleted() {
        throw InvalidOperationError(
            "An attempt was made to transition a task to a final state when it had "
            "already completed.");
    }

    detail::StandaloneState<T>* m_state;
};

}  // namespace kavo
