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
// - The completion state (status, error, result) is reference counted: one reference for the running
//   coroutine, one per `Task` object. It sits in the same block as the coroutine frame, just in front of
//   it, and outlives the frame: a coroutine's frame (its parameters) goes when its body ends, the state
//   when nobody holds it any more. Dropping a `Task` while the coroutine is suspended is safe: the frame
//   lives on until it completes.
// - Whoever is due to resume a suspended coroutine holds its running reference (the frame loop for
//   `NextFrame`/`Delay`, an awaited task for its awaiters). When that holder gives up without resuming it
//   (world teardown clears the frame loop; the last TaskCompletionSource dies unset) the coroutine is
//   *abandoned*: it is never resumed, its frame is destroyed as soon as no `Task` holds it, and the
//   coroutines awaiting it are abandoned in turn. A `Task` of an abandoned coroutine never completes.
// - Main thread only: reference counts are not atomic.
//
// Fire and forget: `Forget()` drops the task; if it then faults (cancellation aside) the error is logged
// once through the engine log as `DescribeException(e)`.
//
// Shapes g++ 12 miscompiles inside a coroutine body (each seen here; await into a named local instead):
// - `co_await (cond ? F() : G())`: the temporary of the branch not taken is destroyed anyway.
// - a lambda capturing by value, converted to a std::function (or another wrapper) inside the co_await
//   expression, e.g. `co_await WaitUntil([name] { ... })`: its captures are destroyed twice.
// - `if (!co_await F())` where F() has already finished: the test was seen to read a wrong value.
// Inside a unity batch a coroutine's frame counts as declared in a header: any local of a lambda type or of
// a type of the file's unnamed namespace in a coroutine with linkage, or such a type given to a coroutine
// template, trips -Wsubobject-linkage; use named types.
#pragma once

#include <algorithm>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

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
// Filled in only when the awaiter suspends: awaiting a finished task touches none of it (hence a plain
// frame address rather than a handle, which would be set to null on construction).
struct Continuation {
    void* frame;
    AbandonFn abandon;
    Continuation* next;

    std::coroutine_handle<> Handle() const noexcept { return std::coroutine_handle<>::from_address(frame); }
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
//   cleanup has run: nothing is cached while room is zero. The entry after the last class stays zero, so
//   that blocks too large to recycle need no test of their own.
// - Under the address sanitizer cached blocks are poisoned, so that a use after the end of a frame or of
//   a task's state is reported even though the memory is not given back.
struct FrameFreeLists {
    struct Node {
        Node* next;
    };
    static constexpr std::size_t kGranule = 64;
    static constexpr std::size_t kClasses = 16;  // frames up to 1 KiB are recycled
    static constexpr int kMaxCachedPerClass = 64;

