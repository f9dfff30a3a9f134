#include "platform/runtime/player_loop.h"

#include "platform/core/errors.h"
#include "platform/engine/log.h"

namespace kavo::platform {

PlayerLoop::~PlayerLoop() {
    Clear();
}

void PlayerLoop::Post(Phase phase, std::function<void()> work) {
    std::lock_guard lock(m_mutex);
    m_queues[static_cast<int>(phase)].push_back(Entry{nullptr, std::move(work)});
}

void PlayerLoop::Post(Phase phase, LoopWork& work) {
    std::lock_guard lock(m_mutex);
    m_queues[static_cast<int>(phase)].push_back(Entry{&work, {}});
}

void PlayerLoop::Run(Phase phase) {
    const int index = static_cast<int>(phase);
    std::vector<Entry> batch;
    {
        // The queue takes the spare's storage, so that work re-posting itself every frame (the usual
        // case) lands in a vector that already has room.
        std::lock_guard lock(m_mutex);
        batch.swap(m_queues[index]);
        m_queues[index].swap(m_spare[index]);
    }
    for (auto& entry : batch) {
        try {
            if (entry.work) {
                entry.work->Run();
            } else {
                entry.fn();
            }
        } catch (...) {
            Log::Error(DescribeCurrentException());
        }
    }
    // Keep the capacity for the next frame.
    batch.clear();
    std::lock_guard lock(m_mutex);
    if (m_spare[index].capacity() < batch.capacity()) m_spare[index].swap(batch);
}

size_t PlayerLoop::Pending(Phase phase) const {
    std::lock_guard lock(m_mutex);
    return m_queues[static_cast<int>(phase)].size();
}

void PlayerLoop::Clear() {
    // Dropped outside the lock: a dropped continuation may own a coroutine frame that posts on destruction,
    // so repeat until nothing is left.
    for (;;) {
        std::vector<Entry> dropped[kPhaseCount];
        bool any = false;
        {
            std::lock_guard lock(m_mutex);
            for (int i = 0; i < kPhaseCount; ++i) {
                any = any || !m_queues[i].empty();
                dropped[i].swap(m_queues[i]);
            }
        }
        if (!any) return;
        for (auto& queue : dropped) {
            for (auto& entry : queue) {
                if (entry.work) {
                    entry.work->Drop();
                } else {
                    entry.fn = nullptr;
                }
            }
        }
    }
}

}  // namespace kavo::platform
