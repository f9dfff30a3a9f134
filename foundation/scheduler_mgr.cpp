#include "foundation/scheduler_mgr.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/logger.h"
#include "platform/core/errors.h"
#include "platform/runtime/host.h"
#include "platform/runtime/world.h"

namespace kavo {

namespace {

using Action = SchedulerMgr::Action;
using IntervalTime = SchedulerMgr::IntervalTime;

// Delays by value: times[i] is the due time (real-time delays) or the remaining time (scaled delays) of
// tasks[i], in seconds. Apart, so that a frame's check walks packed floats.
struct DelayList {
    std::vector<float> times;
    std::vector<Action> tasks;

    void Add(float time, Action task) {
        times.push_back(time);
        try {
            tasks.push_back(std::move(task));
        } catch (...) {
            times.pop_back();
            throw;
        }
    }
    size_t size() const { return times.size(); }
    void clear() {
        times.clear();
        tasks.clear();
    }
};

// The scheduler's queues: static, so that work can be queued through the static interface whether or not
// the instance exists. Never destroyed (tasks may be queued while other statics are being destroyed).
struct Queues {
    // Frame listeners in order of addition. A removed node stays in the vector, unlisted, until the list
    // is compacted, which never happens during a walk: the walk indexes the vector and a listener may be
    // running from a node that was removed meanwhile.
    std::vector<FrameListenerHandle> frameTasks;
    size_t unlistedCount = 0;
    int listenerWalks = 0;

    std::vector<Action> executing;
    // Interval tasks due this pump, by index: they run in place after `executing`, uncopied. While they
    // may run, intervalTasks only grows; stopped ones are marked and erased when the run ends.
    std::vector<uint32_t> dueIntervals;
    bool runningExecuting = false;
    bool executingCleared = false;  // ClearAll ran while the collected tasks were being run
    bool intervalsStopped = false;  // some interval task was marked stopped during the run

    std::mutex postLock;
    std::vector<Action> postTasks;  // guarded by postLock

    std::vector<Action> nextFrameTasks;
    DelayList delayTasks;
    DelayList delayTasksWithScale;
    std::vector<IntervalTime> intervalTasks;
    float now = 0;
};

Queues& Q() {
    static Queues* const queues = new Queues();
    return *queues;
}

void LogTaskException() {
    Logger::LogError(DescribeCurrentException());
}

void CompactListeners(Queues& q) {
    std::erase_if(q.frameTasks, [](const FrameListenerHandle& node) { return !node->IsListed(); });
    q.unlistedCount = 0;
}

int LoopId(const Action& task) {
    const uint64_t hash = task.Hash();
    return static_cast<int32_t>(static_cast<uint32_t>(hash ^ (hash >> 32)));
}

// Moves the tasks of the due entries to `executing`, newest entry first, and keeps the rest in order.
// `isDue` must give the same answer for an entry every time it is asked within one call.
template <class IsDue>
void CollectDue(Queues& q, DelayList& list, bool anyDue, IsDue isDue) {
    if (!anyDue) return;
    const size_t count = list.size();
    for (size_t i = count; i-- > 0;) {
        if (isDue(list.times[i])) q.executing.push_back(std::move(list.tasks[i]));
    }
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (isDue(list.times[i])) continue;
        if (kept != i) {
            list.times[kept] = list.times[i];
            list.tasks[kept] = std::move(list.tasks[i]);
        }
        ++kept;
    }
    list.times.resize(kept);
    list.tasks.erase(list.tasks.begin() + static_cast<std::ptrdiff_t>(kept), list.tasks.end());
}

}  // namespace

SchedulerMgr::SchedulerMgr() {
    Queues& q = Q();
    size_t pending = q.frameTasks.size() - q.unlistedCount + q.nextFrameTasks.size() + q.delayTasks.size() +
                     q.delayTasksWithScale.size() + q.intervalTasks.size();
    {
        std::lock_guard lock(q.postLock);
        pending += q.postTasks.size();
    }
    if (pending > 0) {
        Logger::LogWarning(
            "SchedulerMgr: {0} task(s) queued before the scheduler existed are dropped; take "
            "SchedulerMgr::Inst() before queueing work",
            static_cast<int64_t>(pending));
    }
    ClearAll();
}

