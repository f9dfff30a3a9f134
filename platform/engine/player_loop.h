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

class PlayerLoop {
public:
    // Queues `work` for the next run of `phase`; work posted while that phase runs waits for the next frame.
    void Post(Phase phase, std::function<void()> work);
    // Runs what was queued for `phase` before this call; an escaping exception is logged.
    void Run(Phase phase);
    size_t Pending(Phase phase) const;
    // Drops every queued continuation (world teardown).
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::function<void()>> m_queues[kPhaseCount];
};

}  // namespace platform
}  // namespace kavo
