// kavo::Task<T>: the eager coroutine task every asynchronous operation of the framework returns.
//
// Semantics
// - A task starts running inside the call that creates it and runs until its first real suspension; when
//   nothing suspends it has completed by the time the call returns.
// - `co_await` on a completed task continues inline; otherwise the awaiting coroutine is resumed by whoever
//   completes the task (symmetric transfer for a single awaiter, so long chains do not grow the stack).
// - An exception escaping the body is stored and rethrown at `co_await` and at `Result()`.
//
// Ownership
// - The coroutine frame (which holds the result) is reference counted: one reference for the running
//   coroutine, one per `Task` object. Dropping a `Task` while the coroutine is suspended is safe: the frame
//   lives on until it completes and nobody holds it any more.
// - Whoever is due to resume a suspended coroutine holds its running reference (the frame loop for
//   `NextFrame`/`Delay`, an awaited task for its awaiters). When that holder gives up without resuming it
//   (world teardown clears the frame loop; the last TaskCompletionSource dies unset) the coroutine is
//   *abandoned*: it is never resumed, its frame is destroyed as soon as no `Task` holds it, and the
//   coroutines awaiting it are abandoned in turn. A `Task` of an abandoned coroutine never completes.
// - Main thread only: reference counts are not atomic.
//
// Fire and forget: `Forget()` drops the task; if it then faults (cancellation aside) the error is logged
// once through the engine log as `DescribeException(e)`.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/core/errors.h"

namespace kavo {

template <class T = void>
class Task;
template <class T = void>
class TaskCompletionSource;

namespace detail {

struct TaskAccess;

// Drops, without resuming, a coroutine that will never be resumed; null for coroutines of other types.
using AbandonFn = void (*)(std::coroutine_handle<>) noexcept;

// An awaiting coroutine, linked into the list of the task it waits for. The node is the awaiter object
// itself, which lives in the suspended coroutine's frame until it resumes, so waiting allocates nothing.
// Filled in only when the awaiter suspends: awaiting a finished task touches none of it.
struct Continuation {
    std::coroutine_handle<> handle;
    AbandonFn abandon;
    Continuation* next;
};

template <class P>
constexpr AbandonFn AbandonFnFor() noexcept;

// Recycled frame memory for task coroutines. Frames come in a few sizes that repeat, so a small per-thread
// cache per 64-byte class saves the allocator round trip of short-lived tasks. Trivial and inline, so that
// the fast path is a thread-pointer access in the caller.
// - `spare` holds the block freed last: a task that starts right after another ended (a chain of awaited
//   calls) takes it back with one load, where a list pop would wait for two.
// - `heads` are free lists behind it; `room` is what a list may still take. Zero until the first free of a
//   thread registers the cleanup that gives the cached blocks back when it exits, and zero again once that
//   cleanup has run: nothing is cached while room is zero.
struct FrameFreeLists {
    struct Node {
        Node* next;
    };
    static constexpr std::size_t kGranule = 64;
    static constexpr std::size_t kClasses = 16;  // frames up to 1 KiB are recycled
    static constexpr int kMaxCachedPerClass = 64;

    Node* spare[kClasses];
    Node* heads[kClasses];
    int room[kClasses];
    bool cleanupRegistered;
};
[[gnu::tls_model("initial-exec")]] extern constinit thread_local FrameFreeLists t_frames;

void* AllocateFrameSlow(std::size_t size);
void FreeFrameSlow(void* frame, std::size_t size) noexcept;

inline void* AllocateFrame(std::size_t size) {
    const std::size_t cls = (size - 1) / FrameFreeLists::kGranule;
    if (cls < FrameFreeLists::kClasses) {
        auto& lists = t_frames;
        if (FrameFreeLists::Node* node = lists.spare[cls]) {
            lists.spare[cls] = nullptr;
            return node;
        }
        if (FrameFreeLists::Node* node = lists.heads[cls]) {
            lists.heads[cls] = node->next;
            ++lists.room[cls];
            return node;
        }
    }
    return AllocateFrameSlow(size);
}

inline void FreeFrame(void* frame, std::size_t size) noexcept {
    const std::size_t cls = (size - 1) / FrameFreeLists::kGranule;
    if (cls < FrameFreeLists::kClasses) {
        auto& lists = t_frames;
        if (lists.room[cls] > 0) {
            if (!lists.spare[cls]) {
                lists.spare[cls] = static_cast<FrameFreeLists::Node*>(frame);
            } else {
                lists.heads[cls] = ::new (frame) FrameFreeLists::Node{lists.heads[cls]};
                --lists.room[cls];
            }
            return;
        }
    }
    FreeFrameSlow(frame, size);
}

// Logs the error of a forgotten task.
void ReportUnobserved(const std::exception_ptr& error) noexcept;
bool IsCancellation(const std::exception_ptr& error) noexcept;

// The shared completion state of a task: status, error and awaiting continuations. Not polymorphic: a
// state is either a coroutine's promise or a StandaloneState, told apart by a flag, and whoever drops the
// last reference knows the result type (TaskState<T>::Release), so freeing a finished coroutine costs one
// indirect call, that of its frame's destroy.
class TaskStateBase {
  public:
    enum class Status : unsigned char { Pending, Succeeded, Faulted, Abandoned };

    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;

