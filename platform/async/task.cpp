/*
 * Contains the out-of-line parts of tasks: the per-thread cache of coroutine frames, error
 * reporting, and the list of coroutines waiting on a task state. Freed frames are kept by size
 * class for reuse, up to a limit, and returned to the heap when the thread exits. Waiters are
 * pushed onto the front of a linked list, then reversed on completion or abandonment so that they
 * are handled in the order they arrived.
 */
#include "platform/async/task.h"

#include <new>
#include <utility>

#include "platform/engine/log.h"

namespace kavo::detail {

// Initial-exec: the library is linked at start-up.
[[gnu::tls_model("initial-exec")]] constinit thread_local FrameFreeLists t_frames{};

namespace {

// Empties this thread's cache at thread exit. cleanupRegistered stays true, so the slow path does
// not open the cache again afterwards.
struct FreeListsCleanup {
    ~FreeListsCleanup() {
        auto& lists = t_frames;
        for (std::size_t i = 0; i < FrameFreeLists::kClasses; ++i) {
            // The spare slot holds a single block outside the linked list, so it is freed
            // separately.
            if (FrameFreeLists::Node* node = std::exchange(lists.spare[i], nullptr)) {
                UnpoisonCachedFrame(node, i);
                ::operator delete(node);
            }
            while (FrameFreeLists::Node* node = lists.heads[i]) {
                UnpoisonCachedFrame(node, i);
                // The link is stored in the free block itself and must be read before the block is
                // deleted.
                lists.heads[i] = node->next;
                ::operator delete(node);
            }
            lists.room[i] = 0;  // frames freed later in the thread's exit go straight back
        }
    }
};

}  // namespace

void* AllocateFrameSlow(std::size_t size) {
    // A frame of class 2 gets three granules, even if it needs only a little over two.
    const std::size_t cls = FrameClass(size);
    // Rounded up to the class, so that the block can serve any frame of its class later.
    if (cls < FrameFreeLists::kClasses) return ::operator new((cls + 1) * FrameFreeLists::kGranule);
    return ::operator new(size);
}

// The first cacheable frame freed on a thread registers the exit cleanup and opens room in each
// class, then goes through FreeFrame again. Later arrivals, and frames too large for a class, go
// to the heap.
void FreeFrameSlow(void* frame, std::size_t cls) noexcept {
    auto& lists = t_frames;
    if (cls < FrameFreeLists::kClasses && !lists.cleanupRegistered) {
        static thread_local FreeListsCleanup cleanup;
        (void)cleanup;
        // Set before the retry, so a frame sent back here is deleted and does not recurse.
        lists.cleanupRegistered = true;
        for (std::size_t i = 0; i < FrameFreeLists::kClasses; ++i)
            lists.room[i] = FrameFreeLists::kMaxCachedPerClass;
        FreeFrame(frame, cls);
        return;
    }
    ::operator delete(frame);
}

void ReportUnobserved(const std::exception_ptr& error) noexcept {
    try {
        // Rethrown because DescribeCurrentException works on the exception being handled.
        std::rethrow_exception(error);
    } catch (...) {
        platform::Log::Error(DescribeCurrentException());
    }
}

bool IsCancellation(const std::exception_ptr& error) noexcept {
    // Rethrowing a null exception_ptr is undefined, so it is ruled out first.
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

void ThrowEmptyTask() {
    throw InvalidOperationError("The task is empty.");
}

void ThrowNotCompleted(TaskStateBase::Status status) {
    if (status == TaskStateBase::Status::Abandoned) {
        throw InvalidOperationError("The task was abandoned and will never complete.");
    }
    throw InvalidOperationError("The task has not completed yet.");
}

void TaskStateBase::AddContinuation(Continuation* continuation) {
    if (m_status == Status::Abandoned) {
        // Nothing will ever complete this state; this call may destroy it.
        if (continuation->abandon) continuation->abandon(continuation->Handle());
        return;
    }
    // Pushing at the front takes constant time but leaves the list newest first.
    continuation->next = m_awaiters;
    m_awaiters = continuation;
}

void TaskStateBase::MarkForgotten() noexcept {
    m_flags |= kForgotten;
    // A task that is already done is reported now; otherwise the flag waits for its completion.
    if (IsDone()) ReportIfForgotten();
}

void TaskStateBase::SetFaulted(std::exception_ptr error) noexcept {
    // Classified before the move below empties the pointer.
    if (IsCancellation(error)) m_flags |= kCanceled;
    m_error = std::move(error);
    m_status = Status::Faulted;
}

void TaskStateBase::ReportForgotten() noexcept {
    // Cancellation counts as a normal end, so a forgotten cancelled task logs nothing.
    if (m_status == Status::Faulted && !(m_flags & kCanceled)) {
        m_flags &= static_cast<unsigned char>(~kForgotten);  // once
        ReportUnobserved(m_error);
    }
}

namespace {

// Reverses the list in place: waiters A, B, C are stored as C, B, A and come out as A, B, C.
Continuation* OldestFirst(Continuation* newestFirst) noexcept {
    Continuation* reversed = nullptr;
    while (newestFirst) {
        Continuation* next = newestFirst->next;
        newestFirst->next = reversed;
        reversed = newestFirst;
        newestFirst = next;
    }
    return reversed;
}

}  // namespace

void TaskStateBase::ResumeAll(Continuation* newestFirst) {
    for (Continuation* c = OldestFirst(newestFirst); c;) {
        const std::coroutine_handle<> handle = c->Handle();
        // Step on before resuming, since the resumed coroutine may destroy the node.
        c = c->next;
        try {
            handle.resume();
        } catch (...) {
            // Only foreign coroutine types let an exception escape resume().
            platform::Log::Error(DescribeCurrentException());
        }
    }
}

void TaskStateBase::AbandonAll(Continuation* newestFirst) noexcept {
    for (Continuation* c = OldestFirst(newestFirst); c;) {
        const std::coroutine_handle<> handle = c->Handle();
        // Both fields are copied out first, because abandoning may destroy the node along with its
        // coroutine.
        const AbandonFn abandon = c->abandon;
        c = c->next;
        if (abandon) abandon(handle);
    }
}

}  // namespace kavo::detail
