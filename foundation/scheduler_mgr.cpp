#include "foundation/scheduler_mgr.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/logger.h"
#include "foundation/object_pool.h"
#include "platform/core/errors.h"
#include "platform/runtime/world.h"

namespace kavo {

namespace {

using Action = SchedulerMgr::Action;
using DelayTime = SchedulerMgr::DelayTime;
using IntervalTime = SchedulerMgr::IntervalTime;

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
    bool runningExecuting = false;
    bool executingCleared = false;  // ClearAll ran while `executing` was being run

    std::mutex postLock;
    std::vector<Action> postTasks;  // guarded by postLock

    std::vector<Action> nextFrameTasks;
    std::vector<std::unique_ptr<DelayTime>> delayTasks;
    std::vector<std::unique_ptr<DelayTime>> delayTasksWithScale;
    ObjectPool<DelayTime> DelayTimePool;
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

void ReleaseDelays(Queues& q, std::vector<std::unique_ptr<DelayTime>>& list) {
    for (auto& record : list) {
        if (!record) continue;
        record->Task = nullptr;
        q.DelayTimePool.Release(std::move(record));
    }
    list.clear();
}

std::unique_ptr<DelayTime> MakeDelay(Queues& q, Action task, float time) {
    auto record = q.DelayTimePool.Get();
    record->Time = time;
    record->Task = std::move(task);
    return record;
}

int LoopId(const Action& task) {
    const uint64_t hash = task.Hash();
    return static_cast<int32_t>(static_cast<uint32_t>(hash ^ (hash >> 32)));
}

// Moves the due records' tasks to `executing`, newest entry first, and keeps the rest in order.
template <class IsDue>
void CollectDue(Queues& q, std::vector<std::unique_ptr<DelayTime>>& list, IsDue isDue) {
    bool any = false;
    for (size_t i = list.size(); i-- > 0;) {
        DelayTime& record = *list[i];
        if (!isDue(record)) continue;
        q.executing.push_back(std::move(record.Task));
        record.Task = nullptr;
        q.DelayTimePool.Release(std::move(list[i]));
        any = true;
    }
    if (any) std::erase(list, nullptr);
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
    Queues& q = Q();
    const float now = static_cast<float>(platform::CurrentClock().RealtimeSinceStartup());
    q.delayTasks.push_back(MakeDelay(q, std::move(task), now + seconds));
}

void SchedulerMgr::DelayWithScale(Action task, float seconds) {
    Queues& q = Q();
    q.delayTasksWithScale.push_back(MakeDelay(q, std::move(task), seconds));
}

int SchedulerMgr::Loop(Action task, float interval) {
    const int id = LoopId(task);
    Q().intervalTasks.push_back(IntervalTime{id, interval, interval, std::move(task)});
    return id;
}

void SchedulerMgr::StopLoop(int id) {
    auto& list = Q().intervalTasks;
    auto it = std::find_if(list.begin(), list.end(), [id](const IntervalTime& t) { return t.Id == id; });
    if (it != list.end()) list.erase(it);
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

    // 5.
    const float now = q.now;
    CollectDue(q, q.delayTasks, [now](const DelayTime& d) { return d.Time <= now; });

    // 6.
    const float scaledDt = clock.DeltaTime();
    CollectDue(q, q.delayTasksWithScale, [scaledDt](DelayTime& d) {
        d.Time -= scaledDt;
        return d.Time < 0;
    });

    // 7.
    const float unscaledDt = clock.UnscaledDeltaTime();
    for (IntervalTime& task : q.intervalTasks) {
        task.LeftTime -= unscaledDt;
        if (task.LeftTime <= 0) {
            q.executing.push_back(task.Task);
            task.LeftTime = task.Interval;
        }
    }

    // 8. No task is added to `executing` while it runs; ClearAll (a task disposing the scheduler) ends the
    // run instead of clearing the vector under the running task.
    q.runningExecuting = true;
    q.executingCleared = false;
    for (size_t i = 0; i < q.executing.size() && !q.executingCleared; ++i) {
        try {
            q.executing[i]();
        } catch (...) {
            LogTaskException();
        }
    }
    q.runningExecuting = false;
    q.executingCleared = false;
    q.executing.clear();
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
    } else {
        q.executing.clear();
    }
    {
        std::lock_guard lock(q.postLock);
        q.postTasks.clear();
    }
    q.nextFrameTasks.clear();
    q.intervalTasks.clear();
    ReleaseDelays(q, q.delayTasks);
    ReleaseDelays(q, q.delayTasksWithScale);
}

void SchedulerMgr::ResetForTests() {
    Queues& q = Q();
    q.listenerWalks = 0;
    q.runningExecuting = false;
    ClearAll();
    q.executing.clear();
    q.DelayTimePool = ObjectPool<DelayTime>();
    q.now = 0;
}

}  // namespace kavo