    Node* spare[kClasses];
    Node* heads[kClasses];
    int room[kClasses + 1];
    bool cleanupRegistered;
};
[[gnu::tls_model("initial-exec")]] extern constinit thread_local FrameFreeLists t_frames;

// The class of a block of `size` bytes; kClasses stands for every block too large to recycle.
constexpr std::size_t FrameClass(std::size_t size) noexcept {
    return std::min((size - 1) / FrameFreeLists::kGranule, FrameFreeLists::kClasses);
}

#if defined(__SANITIZE_ADDRESS__)
inline void PoisonCachedFrame(void* block, std::size_t cls) noexcept {
    ASAN_POISON_MEMORY_REGION(block, (cls + 1) * FrameFreeLists::kGranule);
}
inline void UnpoisonCachedFrame(void* block, std::size_t cls) noexcept {
    ASAN_UNPOISON_MEMORY_REGION(block, (cls + 1) * FrameFreeLists::kGranule);
}
#else
inline void PoisonCachedFrame(void*, std::size_t) noexcept {}
inline void UnpoisonCachedFrame(void*, std::size_t) noexcept {}
#endif

void* AllocateFrameSlow(std::size_t size);
void FreeFrameSlow(void* frame, std::size_t cls) noexcept;

inline void* AllocateFrame(std::size_t size) {
    const std::size_t cls = FrameClass(size);
    if (cls < FrameFreeLists::kClasses) {
        auto& lists = t_frames;
        if (FrameFreeLists::Node* node = lists.spare[cls]) {
            lists.spare[cls] = nullptr;
            UnpoisonCachedFrame(node, cls);
            return node;
        }
        if (FrameFreeLists::Node* node = lists.heads[cls]) {
            UnpoisonCachedFrame(node, cls);
            lists.heads[cls] = node->next;
            ++lists.room[cls];
            return node;
        }
    }
    return AllocateFrameSlow(size);
}

// `cls` as FrameClass gives it.
inline void FreeFrame(void* frame, std::size_t cls) noexcept {
    auto& lists = t_frames;
    if (lists.room[cls] > 0) {
        if (!lists.spare[cls]) {
            lists.spare[cls] = static_cast<FrameFreeLists::Node*>(frame);
        } else {
            lists.heads[cls] = ::new (frame) FrameFreeLists::Node{lists.heads[cls]};
            --lists.room[cls];
        }
        PoisonCachedFrame(frame, cls);
        return;
    }
    FreeFrameSlow(frame, cls);
}

// Logs the error of a forgotten task.
void ReportUnobserved(const std::exception_ptr& error) noexcept;
bool IsCancellation(const std::exception_ptr& error) noexcept;

template <class T>
class FrameState;

// The shared completion state of a task: status, error and awaiting continuations. Not polymorphic: a
// state is either the head of a coroutine's frame block (FrameState) or a StandaloneState, told apart by
// its kind, and whoever drops the last reference knows the result type (TaskState<T>::Release), so
// freeing the state of a finished coroutine is a push on a free list.
class TaskStateBase {
  public:
    // Finished states last, so that telling a finished task is one comparison.
    enum class Status : unsigned char { Pending, Abandoned, Succeeded, Faulted };

    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;

    void AddRef() noexcept { ++m_refs; }
    int RefCount() const noexcept { return m_refs; }

    Status GetStatus() const noexcept { return m_status; }
    bool IsDone() const noexcept { return m_status >= Status::Succeeded; }
    bool IsCanceled() const noexcept { return (m_flags & kCanceled) != 0; }
    const std::exception_ptr& Error() const noexcept { return m_error; }
    void RethrowIfFaulted() const {
        if (m_status == Status::Faulted) std::rethrow_exception(m_error);
    }

    // Registers an awaiter, which must stay where it is until it is resumed or abandoned; an abandoned
    // state abandons it at once.
    void AddContinuation(Continuation* continuation);
    void MarkForgotten() noexcept;

  protected:
    // What the last reference frees.
    enum class Kind : unsigned char {
        Standalone,  // a StandaloneState of its own
        Frame,       // a frame block whose coroutine has not ended: the end of its frame frees the block
        Ended,       // a frame block whose frame is gone: only the state is left
    };

    TaskStateBase(int refs, Kind kind, unsigned char blockClass = 0) noexcept
        : m_refs(refs), m_kind(kind), m_class(blockClass) {}
    ~TaskStateBase() = default;

    // True when the last reference is gone.
    bool DropRef() noexcept { return --m_refs == 0; }

    void SetSucceeded() noexcept { m_status = Status::Succeeded; }
    void SetFaulted(std::exception_ptr error) noexcept;
    void SetAbandoned() noexcept {
        if (m_status == Status::Pending) m_status = Status::Abandoned;
    }
    void ReportIfForgotten() noexcept {
        if (m_flags & kForgotten) ReportForgotten();
    }

    bool HasContinuations() const noexcept { return m_awaiters != nullptr; }
    // The awaiters, newest first; the list is emptied.
    Continuation* TakeContinuations() noexcept { return std::exchange(m_awaiters, nullptr); }
    // Resume or abandon a taken list in the order of registration. Each node is read before its coroutine
    // goes on, as going on ends the node.
    static void ResumeAll(Continuation* newestFirst);
    static void AbandonAll(Continuation* newestFirst) noexcept;

    Kind GetKind() const noexcept { return m_kind; }
    void SetKind(Kind kind) noexcept { m_kind = kind; }
    void SetRefs(int refs) noexcept { m_refs = refs; }
    unsigned char BlockClass() const noexcept { return m_class; }

  private:
    void ReportForgotten() noexcept;

