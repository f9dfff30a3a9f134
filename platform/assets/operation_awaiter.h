// Awaiting asset-system operations and handles from a kavo::Task coroutine.
//
//   auto version = co_await package->RequestPackageVersionAsync();   // the operation, once done
//   auto raw = co_await package->LoadRawFileAsync("Assets/DllBytes/HotUpdate.dll");
//   co_await WaitForCompletion(handle, Phase::LateUpdate);
//
// Anything with IsDone() can be awaited through its shared_ptr: operations (AsyncOperationBase) and handles.
// A finished operation continues inline; otherwise the coroutine is resumed from the current world's frame
// loop at the first run of the chosen phase (Update by default) that finds the operation done. The awaiter
// polls rather than registering a completion callback, so a coroutine dropped by a world teardown leaves
// nothing behind in the operation. Failure is not an error of the await: the caller reads Status().
#pragma once

#include <concepts>
#include <coroutine>
#include <memory>

#include "platform/async/awaitables.h"
#include "platform/core/errors.h"

namespace kavo::platform::assets {

template <class Op>
concept AwaitableOperation = requires(const Op& op) {
    { op.IsDone() } -> std::convertible_to<bool>;
};

template <AwaitableOperation Op>
class OperationAwaiter : public kavo::detail::LoopAwaiter {
  public:
    OperationAwaiter(std::shared_ptr<Op> operation, Phase phase)
        : LoopAwaiter(phase, {}), m_operation(std::move(operation)) {}
    OperationAwaiter(OperationAwaiter&&) noexcept = default;

    bool await_ready() const {
        if (!m_operation) throw NullReferenceError("Cannot await a null operation");
        return m_operation->IsDone();
    }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) {
        Suspend(handle);
        Repost();
    }
    std::shared_ptr<Op> await_resume() {
        LoopAwaiter::await_resume();
        return std::move(m_operation);
    }
    void Run() override {
        if (m_operation->IsDone()) {
            Finish();
        } else {
            Repost();
        }
    }

  private:
    std::shared_ptr<Op> m_operation;
};

template <AwaitableOperation Op>
OperationAwaiter<Op> WaitForCompletion(std::shared_ptr<Op> operation, Phase phase = Phase::Update) {
    return OperationAwaiter<Op>(std::move(operation), phase);
}

// `co_await operation` (found by argument-dependent lookup through the operation's class).
template <AwaitableOperation Op>
OperationAwaiter<Op> operator co_await(std::shared_ptr<Op> operation) {
    return OperationAwaiter<Op>(std::move(operation), Phase::Update);
}

}  // namespace kavo::platform::assets
