#include "platform/engine/player_loop.h"

#include "platform/core/errors.h"
#include "platform/engine/log.h"

namespace kavo::platform {

void PlayerLoop::Post(Phase phase, std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    m_queues[static_cast<int>(phase)].push_back(std::move(work));
}

void PlayerLoop::Run(Phase phase) {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_queues[static_cast<int>(phase)]);
    }
    for (auto& work : batch) {
        try {
            work();
        } catch (...) {
            Log::Error(DescribeCurrentException());
        }
    }
    // Keep the capacity for the next frame.
    batch.clear();
    std::lock_guard lock(m_mutex);
    if (m_queues[static_cast<int>(phase)].empty()) m_queues[static_cast<int>(phase)].swap(batch);
}

size_t PlayerLoop::Pending(Phase phase) const {
    std::lock_guard lock(m_mutex);
    return m_queues[static_cast<int>(phase)].size();
}

void PlayerLoop::Clear() {
    std::vector<std::function<void()>> dropped[kPhaseCount];
    {
        std::lock_guard lock(m_mutex);
        for (int i = 0; i < kPhaseCount; ++i) dropped[i].swap(m_queues[i]);
    }
    // Destroyed outside the lock: a dropped continuation may own a coroutine frame that posts on destruction.
}

}  // namespace kavo::platform
