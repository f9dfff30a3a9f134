/*
 * Tests the scheduler's static queues, which one SchedulerMgr instance empties once per frame, and
 * the timers and tick counter that go with it. Tests queue recording actions, step the world with
 * Frames, and compare the recorded order or counts. Work queued before the instance exists is
 * dropped when the instance is made, so most tests call Start first. A pump runs frame listeners,
 * posted tasks, next-frame tasks, real-time delays, scaled delays and interval loops, in that
 * order. Many tests change or dispose the scheduler from inside a running task, where the walk
 * over a queue must stay valid.
 */
#include "foundation/scheduler_mgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app_tick.h"
#include "foundation/singleton_mgr.h"
#include "foundation/timers.h"
#include "platform/core/errors.h"
#include "platform/scene/scene_object.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {
namespace scheduler_mgr_test {

using platform::LogLevel;
using Strings = std::vector<std::string>;

// The log text expected for each thrown "boom", built by the same function the tests rely on for
// describing exceptions.
const std::string kBoom = DescribeException(InvalidOperationError("boom"));

// Prepares the singletons but does not create the scheduler, so that tests can also queue work
// before it exists.
class SchedulerTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        SingletonMgr::Initialize();
    }
    // Takes the instance (which starts the pump) and forgets its log lines.
    void Start() {
        // A failed ASSERT leaves Start alone, not the test that called it.
        ASSERT_NE(SchedulerMgr::Inst(), nullptr);
        log().Clear();
    }
    // The action keeps a pointer to the fixture, so it must not run after the test has ended.
    SchedulerMgr::Action Record(std::string text) {
        return [this, text] { calls.push_back(text); };
    }
    Strings calls;
};

TEST_F(SchedulerTest, OnePumpRunsEachQueueInItsOrder) {
    Start();
    world().GetClock().SetTimeScale(1);
    SchedulerMgr::Delay(Record("real 1"), 0.0f);
    SchedulerMgr::Delay(Record("real 2"), 0.0f);
    SchedulerMgr::Delay(Record("real later"), 10.0f);
    SchedulerMgr::DelayWithScale(Record("scaled 1"), 0.0f);
    SchedulerMgr::DelayWithScale(Record("scaled 2"), 0.0f);
    SchedulerMgr::Loop(Record("interval"), 0.01f);
    SchedulerMgr::Delay(Record("next frame"));
    SchedulerMgr::PostTask(Record("posted"));
    SchedulerMgr::AddFrameListener(Record("listener"));

    Frames(1);
    // Delays within one list run newest first, which puts "real 2" before "real 1"; posted tasks
    // and listeners keep their order.
    EXPECT_EQ(calls, (Strings{"listener", "posted", "next frame", "real 2", "real 1", "scaled 2", "scaled 1",
                              "interval"}));
    calls.clear();
    Frames(1);
    // One-shot work is gone, the 10 s delay is still waiting, and the listener and the loop
    // repeat.
    EXPECT_EQ(calls, (Strings{"listener", "interval"}));
}

TEST_F(SchedulerTest, WithoutTheInstanceNothingRunsAndMakingItDropsTheQueuedWork) {
    // One entry of each of the six kinds, which is where the 6 in the warning comes from.
    SchedulerMgr::PostTask(Record("posted"));
    SchedulerMgr::Delay(Record("next"));
    SchedulerMgr::Delay(Record("real"), 0.1f);
    SchedulerMgr::DelayWithScale(Record("scaled"), 0.1f);
    SchedulerMgr::Loop(Record("loop"), 0.1f);
    auto node = SchedulerMgr::AddFrameListener(Record("listener"));
    Frames(30);
    EXPECT_TRUE(calls.empty());

    ASSERT_NE(SchedulerMgr::Inst(), nullptr);
    EXPECT_EQ(log().Texts(LogLevel::Warning),
              (Strings{"SchedulerMgr: 6 task(s) queued before the scheduler existed are dropped; take "
                       "SchedulerMgr::Inst() before queueing work"}));
    // Dropping the queues also unlinks the node, so a handle kept by a caller reports the truth.
    EXPECT_FALSE(node->IsListed());
    Frames(30);
    EXPECT_TRUE(calls.empty());

    // Work queued once the instance exists runs; an empty scheduler made later warns of nothing.
    SchedulerMgr::PostTask(Record("after"));
    Frames(1);
    EXPECT_EQ(calls, Strings{"after"});
}