    void AddRef() noexcept { ++m_refs; }
    int RefCount() const noexcept { return m_refs; }

    Status GetStatus() const noexcept { return m_status; }
    bool IsDone() const noexcept { return m_status == Status::Succeeded || m_status == Status::Faulted; }
    bool IsCanceled() const noexcept { return m_canceled; }
    const std::exception_ptr& Error() const noexcept { return m_error; }
    void RethrowIfFaulted() const {
        if (m_status == Status::Faulted) std::rethrow_exception(m_error);
    }

    // Registers an awaiter, which must stay where it is until it is resumed or abandoned; an abandoned
    // state abandons it at once.
    void AddContinuation(Continuation* continuation);
    void MarkForgotten() noexcept;

  protected:
    TaskStateBase(int refs, bool frame) noexcept : m_refs(refs), m_frame(frame) {}
    ~TaskStateBase() = default;

    // True when the last reference is gone.
    bool DropRef() noexcept { return --m_refs == 0; }
    bool IsFrame() const noexcept { return m_frame; }

    void SetSucceeded() noexcept { m_status = Status::Succeeded; }
    void SetFaulted(std::exception_ptr error) noexcept;
    void SetAbandoned() noexcept {
        if (m_status == Status::Pending) m_status = Status::Abandoned;
    }
    void ReportIfForgotten() noexcept {
        if (m_forgotten) ReportForgotten();
    }

    // The awaiters, newest first; the list is emptied.
    Continuation* TakeContinuations() noexcept { return std::exchange(m_awaiters, nullptr); }
    // Resume or abandon a taken list in the order of registration. Each node is read before its coroutine
    // goes on, as going on ends the node.
    static void ResumeAll(Continuation* newestFirst);
    static void AbandonAll(Continuation* newestFirst) noexcept;

  private:
    void ReportForgotten() noexcept;

    int m_refs;
    Status m_status = Status::Pending;
    bool m_canceled = false;
    bool m_forgotten = false;
    const bool m_frame;
    std::exception_ptr m_error;
    Continuation* m_awaiters = nullptr;
};

// The result, if any, beside the completion state.
template <class T>
class TaskResult : public TaskStateBase {
  public:
    T& Value() noexcept { return *m_value; }
    // The result for an awaiter that owns the last reference may be moved out.
    T TakeValue() {
        if constexpr (std::is_copy_constructible_v<T>) {
            if (RefCount() > 1) return *m_value;
        }
        return std::move(*m_value);
    }

  protected:
    using TaskStateBase::TaskStateBase;
    template <class U>
    void SetValue(U&& value) {
        m_value.emplace(std::forward<U>(value));
        SetSucceeded();
    }
    std::optional<T> m_value;
};

template <>
class TaskResult<void> : public TaskStateBase {
  protected:
    using TaskStateBase::TaskStateBase;
    void SetValue() noexcept { SetSucceeded(); }
};

template <class T>
class TaskState : public TaskResult<T> {
  public:
    // Frees the coroutine frame or the standalone state with the last reference.
    void Release() noexcept {
        if (this->DropRef()) {
            if (this->IsFrame()) {
                DestroyFrame();
            } else {
                DestroyStandalone();
            }
        }
    }

  protected:
    using TaskResult<T>::TaskResult;

  private:
    void DestroyFrame() noexcept;
    [[gnu::noinline]] void DestroyStandalone() noexcept;
};

// A state completed by code rather than by a coroutine body (TaskCompletionSource, FromResult).
// Producers are counted apart from holders: when the last producer leaves it unset, it is abandoned.
template <class T>
class StandaloneState final : public TaskState<T> {
  public:
    StandaloneState() noexcept : TaskState<T>(1, false) {}