    static constexpr unsigned char kCanceled = 1;
    static constexpr unsigned char kForgotten = 2;

    // The first eight bytes, set together when a frame starts.
    int m_refs;
    Status m_status = Status::Pending;
    Kind m_kind;
    unsigned char m_flags = 0;
    unsigned char m_class;  // of a frame block, for the free lists
    std::exception_ptr m_error;
    Continuation* m_awaiters = nullptr;
};

// The result, if any, beside the completion state. The value exists exactly when the status says
// Succeeded, so it needs no flag of its own.
template <class T>
class TaskResult : public TaskStateBase {
  public:
    T& Value() noexcept { return m_value; }
    // The result for an awaiter that owns the last reference may be moved out.
    T TakeValue() {
        if constexpr (std::is_copy_constructible_v<T>) {
            if (RefCount() > 1) return m_value;
        }
        return std::move(m_value);
    }

  protected:
    TaskResult(int refs, Kind kind, unsigned char blockClass = 0) noexcept
        : TaskStateBase(refs, kind, blockClass) {}
    ~TaskResult() {
        if (GetStatus() == Status::Succeeded) m_value.~T();
    }
    template <class U>
    void SetValue(U&& value) {
        ::new (static_cast<void*>(std::addressof(m_value))) T(std::forward<U>(value));
        SetSucceeded();
    }

  private:
    union {
        T m_value;
    };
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
    // Frees the state (and what is left of its coroutine) with the last reference.
    void Release() noexcept {
        if (this->DropRef()) {
            if (this->GetKind() == TaskStateBase::Kind::Ended) [[likely]] {
                FreeEnded();
            } else {
                FreeOther();
            }
        }
    }

  protected:
    using TaskResult<T>::TaskResult;

  private:
    void FreeEnded() noexcept;
    [[gnu::noinline]] void FreeOther() noexcept;
};

// A state completed by code rather than by a coroutine body (TaskCompletionSource, FromResult).
// Producers are counted apart from holders: when the last producer leaves it unset, it is abandoned.
template <class T>
class StandaloneState final : public TaskState<T> {
  public:
    StandaloneState() noexcept : TaskState<T>(1, TaskStateBase::Kind::Standalone) {}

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

// The state of a coroutine, at the head of the block that holds its frame. The frame goes when the body
// ends (its parameters with it); the state stays until the last Task lets it go. References count the
// tasks only; the block is freed when there are none and the frame is gone (Kind::Ended). An abandoned
// coroutine's frame is destroyed once nobody holds the task.
template <class T>
class FrameState final : public TaskState<T> {
    using Kind = TaskStateBase::Kind;

