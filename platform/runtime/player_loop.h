// Continuations of asynchronous work, run by the frame loop at the phase they asked for.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace kavo {

// The phases of one frame, in their order.
enum class Phase { Initialization, FixedUpdate, Update, LateUpdate, EndOfFrame };
inline constexpr int kPhaseCount = 5;

namespace platform {

// A unit of work that the loop runs without a heap allocation per post: awaiters that live in a
// suspended coroutine frame post themselves. Each post ends in exactly one call: `Run` when the phase
// runs, or `Drop` when the loop is cleared (world teardown); after either call the loop forgets the
// object, so both may destroy it.
class LoopWork {
  public:
    virtual void Run() = 0;
    virtual void Drop() noexcept = 0;

  protected:
    ~LoopWork() = default;
};

class PlayerLoop {
  public:
    PlayerLoop() = default;
    ~PlayerLoop();
    PlayerLoop(const PlayerLoop&) = delete;
    PlayerLoop& operator=(const PlayerLoop&) = delete;

    // Queues `work` for the next run of `phase`; work posted while that phase runs waits for the next frame.
    void Post(Phase phase, std::function<void()> work);
    // The same for an intrusive work item; posts of both kinds run in the order they were made.
    void Post(Phase phase, LoopWork& work);
    // Runs what was queued for `phase` before this call; an escaping exception is logged.
    void Run(Phase phase);
    size_t Pending(Phase phase) const;
    // Drops every queued continuation (world teardown): functions are destroyed, work items dropped.
    // Work posted while dropping (a destroyed coroutine releasing a lock) is dropped as well.
    void Clear();

  private:
    struct Entry {
        LoopWork* work = nullptr;
        std::function<void()> fn;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_queues[kPhaseCount];
    std::vector<Entry> m_spare[kPhaseCount];  // an empty vector with capacity, per phase
};

}  // namespace platform
}  // namespace kavo