    void AddProducer() noexcept { ++m_producers; }
    void DropProducer() noexcept {
        if (--m_producers == 0 && this->GetStatus() == TaskStateBase::Status::Pending) {
            this->SetAbandoned();
            TaskStateBase::AbandonAll(this->TakeContinuations());
        }
    }

    template <class... U>
    bool TrySetValue(U&&... value) {
        if (this->GetStatus() != TaskStateBase::Status::Pending) return false;
        this->SetValue(std::forward<U>(value)...);
        Finish();
        return true;
    }
    bool TrySetError(std::exception_ptr error) {
        if (this->GetStatus() != TaskStateBase::Status::Pending) return false;
        this->SetFaulted(std::move(error));
        Finish();
        return true;
    }

  private:
    void Finish() {
        this->ReportIfForgotten();
        Continuation* awaiters = this->TakeContinuations();
        this->AddRef();  // an awaiter may drop the last task while the others still wait
        TaskStateBase::ResumeAll(awaiters);
        this->Release();
    }
    int m_producers = 0;
};

template <class T>
class Promise;

template <class T>
class PromiseCommon : public TaskState<T> {
  public:
    PromiseCommon() noexcept : TaskState<T>(1, true) {}  // the running reference

    Task<T> get_return_object() noexcept;
    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
            return self.promise().OnFinalSuspend();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { this->SetFaulted(std::current_exception()); }

    static void* operator new(std::size_t size) { return AllocateFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { FreeFrame(frame, size); }

    std::coroutine_handle<> OnFinalSuspend() noexcept {
        this->ReportIfForgotten();
        Continuation* awaiters = this->TakeContinuations();
        if (!awaiters) {
            this->Release();  // may destroy this frame: nothing below touches it
            return std::noop_coroutine();
        }
        if (awaiters->next) return ResumeAllAtFinal(awaiters);
        // One awaiter (the common case): symmetric transfer.
        const std::coroutine_handle<> next = awaiters->handle;
        this->Release();
        return next;
    }

    // The resumer gave up: never resume, let the frame go, abandon whoever awaits this task.
    void Abandon() noexcept {
        this->SetAbandoned();
        Continuation* awaiters = this->TakeContinuations();
        this->Release();
        TaskStateBase::AbandonAll(awaiters);
    }

  private:
    // Several awaiters: resumed one after the other, not by symmetric transfer. Out of line, so that the
    // common path at the end of every coroutine stays small.
    [[gnu::noinline]] std::coroutine_handle<> ResumeAllAtFinal(Continuation* awaiters) noexcept {
        this->Release();  // may destroy this frame: nothing below touches it
        TaskStateBase::ResumeAll(awaiters);
        return std::noop_coroutine();
    }
};

template <class T>
class Promise final : public PromiseCommon<T> {
  public:
    template <class U = T>
    void return_value(U&& value) {
        this->SetValue(std::forward<U>(value));
    }
};

template <>
class Promise<void> final : public PromiseCommon<void> {
  public:
    void return_void() noexcept { SetValue(); }
};

template <class T>
void TaskState<T>::DestroyFrame() noexcept {
    std::coroutine_handle<Promise<T>>::from_promise(static_cast<Promise<T>&>(*this)).destroy();
}

template <class T>
void TaskState<T>::DestroyStandalone() noexcept {
    delete static_cast<StandaloneState<T>*>(this);
}

template <class P>
constexpr AbandonFn AbandonFnFor() noexcept {
    if constexpr (std::is_base_of_v<TaskStateBase, P>) {
        return [](std::coroutine_handle<> handle) noexcept {
            std::coroutine_handle<P>::from_address(handle.address()).promise().Abandon();
        };
    } else {
        return nullptr;
    }
}

[[noreturn]] void ThrowEmptyTask();
[[noreturn]] void ThrowNotCompleted(TaskStateBase::Status status);

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
  public:
    using promise_type = detail::Promise<T>;
    using value_type = T;