FrameListenerHandle SchedulerMgr::AddFrameListener(Action task) {
    auto node = std::make_shared<FrameListenerNode>();
    node->m_task = std::move(task);
    Q().frameTasks.push_back(node);
    return node;
}

void SchedulerMgr::RemoveFrameListener(const FrameListenerHandle& node) {
    if (!node || !node->m_listed) return;
    Queues& q = Q();
    Unlist(*node);
    // Outside a walk, compact once the tombstones outnumber the live nodes (amortised O(1) per removal).
    if (q.listenerWalks == 0 && q.unlistedCount * 2 > q.frameTasks.size()) CompactListeners(q);
}

void SchedulerMgr::PostTask(Action task) {
    Queues& q = Q();
    std::lock_guard lock(q.postLock);
    q.postTasks.push_back(std::move(task));
}

void SchedulerMgr::Delay(Action task) {
    Q().nextFrameTasks.push_back(std::move(task));
}

void SchedulerMgr::Delay(Action task, float seconds) {
    const float now = static_cast<float>(platform::CurrentClock().RealtimeSinceStartup());
    Q().delayTasks.Add(now + seconds, std::move(task));
}

void SchedulerMgr::DelayWithScale(Action task, float seconds) {
    Q().delayTasksWithScale.Add(seconds, std::move(task));
}

int SchedulerMgr::Loop(Action task, float interval) {
    const int id = LoopId(task);
    Q().intervalTasks.push_back(IntervalTime{id, interval, interval, std::move(task)});
    return id;
}

void SchedulerMgr::StopLoop(int id) {
    Queues& q = Q();
    auto& list = q.intervalTasks;
    auto it = std::find_if(list.begin(), list.end(),
                           [id](const IntervalTime& t) { return t.Id == id && !t.Stopped; });
    if (it == list.end()) return;
    if (q.runningExecuting) {
        it->Stopped = true;  // it may be due in the run: erased when the run ends
        q.intervalsStopped = true;
    } else {
        list.erase(it);
    }
}

platform::RoutineHandle SchedulerMgr::RunRoutine(platform::Routine routine) {
    auto inst = Inst();
    if (!inst) return {};
    return inst->StartRoutine(std::move(routine));
}

void SchedulerMgr::KillRoutine(const platform::RoutineHandle& handle) {
    // Routines are stopped by handle; the instance is made, as for starting, so that both ends agree.
    auto inst = Inst();
    if (!inst) return;
    inst->StopRoutine(handle);
}

