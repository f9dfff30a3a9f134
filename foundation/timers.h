// Small timers on the scheduler's frame listeners, counting scaled game time in float seconds.
//
//   auto timer = RepeatedTimer::Repeat(1.0f, [] { ... });   // every second, until timer->Dispose()
//   DelayTimer::Delay(0.5f, [] { ... });                    // once, then it disposes itself
//
// A timer runs until it is disposed, whether or not the caller keeps the handle (its frame listener holds
// it). Like every frame listener, a timer only advances while the SchedulerMgr instance exists. A task
// that throws is logged as an error and the timer goes on. Main thread only.
#pragma once

#include <memory>

#include "foundation/scheduler_mgr.h"
#include "platform/core/ref_object.h"

namespace kavo {

class RepeatedTimer final : public RefObject {
  public:
    using Action = SchedulerMgr::Action;

    // First run after `interval`, then every `interval` seconds.
    static std::shared_ptr<RepeatedTimer> Repeat(float interval, Action task);
    // First run after `delay`, then every `interval` seconds.
    static std::shared_ptr<RepeatedTimer> Repeat(float delay, float interval, Action task);

    // Multiplies the time the timer counts per frame (1 at start).
    float Speed() const { return speed; }
    void SetSpeed(float value) { speed = value; }
    float LeftTime() const { return leftTime; }
    float RepeatTime() const { return repeatTime; }

    // Removes the frame listener; a second call does nothing.
    void Dispose();

    RepeatedTimer(float delay, float interval, Action task);

  private:
    // At most one run per frame; the remainder is dropped.
    void Tick();

    FrameListenerHandle updateHandle;
    float leftTime;
    float repeatTime;
    float speed = 1;
    Action task;
};

class DelayTimer final : public RefObject {
  public:
    using Action = SchedulerMgr::Action;

    // Runs `task` (when there is one) once `delay` seconds have passed, then disposes itself.
    static std::shared_ptr<DelayTimer> Delay(float delay, Action task);

    float LeftTime() const { return leftTime; }

    // Removes the frame listener (the task will not run); a second call does nothing.
    void Dispose();

    DelayTimer(float delay, Action task);

  private:
    void Tick();

    FrameListenerHandle updateHandle;
    float delayTime;
    float leftTime;
    Action task;
};

}  // namespace kavo