  public:
    // A block for a frame of `frameSize` bytes, with the state constructed at its head. The compilers we
    // build with hand the frame's address to the promise's operator delete and as the handle's address,
    // which is what finds the state again.
    static void* AllocateFrameAndState(std::size_t frameSize) {
        static_assert(alignof(FrameState) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        const std::size_t blockSize = HeaderSize() + frameSize;
        return (::new (AllocateFrame(blockSize)) FrameState(FrameClass(blockSize)))->Frame();
    }
    static FrameState* OfFrame(void* frame) noexcept {
        return std::launder(reinterpret_cast<FrameState*>(static_cast<char*>(frame) - HeaderSize()));
    }
    void* Frame() noexcept { return reinterpret_cast<char*>(this) + HeaderSize(); }

    template <class... U>
    void Complete(U&&... value) {
        this->SetValue(std::forward<U>(value)...);
    }
    void Fail(std::exception_ptr error) noexcept { this->SetFaulted(std::move(error)); }

    // The end of the body with nobody waiting: the coroutine does not suspend, and its frame is destroyed
    // on the spot.
    bool EndUnawaited() noexcept {
        this->ReportIfForgotten();
        return !this->HasContinuations();
    }
    // The end of the body with awaiters: the frame goes first, then they go on, one by symmetric transfer.
    // Out of line, so that the common end of every coroutine stays small.
    [[gnu::noinline]] std::coroutine_handle<> EndAwaited(std::coroutine_handle<> self) noexcept {
        Continuation* awaiters = this->TakeContinuations();
        if (!awaiters->next) {
            const std::coroutine_handle<> next = awaiters->Handle();
            self.destroy();
            return next;
        }
        this->AddRef();  // an awaiter may drop the last task while the others still wait
        self.destroy();
        TaskStateBase::ResumeAll(awaiters);
        this->Release();
        return std::noop_coroutine();
    }

    // The first task, from get_return_object.
    void Start() noexcept { this->SetRefs(1); }

    // The resumer gave up: never resume, abandon whoever awaits this task, destroy the frame once nobody
    // holds the task.
    void Abandon() noexcept {
        this->SetAbandoned();
        Continuation* awaiters = this->TakeContinuations();
        if (this->RefCount() == 0) DestroyFrame();
        TaskStateBase::AbandonAll(awaiters);
    }

    // From the promise's operator delete: the frame's memory is given back. Usually a task still holds
    // the state; freeing the block here is out of line, which keeps the end of every coroutine small.
    void FrameGone() noexcept {
        this->SetKind(Kind::Ended);
        if (this->RefCount() == 0) [[unlikely]]
            FreeUnheld();
    }
    void DestroyFrame() noexcept { std::coroutine_handle<>::from_address(Frame()).destroy(); }
    void FreeBlock() noexcept {
        const std::size_t cls = this->BlockClass();
        this->~FrameState();
        FreeFrame(this, cls);
    }

  private:
    [[gnu::noinline]] void FreeUnheld() noexcept { FreeBlock(); }

    // No task yet: a frame destroyed before its coroutine starts (a parameter's copy threw) frees the block
    // at once.
    explicit FrameState(std::size_t cls) noexcept
        : TaskState<T>(0, Kind::Frame, static_cast<unsigned char>(cls)) {}
    static constexpr std::size_t HeaderSize() noexcept {
        constexpr std::size_t align = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
        return (sizeof(FrameState) + align - 1) / align * align;
    }
};

template <class T>
class Promise;

// Tells the library's promises from foreign ones.
struct TaskPromiseBase {};

// The promise holds nothing itself: the coroutine's state sits in front of its frame.
template <class T>
class PromiseCommon : public TaskPromiseBase {
  public:
    Task<T> get_return_object() noexcept;
    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        FrameState<T>* state;
        bool await_ready() noexcept { return state->EndUnawaited(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> self) noexcept {
            return state->EndAwaited(self);
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {State()}; }
    void unhandled_exception() noexcept { State()->Fail(std::current_exception()); }

    static void* operator new(std::size_t size) { return FrameState<T>::AllocateFrameAndState(size); }
    static void operator delete(void* frame, std::size_t) noexcept {
        FrameState<T>::OfFrame(frame)->FrameGone();
    }

    void Abandon() noexcept { State()->Abandon(); }

  protected:
    FrameState<T>* State() noexcept {
        auto& self = static_cast<Promise<T>&>(*this);
        return FrameState<T>::OfFrame(std::coroutine_handle<Promise<T>>::from_promise(self).address());
    }
};

template <class T>
class Promise final : public PromiseCommon<T> {
  public:
    template <class U = T>
    void return_value(U&& value) {
        this->State()->Complete(std::forward<U>(value));
    }
};

template <>
class Promise<void> final : public PromiseCommon<void> {
  public:
    void return_void() noexcept { State()->Complete(); }
};

template <class T>
void TaskState<T>::FreeEnded() noexcept {
    static_cast<FrameState<T>*>(this)->FreeBlock();
}

template <class T>
void TaskState<T>::FreeOther() noexcept {
    using Kind = TaskStateBase::Kind;
    if (this->GetKind() == Kind::Frame) {
        // A running or suspended coroutine frees the block when it ends; an abandoned one never will.
        if (this->GetStatus() == TaskStateBase::Status::Abandoned)
            static_cast<FrameState<T>*>(this)->DestroyFrame();
    } else {
        delete static_cast<StandaloneState<T>*>(this);
    }
}

template <class P>
constexpr AbandonFn AbandonFnFor() noexcept {
    if constexpr (std::is_base_of_v<TaskPromiseBase, P>) {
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
    ~Task() {
        if (m_state) m_state->Release();
    }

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
            frame = awaiting.address();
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
    detail::FrameState<T>* state = State();
    state->Start();
    return Task<T>(state);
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