void SchedulerMgr::Update() {
    // The queues are shared: only the registered, undisposed instance pumps them (a stray SchedulerMgr
    // added by hand would otherwise run every task twice a frame).
    if (Disposed() || detail::SlotOf<SchedulerMgr>().inst.get() != this) return;
    Queues& q = Q();
    if (q.runningExecuting) return;
    platform::Clock& clock = platform::CurrentClock();

    // 1.
    q.now = static_cast<float>(clock.RealtimeSinceStartup());

    // 2. The walk re-reads the size: listeners added meanwhile are reached in this walk.
    ++q.listenerWalks;
    for (size_t i = 0; i < q.frameTasks.size(); ++i) {
        FrameListenerNode* node = q.frameTasks[i].get();
        if (!node->m_listed) continue;
        try {
            node->m_task();
        } catch (...) {
            LogTaskException();
            if (node->m_listed) Unlist(*node);
        }
    }
    if (--q.listenerWalks == 0 && q.unlistedCount > 0) {
        // Removed during the walk: their tasks could not be dropped while it ran.
        for (auto& node : q.frameTasks)
            if (!node->m_listed) node->m_task = nullptr;
        CompactListeners(q);
    }

    // 3.
    {
        std::lock_guard lock(q.postLock);
        q.executing.insert(q.executing.end(), std::make_move_iterator(q.postTasks.begin()),
                           std::make_move_iterator(q.postTasks.end()));
        q.postTasks.clear();
    }

    // 4.
    q.executing.insert(q.executing.end(), std::make_move_iterator(q.nextFrameTasks.begin()),
                       std::make_move_iterator(q.nextFrameTasks.end()));
    q.nextFrameTasks.clear();

    // 5. A first pass over the packed times finds whether anything is due at all.
    const float now = q.now;
    {
        // Counted rather than or-ed: the compiler vectorises an integer sum, not a bool reduction.
        int due = 0;
        for (float time : q.delayTasks.times)
            due += time <= now;
        CollectDue(q, q.delayTasks, due > 0, [now](float time) { return time <= now; });
    }

    // 6.
    {
        const float scaledDt = clock.DeltaTime();
        int due = 0;
        for (float& time : q.delayTasksWithScale.times) {
            time -= scaledDt;
            due += time < 0;
        }
        CollectDue(q, q.delayTasksWithScale, due > 0, [](float time) { return time < 0; });
    }

    // 7.
    const float unscaledDt = clock.UnscaledDeltaTime();
    const auto intervalCount = static_cast<uint32_t>(q.intervalTasks.size());
    if (q.dueIntervals.capacity() < intervalCount) q.dueIntervals.reserve(intervalCount);
    IntervalTime* const intervals = q.intervalTasks.data();  // nothing below adds or removes loops
    for (uint32_t i = 0; i < intervalCount; ++i) {
        IntervalTime& task = intervals[i];
        task.LeftTime -= unscaledDt;
        if (task.LeftTime <= 0) {
            q.dueIntervals.push_back(i);
            task.LeftTime = task.Interval;
        }
    }

    // 8. No task is added to `executing` or `dueIntervals` while they run; ClearAll (a task disposing the
    // scheduler) ends the run instead of clearing them under the running task.
    q.runningExecuting = true;
    q.executingCleared = false;
    for (size_t i = 0; i < q.executing.size() && !q.executingCleared; ++i) {
        try {
            q.executing[i]();
        } catch (...) {
            LogTaskException();
        }
    }
    // A task may add loops (the vector may move under a running delegate, which its call tolerates).
    for (size_t i = 0; i < q.dueIntervals.size() && !q.executingCleared; ++i) {
        try {
            q.intervalTasks[q.dueIntervals[i]].Task();
        } catch (...) {
            LogTaskException();
        }
    }
    q.runningExecuting = false;
    q.executingCleared = false;
    q.executing.clear();
    q.dueIntervals.clear();
    if (q.intervalsStopped) {
        q.intervalsStopped = false;
        std::erase_if(q.intervalTasks, [](const IntervalTime& t) { return t.Stopped; });
    }
}

void SchedulerMgr::OnDispose() {
    ClearAll();
}

void SchedulerMgr::Unlist(FrameListenerNode& node) {
    Queues& q = Q();
    node.m_listed = false;
    ++q.unlistedCount;
    // A removed node's task is dropped at once when no listener can be running from it, so that a
    // listener holding its own node (a timer) does not keep itself alive; during a walk, after it.
    if (q.listenerWalks == 0) node.m_task = nullptr;
}

void SchedulerMgr::ClearAll() {
    Queues& q = Q();
    for (auto& node : q.frameTasks) {
        if (node->m_listed) Unlist(*node);
    }
    if (q.listenerWalks == 0) CompactListeners(q);

    if (q.runningExecuting) {
        q.executingCleared = true;
        for (IntervalTime& task : q.intervalTasks)
            task.Stopped = true;
        q.intervalsStopped = true;
    } else {
        q.executing.clear();
        q.dueIntervals.clear();
        q.intervalTasks.clear();
    }
    {
        std::lock_guard lock(q.postLock);
        q.postTasks.clear();
    }
    q.nextFrameTasks.clear();
    q.delayTasks.clear();
    q.delayTasksWithScale.clear();
}

const platform::HostRegistration SchedulerMgr::s_host({"scheduler", {"singletons"}, nullptr, [] {
    Queues& q = Q();
    q.listenerWalks = 0;
    q.runningExecuting = false;
    ClearAll();
    q.executing.clear();
    q.dueIntervals.clear();
    q.intervalTasks.clear();
    q.intervalsStopped = false;
    q.now = 0;
}});

}  // namespace kavo