TEST_F(SchedulerTest, MakingTheInstanceWithEmptyQueuesWarnsOfNothing) {
    Start();
    EXPECT_EQ(log().Count(LogLevel::Warning), 0u);
    // Disposing with nothing queued and making a second instance must be as quiet as making the
    // first.
    SchedulerMgr::DisposeInst();
    Frames(1);
    ASSERT_NE(SchedulerMgr::Inst(), nullptr);
    EXPECT_EQ(log().Count(LogLevel::Warning), 0u);
}

TEST_F(SchedulerTest, AListenerRemovedDuringTheWalkIsNotCalledAndTheWalkGoesOn) {
    Start();
    // Declared ahead so that the first listener can capture it by reference; it is filled in
    // below, before a frame runs.
    FrameListenerHandle second;
    SchedulerMgr::AddFrameListener([&] {
        calls.push_back("first");
        SchedulerMgr::RemoveFrameListener(second);  // the successor, already taken by a naive walk
    });
    second = SchedulerMgr::AddFrameListener(Record("second"));
    SchedulerMgr::AddFrameListener(Record("third"));
    Frames(2);
    // A walk that fetched the next node before calling the first listener would still call
    // "second". In the second frame the removal is repeated on an unlisted node and does nothing.
    EXPECT_EQ(calls, (Strings{"first", "third", "first", "third"}));
    EXPECT_FALSE(second->IsListed());
}

TEST_F(SchedulerTest, AListenerMayRemoveItselfOrAddAnotherDuringTheWalk) {
    Start();
    FrameListenerHandle self;
    self = SchedulerMgr::AddFrameListener([&] {
        calls.push_back("once");
        SchedulerMgr::RemoveFrameListener(self);
        SchedulerMgr::AddFrameListener(Record("added"));
    });
    Frames(2);
    // The new listener is appended while the walk is under way and is still reached in the same
    // frame, so "added" appears once in each of the two frames.
    EXPECT_EQ(calls, (Strings{"once", "added", "added"}));
}

TEST_F(SchedulerTest, RemovingANodeThatIsNoLongerListedDoesNothing) {
    Start();
    auto a = SchedulerMgr::AddFrameListener(Record("a"));
    SchedulerMgr::AddFrameListener(Record("b"));
    SchedulerMgr::RemoveFrameListener(a);
    // The handle still points to the node, but the node is off the list; unlinking it again must
    // not disturb "b".
    EXPECT_NO_THROW(SchedulerMgr::RemoveFrameListener(a));
    EXPECT_NO_THROW(SchedulerMgr::RemoveFrameListener(nullptr));
    Frames(1);
    EXPECT_EQ(calls, Strings{"b"});

    // Nodes cleared by the scheduler's disposal are no longer listed either.
    auto c = SchedulerMgr::AddFrameListener(Record("c"));
    SchedulerMgr::DisposeInst();
    EXPECT_FALSE(c->IsListed());
    EXPECT_NO_THROW(SchedulerMgr::RemoveFrameListener(c));
}

TEST_F(SchedulerTest, ThrowingListenersAreDroppedThrowingTasksAreLoggedAndTheRestRun) {
    Start();
    auto thrower = [] { throw InvalidOperationError("boom"); };
    auto bad = SchedulerMgr::AddFrameListener(thrower);
    SchedulerMgr::AddFrameListener(Record("listener"));
    SchedulerMgr::PostTask(thrower);
    SchedulerMgr::PostTask(Record("posted"));
    SchedulerMgr::Loop(thrower, 0.01f);
    SchedulerMgr::Delay(Record("next"));

    Frames(1);
    EXPECT_EQ(calls, (Strings{"listener", "posted", "next"}));
    // One line each from the listener, the posted task and the loop. Every exception is caught at
    // its own call, so the actions behind it still run.
    EXPECT_EQ(log().Texts(LogLevel::Error), (Strings{kBoom, kBoom, kBoom}));
    EXPECT_FALSE(bad->IsListed());

    // The listener is gone; the interval task stays and throws again.
    log().Clear();
    Frames(1);
    // A single line now: the thrower among the listeners was removed, the posted one ran once, and
    // only the loop is left to throw.
    EXPECT_EQ(log().Texts(LogLevel::Error), Strings{kBoom});
}

