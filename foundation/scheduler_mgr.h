// The framework's per-frame task pump: frame listeners, tasks posted from any thread, next-frame tasks,
// delays in real or scaled time, repeating interval tasks and engine routines.
//
//   auto node = SchedulerMgr::AddFrameListener([] { ... });   // every frame, until RemoveFrameListener(node)
//   SchedulerMgr::PostTask([] { ... });                        // from any thread; runs at the next pump
//   SchedulerMgr::Delay(task, 0.5f);                           // 0.5 s of real time
//   SchedulerMgr::DelayWithScale(task, 0.5f);                  // 0.5 s of game time (stops at time scale 0)
//   int id = SchedulerMgr::Loop(task, 1.0f);  SchedulerMgr::StopLoop(id);
//
// Units: durations are float seconds; the clock is in the name: Delay counts real time, DelayWithScale
// scaled game time, Loop unscaled time.
//
// The interface and the queues are static, but the pump is the per-frame update of the SchedulerMgr
// component singleton: nothing queued runs until something has taken SchedulerMgr::Inst(). Making the
// instance clears the queues (work queued before it existed is dropped, with a warning), and so does
// disposing it.
//
// One pump, in this order:
//   1. now = real time since start-up;
//   2. frame listeners, in order of addition (one that throws is logged and removed; one removed during
//      the walk is not called; one added during the walk is called in it);
//   3. posted tasks, in posting order; 4. next-frame tasks (those added while they run wait a pump);
//   5. real-time delays that are due, then 6. scaled delays whose remaining time went below 0, each list
//      from its newest entry to its oldest (so delays due in the same frame run newest first);
//   7. interval tasks whose time ran out (at most once per frame; the remainder is dropped);
//   then the tasks collected by 3-7 run in that order; one that throws is logged and the rest still run.
// A pump asked for by one of those tasks does nothing (the one running is not finished).
//
// Delay records are held by value, their due times apart from their tasks, so that a frame's walk reads
// contiguous floats; the lists keep their capacity, so steady use allocates nothing.
//
// Only PostTask may be called from other threads; everything else, task execution included, belongs to
// the main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/component_singleton.h"
#include "platform/core/delegate.h"
#include "platform/scene/routine.h"

namespace kavo::platform {
class HostRegistration;
}

namespace kavo {

class SchedulerMgr;

// A frame listener's entry in the scheduler; the handle AddFrameListener gives back.
class FrameListenerNode {
  public:
    // Still called every frame (not removed, not cleared).
    bool IsListed() const { return m_listed; }

  private:
    friend class SchedulerMgr;
    Delegate<void()> m_task;
    bool m_listed = true;
};
using FrameListenerHandle = std::shared_ptr<FrameListenerNode>;

class SchedulerMgr final : public ComponentSingleton<SchedulerMgr> {
  public:
    using Action = Delegate<void()>;

    // An interval task, stored in place. A loop stopped while due tasks run stays, marked, until the run
    // ends (a due one still runs in it, as it was due).
    struct IntervalTime {
        int Id = 0;
        float LeftTime = 0;  // seconds
        float Interval = 0;  // seconds
        Action Task;
        bool Stopped = false;
    };

    // Clears every queue (see ClearAll), warning when that drops work queued before the instance existed.
    SchedulerMgr();

    // Appends a listener run at every pump; the node is the handle to remove it by.
    static FrameListenerHandle AddFrameListener(Action task);
    // Removing a node that is no longer listed, or a null one, does nothing.
    static void RemoveFrameListener(const FrameListenerHandle& node);

    // Runs the task at the next pump. Callable from any thread.
    static void PostTask(Action task);
    // Runs the task at the next pump.
    static void Delay(Action task);
    // Runs the task at the first pump at or after real time since start-up + seconds.
    static void Delay(Action task, float seconds);
    // Runs the task once more than `seconds` of scaled game time have passed.
    static void DelayWithScale(Action task, float seconds);
    // Runs the task every `interval` seconds of unscaled time; the id is the task's hash, so equal tasks
    // get equal ids.
    static int Loop(Action task, float interval);
    // Removes the oldest interval task with this id; nothing when none has it.
    static void StopLoop(int id);

    // Starts an engine routine on the scheduler's component (making the instance when needed); an invalid
    // handle when there can be no instance.
    static platform::RoutineHandle RunRoutine(platform::Routine routine);
    // Stops a routine RunRoutine started; an ended routine or an invalid handle is ignored.
    static void KillRoutine(const platform::RoutineHandle& handle);

    // The pump (the engine calls it every frame).
    void Update() override;


  protected:
    void OnDispose() override;

  private:
    static const platform::HostRegistration s_host;  // empty queues with each host
    // Empties every queue.
    static void ClearAll();
    static void Unlist(FrameListenerNode& node);
};

}  // namespace kavo