    Task() noexcept = default;
    Task(Task&& other) noexcept : m_state(std::exchange(other.m_state, nullptr)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            m_state = std::exchange(other.m_state, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    template <class U = T>
    requires(!std::is_void_v<U>) static Task FromResult(U value) {
        auto* state = new detail::StandaloneState<T>();
        state->TrySetValue(std::move(value));
        return Task(state);
    }
    template <class U = T>
    requires std::is_void_v<U>
    static Task FromResult() {
        auto* state = new detail::StandaloneState<T>();
        state->TrySetValue();
        return Task(state);
    }
    static Task FromException(std::exception_ptr error) {
        auto* state = new detail::StandaloneState<T>();
        state->TrySetError(std::move(error));
        return Task(state);
    }
    static Task FromCanceled() { return FromException(std::make_exception_ptr(OperationCanceledError())); }

    // False for a default-constructed, moved-from or forgotten task.
    bool IsValid() const noexcept { return m_state != nullptr; }
    // Finished, successfully or not.
    bool IsCompleted() const noexcept { return m_state && m_state->IsDone(); }
    bool IsCompletedSuccessfully() const noexcept {
        return m_state && m_state->GetStatus() == detail::TaskStateBase::Status::Succeeded;
    }
    bool IsFaulted() const noexcept {
        return m_state && m_state->GetStatus() == detail::TaskStateBase::Status::Faulted;
    }
    // Faulted with OperationCanceledError.
    bool IsCanceled() const noexcept { return m_state && m_state->IsCanceled(); }
    std::exception_ptr Exception() const noexcept { return m_state ? m_state->Error() : nullptr; }

    // The result of a finished task; rethrows its error; InvalidOperationError while it is not finished.
    std::add_lvalue_reference_t<T> Result() & {
        CheckFinished();
        if constexpr (std::is_void_v<T>) {
            return;
        } else {
            return m_state->Value();
        }
    }
    T Result() && {
        CheckFinished();
        if constexpr (std::is_void_v<T>) {
            return;
        } else {
            return m_state->TakeValue();
        }
    }

    // Lets the task run on unobserved; a later fault is logged.
    void Forget() noexcept {
        if (m_state) {
            m_state->MarkForgotten();
            Reset();
        }
    }

    // A second handle on the same task (for WhenAny and for several awaiters).
    Task Share() const noexcept {
        if (m_state) m_state->AddRef();
        return Task(m_state);
    }

    template <bool Move>
    struct Awaiter : detail::Continuation {
        explicit Awaiter(detail::TaskState<T>* s) noexcept : state(s) {}
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;

        detail::TaskState<T>* state;

        bool await_ready() const {
            if (!state) detail::ThrowEmptyTask();
            return state->IsDone();
        }
        template <class P>
        void await_suspend(std::coroutine_handle<P> awaiting) {
            handle = awaiting;
            abandon = detail::AbandonFnFor<P>();
            state->AddContinuation(this);
        }
        decltype(auto) await_resume() const {
            state->RethrowIfFaulted();
            if constexpr (std::is_void_v<T>) {
                return;
            } else if constexpr (Move) {
                return state->TakeValue();
            } else {
                return static_cast<T&>(state->Value());
            }
        }
    };
    Awaiter<false> operator co_await() & noexcept { return Awaiter<false>(m_state); }
    Awaiter<true> operator co_await() && noexcept { return Awaiter<true>(m_state); }

  private:
    friend class detail::PromiseCommon<T>;
    friend struct detail::TaskAccess;

    explicit Task(detail::TaskState<T>* state) noexcept : m_state(state) {}
    void Reset() noexcept {
        if (auto* state = std::exchange(m_state, nullptr)) state->Release();
    }
    void CheckFinished() const {
        if (!m_state) detail::ThrowEmptyTask();
        if (!m_state->IsDone()) detail::ThrowNotCompleted(m_state->GetStatus());
        m_state->RethrowIfFaulted();
    }

    detail::TaskState<T>* m_state = nullptr;
};

template <class T>
Task<T> detail::PromiseCommon<T>::get_return_object() noexcept {
    this->AddRef();
    return Task<T>(this);
}

namespace detail {
// For the library's own awaitables: wraps a state, adopting one reference.
struct TaskAccess {
    template <class T>
    static Task<T> Adopt(TaskState<T>* state) noexcept {
        return Task<T>(state);
    }
};
}  // namespace detail

// A finished Task<void>.
inline Task<void> CompletedTask() {
    return Task<void>::FromResult();
}

template <class T = void>
Task<T> FromException(std::exception_ptr error) {
    return Task<T>::FromException(std::move(error));
}

template <class T>
Task<std::decay_t<T>> FromResult(T&& value) {
    return Task<std::decay_t<T>>::FromResult(std::forward<T>(value));
}

}  // namespace kavo