TEST_F(SchedulerTest, NextFrameTasksAddedWhileTheyRunWaitForTheFollowingPump) {
    Start();
    SchedulerMgr::Delay([&] {
        calls.push_back("first");
        SchedulerMgr::Delay(Record("second"));
    });
    Frames(1);
    // "second" was queued while the next-frame tasks were running and is kept for the next pump.
    // Otherwise a task that queues itself again would never let the frame end.
    EXPECT_EQ(calls, Strings{"first"});
    Frames(1);
    EXPECT_EQ(calls, (Strings{"first", "second"}));
}

TEST_F(SchedulerTest, DelaysCountTheirOwnClock) {
    Start();
    // Real-time delays are due at <= their time, scaled ones once their remaining time is below 0.
    SchedulerMgr::Delay(Record("real"), 0.5f);
    SchedulerMgr::DelayWithScale(Record("scaled"), 0.5f);
    Frames(1, 0.5);
    // After 0.5 s the real delay has reached its time and runs. The scaled one has 0.5 - 0.5 = 0
    // left, which is not below 0, so it needs one more frame.
    EXPECT_EQ(calls, Strings{"real"});
    Frames(1, 0.5);
    EXPECT_EQ(calls, (Strings{"real", "scaled"}));

    // At time scale 0 scaled delays stand still, real ones do not.
    calls.clear();
    world().GetClock().SetTimeScale(0);
    SchedulerMgr::Delay(Record("real"), 1.0f);
    SchedulerMgr::DelayWithScale(Record("scaled"), 0.25f);
    Frames(10, 0.25);
    // Ten frames add 2.5 s of real time, more than the 1 s needed, while the scaled delay still
    // has its full 0.25 s.
    EXPECT_EQ(calls, Strings{"real"});
    world().GetClock().SetTimeScale(1);
    // Two frames, because the first brings the remaining time to exactly 0 and only the second
    // takes it below.
    Frames(2, 0.25);
    EXPECT_EQ(calls, (Strings{"real", "scaled"}));
}

TEST_F(SchedulerTest, DueDelaysLeaveNewestFirstAndTheOthersKeepTheirOrderAndTime) {
    Start();
    world().GetClock().SetTimeScale(1);
    // Due and pending entries interleaved, in both lists: the due ones leave, the rest close up in order.
    for (int i = 0; i < 6; ++i) {
        // Even entries are due after 0.1 s and odd ones after 0.6 s, so due and waiting entries
        // alternate in the list.
        const bool soon = i % 2 == 0;
        SchedulerMgr::Delay(Record("real " + std::to_string(i)), soon ? 0.1f : 0.6f);
        SchedulerMgr::DelayWithScale(Record("scaled " + std::to_string(i)), soon ? 0.1f : 0.6f);
    }
    Frames(1, 0.25);
    // At 0.25 s the three even entries are due, and they run from the newest, 4, to the oldest, 0.
    EXPECT_EQ(calls, (Strings{"real 4", "real 2", "real 0", "scaled 4", "scaled 2", "scaled 0"}));
    calls.clear();
    Frames(1, 0.25);
    // At 0.5 s the odd entries are still short of 0.6 s. Removing their neighbours must not have
    // changed their time.
    EXPECT_EQ(calls, Strings{});
    Frames(1, 0.25);
    EXPECT_EQ(calls, (Strings{"real 5", "real 3", "real 1", "scaled 5", "scaled 3", "scaled 1"}));
    calls.clear();
    Frames(4, 0.25);
    // Nothing is left over: an entry that had been moved but not removed would run a second time
    // here.
    EXPECT_EQ(calls, Strings{});
}

