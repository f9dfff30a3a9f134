#include "platform/async/task.h"

#include <new>

#include "platform/engine/log.h"

namespace kavo::detail {

// Initial-exec: the library is linked at start-up.
[[gnu::tls_model("initial-exec")]] constinit thread_local FrameFreeLists t_frames{};

namespace {

struct FreeListsCleanup {
    ~FreeListsCleanup() {
        auto& lists = t_frames;
        for (std::size_t i = 0; i < FrameFreeLists::kClasses; ++i) {
            while (FrameFreeLists::Node* node = lists.heads[i]) {
                lists.heads[i] = node->next;
                ::operator delete(node);
            }
            lists.counts[i] = 0;
        }
        lists.exited = true;  // frames freed later in the thread's exit go straight back
    }
};

}  // namespace

void* AllocateFrameSlow(std::size_t size) {
    const std::size_t cls = (size - 1) / FrameFreeLists::kGranule;
    // Rounded up to the class, so that the block can serve any frame of its class later.
    if (cls < FrameFreeLists::kClasses) return ::operator new((cls + 1) * FrameFreeLists::kGranule);
    return ::operator new(size);
}

void FreeFrameSlow(void* frame, std::size_t size) noexcept {
    const std::size_t cls = (size - 1) / FrameFreeLists::kGranule;
    auto& lists = t_frames;
    if (cls < FrameFreeLists::kClasses && !lists.cleanupRegistered && !lists.exited) {
        static thread_local FreeListsCleanup cleanup;
        (void)cleanup;
        lists.cleanupRegistered = true;
        FreeFrame(frame, size);
        return;
    }
    ::operator delete(frame);
}

void ReportUnobserved(const std::exception_ptr& error) noexcept {
    try {
        std::rethrow_exception(error);
    } catch (...) {
        platform::Log::Error(DescribeCurrentException());
    }
}

bool IsCancellation(const std::exception_ptr& error) noexcept {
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

void TaskStateBase::AddContinuation(Continuation continuation) {
    if (m_status == Status::Abandoned) {
        // Nothing will ever complete this state; this call may destroy it.
        if (continuation.abandon) continuation.abandon(continuation.handle);
        return;
    }
    if (!m_first.handle) {
        m_first = continuation;
    } else {
        m_more.push_back(continuation);
    }
}

void TaskStateBase::MarkForgotten() noexcept {
    m_forgotten = true;
    if (IsDone()) ReportIfForgotten();
}

void TaskStateBase::SetFaulted(std::exception_ptr error) noexcept {
    m_canceled = IsCancellation(error);
    m_error = std::move(error);
    m_status = Status::Faulted;
}

void TaskStateBase::ReportForgotten() noexcept {
    if (m_status == Status::Faulted && !m_canceled) {
        m_forgotten = false;  // once
        ReportUnobserved(m_error);
    }
}

void TaskStateBase::ResumeAll(Taken& taken) {
    auto resume = [](const Continuation& c) {
        try {
            c.handle.resume();
        } catch (...) {
            // Only foreign coroutine types let an exception escape resume().
            platform::Log::Error(DescribeCurrentException());
        }
    };
    if (taken.first.handle) resume(taken.first);
    for (const auto& c : taken.more)
        resume(c);
}

void TaskStateBase::AbandonAll(Taken& taken) noexcept {
    if (taken.first.handle && taken.first.abandon) taken.first.abandon(taken.first.handle);
    for (const auto& c : taken.more) {
        if (c.abandon) c.abandon(c.handle);
    }
}

}  // namespace kavo::detail
