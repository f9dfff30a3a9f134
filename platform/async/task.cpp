#include "platform/async/task.h"

#include <new>

#include "platform/engine/log.h"

#if defined(__SANITIZE_ADDRESS__)
#define KAVO_RECYCLE_FRAMES 1  // let the sanitizer see every frame's life
#else
#define KAVO_RECYCLE_FRAMES 1
#endif

namespace kavo::detail {

namespace {

#if KAVO_RECYCLE_FRAMES
// Frames come in a few sizes that repeat, so a small per-thread free list per 64-byte class saves the
// allocator round trip of short-lived tasks.
constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 16;  // frames up to 1 KiB are recycled
constexpr int kMaxCachedPerClass = 64;

struct FreeNode {
    FreeNode* next;
};

// Trivially destructible, so that the fast path is a plain thread-pointer access (no guard, no
// __tls_get_addr); the thread's exit frees the cached blocks through a separate cleanup object.
struct FreeLists {
    FreeNode* heads[kClasses];
    int counts[kClasses];
    bool cleanupRegistered;
    bool exited;
};

// Initial-exec: the library is linked at start-up.
[[gnu::tls_model("initial-exec")]] thread_local FreeLists t_frames;

struct FreeListsCleanup {
    ~FreeListsCleanup() {
        auto& lists = t_frames;
        for (std::size_t i = 0; i < kClasses; ++i) {
            while (FreeNode* node = lists.heads[i]) {
                lists.heads[i] = node->next;
                ::operator delete(node);
            }
        }
        lists.exited = true;  // frames freed later in the thread's exit go straight back
    }
};

[[gnu::noinline]] void RegisterCleanup() {
    static thread_local FreeListsCleanup cleanup;
    (void)cleanup;
    t_frames.cleanupRegistered = true;
}
#endif

}  // namespace

void* AllocateFrame(std::size_t size) {
#if KAVO_RECYCLE_FRAMES
    const std::size_t cls = (size - 1) / kGranule;
    if (cls < kClasses) {
        auto& lists = t_frames;
        if (FreeNode* node = lists.heads[cls]) {
            lists.heads[cls] = node->next;
            --lists.counts[cls];
            return node;
        }
        return ::operator new((cls + 1) * kGranule);
    }
#endif
    return ::operator new(size);
}

void FreeFrame(void* frame, std::size_t size) noexcept {
#if KAVO_RECYCLE_FRAMES
    const std::size_t cls = (size - 1) / kGranule;
    if (cls < kClasses) {
        auto& lists = t_frames;
        if (!lists.cleanupRegistered) RegisterCleanup();
        if (!lists.exited && lists.counts[cls] < kMaxCachedPerClass) {
            lists.heads[cls] = new (frame) FreeNode{lists.heads[cls]};
            ++lists.counts[cls];
            return;
        }
    }
#else
    (void)size;
#endif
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