TEST_F(SchedulerTest, LoopsStoppedOrAddedByADueTaskRunAsTheyWereDueThen) {
    Start();
    int stopped = 0;
    int added = 0;
    // Kept in one variable because copies of the same action share a loop id, which the StopLoop
    // below depends on.
    const SchedulerMgr::Action stoppedTask = [&] { ++stopped; };
    SchedulerMgr::Loop(
        [&] {
            // The inner Loop adds a new copy and returns the shared id; StopLoop then removes the
            // oldest loop with that id and leaves the new copy in place.
            SchedulerMgr::StopLoop(SchedulerMgr::Loop(stoppedTask, 0.0f));  // the older one, due now
            SchedulerMgr::Loop([&] { ++added; }, 0.0f);
        },
        0.0f);
    SchedulerMgr::Loop(stoppedTask, 0.0f);
    Frames(1);
    // The set of due loops is fixed when the run begins, so a loop removed by an earlier one in
    // the same run still gets this last call.
    EXPECT_EQ(stopped, 1);  // it was due when the run began
    EXPECT_EQ(added, 0);    // added during the run: from the next pump
    Frames(1);
    // The copy added in the first run is stopped in this one, yet runs: it was due.
    EXPECT_EQ(stopped, 2);
    // The loop added in the first pump ran in the second; the one added during the second is still
    // waiting for a third.
    EXPECT_EQ(added, 1);
}

TEST_F(SchedulerTest, ALoopThatDisposesTheSchedulerEndsTheRunAndLeavesNoLoop) {
    Start();
    SchedulerMgr::Loop(
        [&] {
            calls.push_back("disposer");
            SchedulerMgr::DisposeInst();
        },
        0.0f);
    SchedulerMgr::Loop(Record("dropped"), 0.0f);
    Frames(1);
    // The disposal ends the run even though "dropped" was also due, which is stricter than
    // StopLoop, where a due loop still runs.
    EXPECT_EQ(calls, Strings{"disposer"});
    // A new instance shows that neither loop survived in the shared queues.
    Start();
    Frames(2);
    EXPECT_EQ(calls, Strings{"disposer"});
}

TEST_F(SchedulerTest, APumpAskedForByARunningTaskDoesNothing) {
    Start();
    SchedulerMgr::Loop(Record("loop"), 0.0f);
    SchedulerMgr::PostTask([&] {
        calls.push_back("pumper");
        // Calls the pump from inside the pump. The inner call returns at once, so "loop" runs a
        // single time, at its normal place after the posted tasks.
        SchedulerMgr::Inst()->Update();
    });
    Frames(1);
    EXPECT_EQ(calls, (Strings{"pumper", "loop"}));
}

TEST_F(SchedulerTest, LoopsShareTheIdsOfEqualTasksAndStopLoopRemovesTheOldest) {
    Start();
    int fast = 0;
    SchedulerMgr::Action task = [&] { ++fast; };
    const int first = SchedulerMgr::Loop(task, 0.1f);
    const int second = SchedulerMgr::Loop(task, 1.0f);
    // The id belongs to the action, not to the registration, so both loops answer to it and an id
    // alone cannot pick one of them.
    EXPECT_EQ(first, second);
    EXPECT_NE(SchedulerMgr::Loop(Record("other"), 100.0f), first);

    SchedulerMgr::StopLoop(first);  // the 0.1 s loop, not the 1 s one
    Frames(10, 0.1);
    // About 1 s passes, enough for one run of the 1 s loop. Had that one been stopped instead, the
    // 0.1 s loop would have run many times.
    EXPECT_EQ(fast, 1);
    SchedulerMgr::StopLoop(first);
    SchedulerMgr::StopLoop(first);  // none left: nothing happens
    Frames(20, 0.1);
    EXPECT_EQ(fast, 1);
}

TEST_F(SchedulerTest, AnIntervalShorterThanAFrameRunsOncePerFrame) {
    Start();
    int runs = 0;
    SchedulerMgr::Loop([&] { ++runs; }, 0.01f);
    Frames(30, 1.0 / 30);
    // A frame of 1/30 s covers three intervals of 0.01 s, but the missed ones are not made up.
    EXPECT_EQ(runs, 30);
}

TEST_F(SchedulerTest, IntervalsCountUnscaledTime) {
    Start();
    world().GetClock().SetTimeScale(0);
    int runs = 0;
    SchedulerMgr::Loop([&] { ++runs; }, 0.5f);
    Frames(4, 0.25);
    // Four frames of 0.25 s make 1 s, two intervals of 0.5 s, although the time scale is 0.
    EXPECT_EQ(runs, 2);
}

