/*
 * Counts timers down once per frame through scheduler listeners. Repeat and Delay build the timer
 * first, then register a listener that holds a shared reference to it and calls Tick. Dispose
 * gives the listener's handle back, which ends the ticking.
 */
#include "foundation/timers.h"

#include <utility>

#include "foundation/logger.h"
#include "platform/core/errors.h"
#include "platform/runtime/world.h"

namespace kavo {

RepeatedTimer::RepeatedTimer(float delay, float interval, Action task)
    : leftTime(delay), repeatTime(interval), task(std::move(task)) {}

std::shared_ptr<RepeatedTimer> RepeatedTimer::Repeat(float interval, Action task) {
    return Repeat(interval, interval, std::move(task));
}

std::shared_ptr<RepeatedTimer> RepeatedTimer::Repeat(float delay, float interval, Action task) {
    auto timer = std::make_shared<RepeatedTimer>(delay, interval, std::move(task));
    // The listener keeps the timer alive until Dispose() removes it.
    timer->updateHandle = SchedulerMgr::AddFrameListener([timer] { timer->Tick(); });
    return timer;
}

void RepeatedTimer::Tick() {
    // Speed scales the elapsed time, so a 1 second wait at speed 2 ends after about 0.5 seconds,
    // and speed 0 pauses it.
    leftTime -= platform::CurrentClock().DeltaTime() * speed;
    if (leftTime > 0) return;
    try {
        task();
    } catch (...) {
        Logger::LogError(DescribeCurrentException());
    }
    // Set after the task, even one that threw. With 0.02 left and a 0.05 frame, the 0.03 overshoot
    // is lost, so periods stretch to whole frames.
    leftTime = repeatTime;
}

void RepeatedTimer::Dispose() {
    if (!updateHandle) return;
    // The handle is emptied before the removal call runs, so a nested or later Dispose returns
    // early.
    SchedulerMgr::RemoveFrameListener(std::exchange(updateHandle, nullptr));
}

DelayTimer::DelayTimer(float delay, Action task) : delayTime(delay), leftTime(delay), task(std::move(task)) {}

std::shared_ptr<DelayTimer> DelayTimer::Delay(float delay, Action task) {
    auto timer = std::make_shared<DelayTimer>(delay, std::move(task));
    timer->updateHandle = SchedulerMgr::AddFrameListener([timer] { timer->Tick(); });
    return timer;
}

void DelayTimer::Tick() {
    leftTime -= platform::CurrentClock().DeltaTime();
    if (leftTime > 0) return;
    if (task) {
        try {
            task();
        } catch (...) {
            Logger::LogError(DescribeCurrentException());
        }
    }
    // Reached after a throwing task too; if the task already disposed the timer, this does
    // nothing.
    Dispose();
}

void DelayTimer::Dispose() {
    if (!updateHandle) return;
    SchedulerMgr::RemoveFrameListener(std::exchange(updateHandle, nullptr));
}

}  // namespace kavo
