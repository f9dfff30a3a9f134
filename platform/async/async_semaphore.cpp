#include "platform/async/async_semaphore.h"

#include <algorithm>
#include <deque>

#include "platform/core/errors.h"
#include "platform/runtime/world.h"

namespace kavo {

class AsyncSemaphore::Core {
  public:
    class Waiter;  // nested rather than file-local: the queue, a member of a class with linkage, holds them

    Core(int count, int max) : m_count(count), m_max(max) {}

    int m_count;
    int m_max;
    std::deque<Waiter*> m_queue;

    bool Remove(Waiter* waiter);
    // Gives one slot to the oldest waiter, or back to the count.
    void ReturnSlot();
};

// One queued WaitAsync. Kept alive by its place in the queue and by each post in the frame loop; it is the
// single producer of the waiting task.
class AsyncSemaphore::Core::Waiter {
  public:
    enum class Stage { Queued, Granted, Done };

    Waiter(std::shared_ptr<AsyncSemaphore::Core> core, double due, CancellationToken token)
        : m_core(std::move(core)),
          m_due(due),
          m_token(std::move(token)),
          m_state(new detail::StandaloneState<bool>()) {
        m_state->AddProducer();
        auto& world = platform::World::Current();
        m_loop = &world.Loop();
        m_clock = &world.GetClock();
    }

    Task<bool> GetTask() {
        m_state->AddRef();
        return detail::TaskAccess::Adopt<bool>(m_state);
    }

    void AddRef() { ++m_refs; }
    void Release(int count = 1) {
        m_refs -= count;
        if (m_refs == 0) delete this;
    }

    void PostPoll() {
        AddRef();
        m_loop->Post(Phase::Update, m_poll);
    }

    // Called by Release: the slot is this waiter's now; it resumes at the next Update.
    void Grant() {
        m_stage = Stage::Granted;
        AddRef();
        m_loop->Post(Phase::Update, m_grant);
    }

    double Due() const { return m_due; }

  private:
    ~Waiter() {
        m_state->DropProducer();
        m_state->Release();
    }

    struct Poll final : platform::LoopWork {
        Waiter* self;
        explicit Poll(Waiter* w) : self(w) {}
        void Run() override { self->OnPoll(); }
        void Drop() noexcept override { self->OnPollDropped(); }
    };
    struct GrantWork final : platform::LoopWork {
        Waiter* self;
        explicit GrantWork(Waiter* w) : self(w) {}
        void Run() override { self->OnGrant(); }
        void Drop() noexcept override { self->OnGrantDropped(); }
    };

    // Leaves the queue; returns the number of references to drop (the queue's).
    int Leave() {
        m_stage = Stage::Done;
        return m_core->Remove(this) ? 1 : 0;
    }

    void OnPoll() {
        int drop = 1;  // this post's reference
        if (m_stage == Stage::Queued) {
            if (m_token.IsCancellationRequested()) {
                drop += Leave();
                m_state->TrySetError(std::make_exception_ptr(OperationCanceledError()));
            } else if (m_due >= 0 && m_clock->RealtimeSinceStartup() + 1e-9 >= m_due) {
                drop += Leave();
                m_state->TrySetValue(false);
            } else {
                PostPoll();
            }
        }
        Release(drop);
    }

    void OnPollDropped() noexcept {
        int drop = 1;
        if (m_stage == Stage::Queued) drop += Leave();  // the waiting coroutine is abandoned with the state
        Release(drop);
    }

    void OnGrant() {
        m_stage = Stage::Done;
        m_state->TrySetValue(true);
        Release();
    }

    void OnGrantDropped() noexcept {
        m_stage = Stage::Done;
        m_core->ReturnSlot();
        Release();
    }

    int m_refs = 0;
    Stage m_stage = Stage::Queued;
    std::shared_ptr<AsyncSemaphore::Core> m_core;
    double m_due;  // real time; negative: no limit
    CancellationToken m_token;
    detail::StandaloneState<bool>* m_state;
    platform::PlayerLoop* m_loop = nullptr;
    platform::Clock* m_clock = nullptr;
    Poll m_poll{this};
    GrantWork m_grant{this};
};

bool AsyncSemaphore::Core::Remove(Waiter* waiter) {
    auto it = std::find(m_queue.begin(), m_queue.end(), waiter);
    if (it == m_queue.end()) return false;
    m_queue.erase(it);
    return true;
}

void AsyncSemaphore::Core::ReturnSlot() {
    if (m_queue.empty()) {
        ++m_count;
        return;
    }
    Waiter* next = m_queue.front();
    m_queue.pop_front();
    next->Grant();
    next->Release();  // the queue's reference
}

AsyncSemaphore::AsyncSemaphore(int initialCount, int maxCount) {
    if (maxCount <= 0) throw ArgumentError("maxCount must be positive.");
    if (initialCount < 0 || initialCount > maxCount) {
        throw ArgumentError("initialCount must be between 0 and maxCount.");
    }
    m_core = std::make_shared<Core>(initialCount, maxCount);
}

// Queued waiters keep the core alive until they time out, are cancelled or are dropped with the world.
AsyncSemaphore::~AsyncSemaphore() = default;

Task<bool> AsyncSemaphore::WaitAsync(CancellationToken token) {
    return WaitAsync(kInfinite, std::move(token));
}

Task<bool> AsyncSemaphore::WaitAsync(std::chrono::milliseconds timeout, CancellationToken token) {
    if (timeout.count() < -1) throw ArgumentError("The timeout must be -1 (infinite) or at least 0.");
    if (token.IsCancellationRequested()) return Task<bool>::FromCanceled();
    if (m_core->m_count > 0) {
        --m_core->m_count;
        return Task<bool>::FromResult(true);
    }
    if (timeout.count() == 0) return Task<bool>::FromResult(false);

    double due = -1;
    if (timeout != kInfinite) {
        due =
            platform::CurrentClock().RealtimeSinceStartup() + std::chrono::duration<double>(timeout).count();
    }
    auto* waiter = new Core::Waiter(m_core, due, std::move(token));
    waiter->AddRef();  // the queue's reference
    m_core->m_queue.push_back(waiter);
    waiter->PostPoll();
    return waiter->GetTask();
}

int AsyncSemaphore::Release(int count) {
    if (count < 1) throw ArgumentError("The release count must be at least 1.");
    int previous = m_core->m_count;
    if (count > m_core->m_max - previous) {
        throw InvalidOperationError(
            "Adding the specified count to the semaphore would cause it to exceed its maximum count.");
    }
    for (int i = 0; i < count; ++i)
        m_core->ReturnSlot();
    return previous;
}

int AsyncSemaphore::CurrentCount() const {
    return m_core->m_count;
}

int AsyncSemaphore::WaitingCount() const {
    return static_cast<int>(m_core->m_queue.size());
}

}  // namespace kavo