TEST_F(SchedulerTest, PostedTasksFromFourThreadsRunOnceEachOnTheMainThread) {
    Start();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 5000;
    std::vector<int> runs(kThreads * kPerThread, 0);
    std::atomic<int> offMain{0};
    const auto mainThread = std::this_thread::get_id();
    std::atomic<int> finished{0};
    // Holds the threads back until all four exist, so that their posts overlap.
    std::atomic<bool> go{false};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                // Gives each of the 20000 tasks its own slot: thread 2's first task, for example,
                // uses slot 10000.
                const int index = t * kPerThread + i;
                SchedulerMgr::PostTask([&runs, &offMain, mainThread, index] {
                    if (std::this_thread::get_id() != mainThread) ++offMain;
                    ++runs[index];
                });
            }
            ++finished;
        });
    }
    go = true;
    int frames = 0;
    while (finished.load() < kThreads) {
        // Pumps while the threads are still posting, so that adding to the queue and emptying it
        // really compete.
        world().Step(1.0 / 60);
        ++frames;
    }
    for (auto& thread : threads)
        thread.join();
    // Tasks posted after the last pump of the loop above are still queued; once the threads have
    // joined, one more frame runs them.
    Frames(1);

    EXPECT_GT(frames, 0);
    EXPECT_EQ(offMain.load(), 0);
    int wrong = 0;
    for (int count : runs)
        wrong += count != 1;
    // A slot other than 1 means a lost task (0) or one run twice (2), so the two errors cannot
    // cancel out as they could in a plain total.
    EXPECT_EQ(wrong, 0);
}

TEST_F(SchedulerTest, DisposingTheSchedulerClearsEveryQueue) {
    Start();
    SchedulerMgr::PostTask(Record("posted"));
    SchedulerMgr::Delay(Record("next"));
    SchedulerMgr::Delay(Record("real"), 0.1f);
    SchedulerMgr::DelayWithScale(Record("scaled"), 0.1f);
    SchedulerMgr::Loop(Record("loop"), 0.1f);
    SchedulerMgr::AddFrameListener(Record("listener"));
    // Disposal must empty all six queues. They are static, so they would otherwise outlive the
    // instance.
    SchedulerMgr::DisposeInst();
    Frames(2);
    ASSERT_NE(SchedulerMgr::Inst(), nullptr);
    Frames(30);
    EXPECT_TRUE(calls.empty());
    // A leftover entry would have caused the warning about dropped tasks when the second instance
    // was made.
    EXPECT_EQ(log().Count(LogLevel::Warning), 0u);
}

TEST_F(SchedulerTest, ATaskThatDisposesTheSchedulerEndsTheFramesRun) {
    Start();
    SchedulerMgr::PostTask([&] {
        calls.push_back("disposer");
        SchedulerMgr::DisposeInst();
    });
    SchedulerMgr::PostTask(Record("dropped"));
    Frames(1);
    // "dropped" was already queued for the same frame, yet it does not run once the scheduler is
    // gone.
    EXPECT_EQ(calls, Strings{"disposer"});
}

TEST_F(SchedulerTest, AListenerThatDisposesTheSchedulerEndsTheWalk) {
    Start();
    SchedulerMgr::AddFrameListener([&] {
        calls.push_back("disposer");
        SchedulerMgr::DisposeInst();
    });
    SchedulerMgr::AddFrameListener(Record("dropped"));
    SchedulerMgr::PostTask(Record("dropped"));
    Frames(3);
    // The second listener and the posted task are both dropped: the end of the walk ends the rest
    // of the pump as well.
    EXPECT_EQ(calls, Strings{"disposer"});
}

TEST_F(SchedulerTest, AStrayInstanceDoesNotPumpTheSharedQueues) {
    Start();
    // A second component made by hand rather than through Inst. It must leave the static queues to
    // the shared instance.
    auto stray = platform::SceneObject::Create("stray")->AddComponent<SchedulerMgr>();
    int runs = 0;
    SchedulerMgr::Loop([&] { ++runs; }, 0.01f);
    Frames(3);
    EXPECT_EQ(runs, 3);
}

// The counter is taken by reference and must outlive the routine. It counts before the first wait,
// so starting the routine already adds 1.
platform::Routine CountFrames(int& frames) {
    for (;;) {
        ++frames;
        co_await platform::WaitForNextFrame{};
    }
}

TEST_F(SchedulerTest, RoutinesRunOnTheSchedulersComponentUntilKilled) {
    int frames = 0;
    auto handle = SchedulerMgr::RunRoutine(CountFrames(frames));  // makes the instance
    ASSERT_TRUE(handle.IsValid());
    EXPECT_TRUE(SchedulerMgr::Exist());
    Frames(3);
    // One count at the start and one for each of the 3 frames.
    EXPECT_EQ(frames, 4);
    SchedulerMgr::KillRoutine(handle);
    Frames(3);
    EXPECT_EQ(frames, 4);
    // The handle outlives its routine, and killing it a second time has no effect.
    EXPECT_NO_THROW(SchedulerMgr::KillRoutine(handle));
}

// ---- timers ----

TEST_F(SchedulerTest, RepeatedTimersRunAtMostOncePerFrameAndDropTheRemainder) {
    Start();
    int runs = 0;
    auto timer = RepeatedTimer::Repeat(1.0f, [&] { ++runs; });
    EXPECT_EQ(timer->RepeatTime(), 1.0f);
    Frames(3, 0.25);
    EXPECT_EQ(runs, 0);
    // Three frames of 0.25 s leave 1 - 0.75 = 0.25 s.
    EXPECT_EQ(timer->LeftTime(), 0.25f);
    Frames(1, 0.25);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(timer->LeftTime(), 1.0f);

    // A frame longer than the interval still runs it once.
    Frames(1, 3.0);
    EXPECT_EQ(runs, 2);
    // The 3 s frame covers three intervals but gives one run, and the 2 s left over are discarded,
    // so a full interval lies ahead again.
    EXPECT_EQ(timer->LeftTime(), 1.0f);

    timer->SetSpeed(2);
    // At speed 2 each 0.25 s counts as 0.5 s, so two frames fill the 1 s interval.
    Frames(2, 0.25);
    EXPECT_EQ(runs, 3);

    timer->Dispose();
    // Disposing again is harmless.
    timer->Dispose();
    Frames(10, 0.25);
    EXPECT_EQ(runs, 3);
}

TEST_F(SchedulerTest, ARepeatedTimerWaitsItsDelayFirstAndSurvivesAThrowingTask) {
    Start();
    int runs = 0;
    // The first argument is the wait before the first run and the second the interval: runs come
    // at 0.5 s and at 1.5 s.
    auto timer = RepeatedTimer::Repeat(0.5f, 1.0f, [&] {
        ++runs;
        throw InvalidOperationError("boom");
    });
    Frames(2, 0.25);
    EXPECT_EQ(runs, 1);
    Frames(4, 0.25);
    // The timer catches the exception itself. If it reached the frame listener walk, the listener
    // would be dropped and there would be no second run.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(log().Texts(LogLevel::Error), (Strings{kBoom, kBoom}));
    timer->Dispose();
}

TEST_F(SchedulerTest, ADelayTimerRunsOnceAndThenLetsItselfGo) {
    Start();
    int runs = 0;
    std::weak_ptr<DelayTimer> weak;
    {
        auto timer = DelayTimer::Delay(0.5f, [&] { ++runs; });
        // The shared pointer ends with this block, so from here on the weak one shows whether
        // something else keeps the timer alive.
        weak = timer;
    }
    world().GetClock().SetTimeScale(0);
    Frames(10, 0.25);
    // 2.5 s of real time pass without a run, because this timer counts scaled time.
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(weak.expired());  // held by its listener while it waits
    world().GetClock().SetTimeScale(1);
    Frames(4, 0.25);
    EXPECT_EQ(runs, 1);
    // After its run the timer gives up its listener, and with it the last reference to itself.
    EXPECT_TRUE(weak.expired());
}

TEST_F(SchedulerTest, ADisposedOrClearedTimerNeitherRunsNorLingers) {
    Start();
    int runs = 0;
    auto delay = DelayTimer::Delay(0.5f, [&] { ++runs; });
    std::weak_ptr<DelayTimer> weakDelay = delay;
    delay->Dispose();
    delay.reset();
    // Dispose released the listener's reference, so the local pointer was the last one.
    EXPECT_TRUE(weakDelay.expired());

    // The returned pointer is dropped at once, which leaves the listener as the sole owner.
    std::weak_ptr<RepeatedTimer> weakRepeat = RepeatedTimer::Repeat(0.5f, [&] { ++runs; });
    EXPECT_FALSE(weakRepeat.expired());
    SchedulerMgr::DisposeInst();  // clears the listeners
    EXPECT_TRUE(weakRepeat.expired());

    auto empty = DelayTimer::Delay(0.1f, nullptr);
    ASSERT_NE(SchedulerMgr::Inst(), nullptr);
    Frames(10, 0.25);
    EXPECT_EQ(runs, 0);
    // A timer made without a task must not turn into a logged error.
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(SchedulerTest, ATimerDisposedFromItsOwnTaskStopsAndLetsItselfGo) {
    Start();
    int runs = 0;
    std::weak_ptr<RepeatedTimer> weak;
    auto timer = RepeatedTimer::Repeat(0.25f, [&] {
        ++runs;
        // Goes through the weak pointer because a task that owned its timer, while the timer owns
        // the task, would keep both alive.
        weak.lock()->Dispose();
    });
    weak = timer;
    timer.reset();
    Frames(3, 0.25);
    // Three intervals pass but the timer runs once: its own task has disposed it, and it must
    // survive until that call returns.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(weak.expired());
}

// ---- AppTick ----

TEST_F(SchedulerTest, AppTickAddsTheTrueElapsedTimeAcrossAWrapOfTheTickCount) {
    // The ticks are given as uint32_t so that the bit patterns on both sides of a wrap can be
    // written down; the test casts them to the signed type of the tick source.
    struct Case {
        uint32_t from;
        uint32_t to;
        int32_t elapsed;
    };
    const Case cases[] = {
        {1000u, 1250u, 250},
        {0x7FFFFFF0u, 0x80000010u, 0x20},  // INT32_MAX → INT32_MIN: the sign flips
        {0xFFFFFFF0u, 0x00000010u, 0x20},  // the 2^32 wrap
    };
    for (const Case& c : cases) {
        int32_t tick = static_cast<int32_t>(c.from);
        AppTick::SetTickSource([&tick] { return tick; });
        AppTick counter;
        EXPECT_EQ(counter.Get(), 0);
        tick = static_cast<int32_t>(c.to);
        // The difference is taken modulo 2^32: 0x00000010 - 0xFFFFFFF0 is 0x20, or 32 ticks,
        // although the raw count went down.
        EXPECT_EQ(counter.Get(), c.elapsed) << c.from;
        // Asking again without a tick in between gives the same answer, so Get does not restart
        // the count.
        EXPECT_EQ(counter.Get(), c.elapsed) << c.from;
    }
    AppTick::SetTickSource(nullptr);
}

TEST_F(SchedulerTest, AppTickCountStartsAtZeroAndItsCountWrapsAfterInt32Max) {
    int32_t tick = 5;
    AppTick::SetTickSource([&tick] { return tick; });
    // The source already stands at 5, yet the count is 0: it is measured from a starting tick, not
    // taken from the raw value.
    EXPECT_EQ(AppTick::Count(), 0);
    tick += 40;
    EXPECT_EQ(AppTick::Count(), 40);

    AppTick counter;
    // Added as unsigned because the sum, 45 + 0x7FFFFFFF, does not fit in int32_t, and signed
    // overflow is undefined.
    tick = static_cast<int32_t>(static_cast<uint32_t>(tick) + 0x7FFFFFFFu);
    EXPECT_EQ(counter.Get(), 0x7FFFFFFF);
    tick += 1;
    // The elapsed time is now 2^31 ticks, one more than int32_t can hold, so it reads as the most
    // negative value.
    EXPECT_EQ(counter.Get(), INT32_MIN);
}

}  // namespace scheduler_mgr_test
}  // namespace
}  // namespace kavo
