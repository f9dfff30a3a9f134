/*
 * Checks when suspended coroutines continue: next-frame and yield awaits, delays on the different
 * clocks, polled conditions, cancellation, the semaphore and combining with WhenAny. Tests start a
 * coroutine, advance the world by whole frames and compare a journal, a counter or the task's
 * state. Frames last 1/60 s unless a step is given, so expected frame numbers follow from the
 * delay divided by that step. Continuations run from the world's loop, which is why resetting the
 * world drops the coroutines waiting there without resuming them.
 */
#include "platform/async/awaitables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/async/async_semaphore.h"
#include "platform/async/task_completion_source.h"
#include "platform/async/when_all.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {
namespace awaitables_test {

using namespace std::chrono_literals;

class AwaitablesTest : public test::KavoTest {
  protected:
    // Posts a marker to every phase of the next frame, so journals show where continuations ran.
    void MarkPhases() {
        // The index serves both as the Phase value and as the position in this array, so the names
        // must stay in the order of the enum.
        static const char* names[] = {"Initialization", "FixedUpdate", "Update", "LateUpdate", "EndOfFrame"};
        for (int i = 0; i < kPhaseCount; ++i) {
            world().Loop().Post(static_cast<Phase>(i), [this, i] { journal.push_back(names[i]); });
        }
    }
    std::vector<std::string> journal;
};

// Counts live instances. As a local of a coroutine it lives as long as the frame, so the count
// tells how many started coroutines have not been destroyed or finished.
struct Tracker {
    static inline int alive = 0;
    Tracker() { ++alive; }
    ~Tracker() { --alive; }
};

// The journal is held by reference across the suspension and must outlive the coroutine, while the
// name is copied into the frame.
Task<void> AfterNextFrame(Phase phase, std::vector<std::string>& journal, std::string name) {
    co_await NextFrame(phase);
    journal.push_back(name);
}

Task<void> AfterYield(Phase phase, std::vector<std::string>& journal, std::string name) {
    co_await Yield(phase);
    journal.push_back(name);
}

TEST_F(AwaitablesTest, NextFrameResumesAtTheAskedPhaseOfTheNextFrame) {
    const double step = world().GetClock().FixedDeltaTime();  // one fixed step per frame
    // Posted before the coroutines start, so within a phase the marker comes first: "FixedUpdate"
    // and then "fixed". The coroutines start in the order late, fixed, update, which shows that
    // the phase and not the starting order decides.
    MarkPhases();
    auto late = AfterNextFrame(Phase::LateUpdate, journal, "late");
    auto fixed = AfterNextFrame(Phase::FixedUpdate, journal, "fixed");
    auto update = AfterNextFrame(Phase::Update, journal, "update");
    EXPECT_FALSE(update.IsCompleted());
    Frames(1, step);
    EXPECT_EQ(journal, (std::vector<std::string>{"Initialization", "FixedUpdate", "fixed", "Update", "update",
                                                 "LateUpdate", "late", "EndOfFrame"}));

    // From inside Update: NextFrame(LateUpdate) skips this frame's LateUpdate, Yield does not.
    journal.clear();
    // Declared outside the callback because the coroutines started in it are still suspended when
    // it returns.
    Task<void> next, yield;
    world().Loop().Post(Phase::Update, [&] {
        next = AfterNextFrame(Phase::LateUpdate, journal, "next");
        yield = AfterYield(Phase::LateUpdate, journal, "yield");
    });
    Frames(1, step);
    EXPECT_EQ(journal, (std::vector<std::string>{"yield"}));
    Frames(1, step);
    EXPECT_EQ(journal, (std::vector<std::string>{"yield", "next"}));
}

// Stores the frame in which the delay ended. A cancelled delay throws out of the await, so
// `frameDone` keeps its old value.
Task<void> Sleep(std::chrono::milliseconds time, DelayType type, int& frameDone,
                 CancellationToken token = {}) {
    co_await Delay(time, type, Phase::Update, token);
    frameDone = platform::CurrentClock().FrameCount();
}

TEST_F(AwaitablesTest, DelaysCountOnTheirOwnClock) {
    struct Case {
        DelayType type;
        float timeScale;
        int wantFrame;  // 0: not done after 20 frames
    };
    // A frame adds 16.7 ms, so 100 ms take 6 frames. At scale 0.5 scaled time gains 8.3 ms per
    // frame and needs 12, and at scale 0 it never gets there, while the unscaled and real-time
    // clocks still take 6.
    const Case cases[] = {
        {DelayType::DeltaTime, 1.0f, 6},  // 100 ms at 60 fps; the starting frame does not count
        {DelayType::DeltaTime, 0.5f, 12},        {DelayType::DeltaTime, 0.0f, 0},  // scaled time stands still
        {DelayType::UnscaledDeltaTime, 0.0f, 6}, {DelayType::Realtime, 0.0f, 6},
    };
    for (const auto& c : cases) {
        // A new world for each case restarts the frame count, so the expected frame can be
        // compared directly, and no time scale carries over.
        platform::World::Reset();
        world().GetClock().SetTimeScale(c.timeScale);
        int done = 0;
        auto task = Sleep(100ms, c.type, done);
        Frames(20);
        EXPECT_EQ(done, c.wantFrame) << static_cast<int>(c.type) << " at scale " << c.timeScale;
        EXPECT_EQ(task.IsCompleted(), c.wantFrame != 0);
    }
}

TEST_F(AwaitablesTest, RealtimeDelayFollowsStalledRealTime) {
    int done = 0;
    auto realtime = Sleep(5000ms, DelayType::Realtime, done);
    int unscaledDone = 0;
    auto unscaled = Sleep(5000ms, DelayType::UnscaledDeltaTime, unscaledDone);
    // Real time jumps by the full 5000 ms before the first frame, so the real-time delay ends in
    // frame 1. The other delay adds up frame steps and has seen just one.
    world().GetClock().AdvanceRealtime(5.0);  // a stalled main thread
    Frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(realtime.IsCompleted());
    EXPECT_FALSE(unscaled.IsCompleted());
}

TEST_F(AwaitablesTest, IntegerDelaysAreMilliseconds) {
    bool done = false;
    // The flag is a parameter and not a capture: parameters are kept in the coroutine frame, while
    // captures live in the temporary lambda object, which is gone before the coroutine resumes.
    auto task = [](bool& flag) -> Task<void> {
        co_await Delay(33);
        flag = true;
    }(done);
    // One frame gives 16.7 ms, short of the 33 asked for.
    Frames(1);
    EXPECT_FALSE(done);
    Frames(1);  // 33.3 ms
    EXPECT_TRUE(done);
}

TEST_F(AwaitablesTest, CancelledDelayEndsAtTheNextPoll) {
    CancellationTokenSource cts;
    int done = 0;
    auto task = Sleep(10s, DelayType::DeltaTime, done, cts.Token());
    Frames(2);
    // Cancelling only marks the token; the delay looks at it the next time it is polled, in the
    // following frame.
    cts.Cancel();
    EXPECT_FALSE(task.IsCompleted());  // never inside Cancel()
    Frames(1);
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_EQ(done, 0);

    // A token cancelled beforehand ends the await at once.
    auto early = Sleep(10s, DelayType::DeltaTime, done, cts.Token());
    EXPECT_TRUE(early.IsCanceled());
}

TEST_F(AwaitablesTest, WaitUntilPollsOncePerFrame) {
    int calls = 0;
    bool ready = false;
    auto task = [](int& calls, bool& ready) -> Task<void> {
        co_await WaitUntil([&] {
            ++calls;
            return ready;
        });
    }(calls, ready);
    EXPECT_EQ(calls, 1);  // checked before suspending
    Frames(3);
    // One check before suspending plus one for each of three frames.
    EXPECT_EQ(calls, 4);
    ready = true;
    // Changing the flag resumes nothing. The fifth check, in the next frame, sees it and ends the
    // wait, and the two frames after that add no call.
    EXPECT_FALSE(task.IsCompleted());
    Frames(1);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    Frames(2);
    EXPECT_EQ(calls, 5);

    bool immediate = true;
    auto already = [](bool& flag) -> Task<void> { co_await WaitUntil([&] { return flag; }); }(immediate);
    EXPECT_TRUE(already.IsCompleted());
}

TEST_F(AwaitablesTest, WaitUntilEndsOnCancellationOrAThrowingPredicate) {
    CancellationTokenSource cts;
    // The predicate never holds, so the token is the only way for this wait to end.
    auto canceled = WaitUntil([] { return false; }, Phase::Update, cts.Token()).AsTask();
    Frames(1);
    cts.Cancel();
    Frames(1);
    EXPECT_TRUE(canceled.IsCanceled());

    int n = 0;
    // The first call happens at once and returns false; the second, in the next frame, throws. The
    // exception is stored in the task instead of leaving the frame loop.
    auto throwing = WaitUntil([&] {
                        if (++n == 2) throw ArgumentError("bad predicate");
                        return false;
                    }).AsTask();
    Frames(1);
    EXPECT_TRUE(throwing.IsFaulted());
    EXPECT_THROW(throwing.Result(), ArgumentError);
}

TEST_F(AwaitablesTest, CancellationTokenCallbacksAndLinks) {
    CancellationTokenSource parent;
    auto linked = CancellationTokenSource::CreateLinkedTokenSource({parent.Token()});
    std::vector<std::string> calls;
    // Four registrations: one is taken back before the cancel and one throws. The expected "a",
    // "b" shows that callbacks run in registration order and that a throwing one does not stop
    // those after it.
    parent.Token().Register([&] { calls.push_back("a"); });
    auto removed = parent.Token().Register([&] { calls.push_back("removed"); });
    parent.Token().Register([] { throw ArgumentError("callback"); });
    parent.Token().Register([&] { calls.push_back("b"); });
    removed.Dispose();
    parent.Cancel();
    // A repeated cancel does nothing, otherwise "a" and "b" would be listed twice.
    parent.Cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "kavo::ArgumentError: callback"));
    EXPECT_TRUE(linked.IsCancellationRequested());
    parent.Token().Register([&] { calls.push_back("late"); });  // runs at once
    EXPECT_EQ(calls.back(), "late");
    EXPECT_THROW(parent.Token().ThrowIfCancellationRequested(), OperationCanceledError);

    // A disposed link no longer follows its parent; its token survives the source.
    CancellationToken token;
    {
        CancellationTokenSource other;
        auto child =
            CancellationTokenSource::CreateLinkedTokenSource({other.Token(), CancellationToken::None()});
        // The token is copied out so that it can be examined after both sources have been
        // destroyed.
        token = child.Token();
        // Cuts the link before the parent is cancelled, so the cancel on the next line no longer
        // reaches the child.
        child.Dispose();
        other.Cancel();
    }
    EXPECT_TRUE(token.CanBeCanceled());
    EXPECT_FALSE(token.IsCancellationRequested());
    EXPECT_FALSE(CancellationToken::None().CanBeCanceled());
}

// Takes a slot and keeps it: nothing here gives it back, so the tests call Release themselves to
// stand for the holder.
Task<void> HoldLock(AsyncSemaphore& semaphore, std::vector<std::string>& journal, std::string name) {
    bool taken = co_await semaphore.WaitAsync();
    journal.push_back(name + (taken ? " in" : " refused"));
}

TEST_F(AwaitablesTest, SemaphoreHandsOverInOrderOnTheNextFrame) {
    // The arguments are the free slots at the start and the most there may be.
    AsyncSemaphore semaphore(1, 1);
    auto first = HoldLock(semaphore, journal, "first");
    EXPECT_TRUE(first.IsCompleted());  // a free slot is taken synchronously
    auto second = HoldLock(semaphore, journal, "second");
    auto third = HoldLock(semaphore, journal, "third");
    EXPECT_EQ(semaphore.WaitingCount(), 2);

    // The slot passes straight to the second waiter. The count stays at 0, so a newcomer cannot
    // take it in the frame before that waiter resumes.
    semaphore.Release();
    EXPECT_EQ(journal, (std::vector<std::string>{"first in"}));  // not resumed inside Release
    EXPECT_EQ(semaphore.CurrentCount(), 0);                      // the slot went to the waiter
    EXPECT_EQ(semaphore.WaitingCount(), 1);
    Frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"first in", "second in"}));

    // Released during Update: the next holder resumes in the following frame.
    world().Loop().Post(Phase::Update, [&] { semaphore.Release(); });
    Frames(1);
    EXPECT_EQ(journal.size(), 2u);
    Frames(1);
    EXPECT_EQ(journal.back(), "third in");

    // Nobody waits any more, so the slot becomes free and the count reaches the maximum of 1. One
    // more release would exceed it, so it throws and leaves the count as it was.
    semaphore.Release();
    EXPECT_EQ(semaphore.CurrentCount(), 1);
    EXPECT_THROW(semaphore.Release(), InvalidOperationError);
    EXPECT_EQ(semaphore.CurrentCount(), 1);
}

TEST_F(AwaitablesTest, SemaphoreTimeOutAndCancellationLeaveTheQueue) {
    AsyncSemaphore semaphore(0, 2);
    // A zero timeout never queues: with no free slot the task is already complete with false.
    EXPECT_FALSE(semaphore.WaitAsync(0).Result());  // only a try
    auto timed = semaphore.WaitAsync(100ms);
    CancellationTokenSource cts;
    auto canceled = semaphore.WaitAsync(cts.Token());
    auto patient = semaphore.WaitAsync();
    EXPECT_EQ(semaphore.WaitingCount(), 3);

    // Queued are the timed, the cancellable and the patient waiter. The first two leave by timeout
    // and cancellation, which is why one is left after six frames.
    cts.Cancel();
    Frames(6);  // 100 ms of real time
    EXPECT_TRUE(canceled.IsCanceled());
    ASSERT_TRUE(timed.IsCompleted());
    EXPECT_FALSE(timed.Result());
    EXPECT_EQ(semaphore.WaitingCount(), 1);

    // The released slot skips the departed waiters.
    semaphore.Release();
    Frames(1);
    EXPECT_TRUE(patient.Result());
    // Gives back the slot the patient waiter received. With nobody queued it is counted as free,
    // and 1 is below the maximum of 2.
    semaphore.Release();
    EXPECT_EQ(semaphore.CurrentCount(), 1);
    EXPECT_THROW((void)semaphore.WaitAsync(-2), ArgumentError);
}

// Owns the awaited task through its parameter, and its tracker shows whether the frame still
// exists. Being dropped destroys the tracker but never sets `resumed`.
Task<void> Suspended(Task<void> wait, bool& resumed) {
    Tracker tracker;
    co_await wait;
    resumed = true;
}

// Adds two trackers, its own and that of the inner coroutine, so teardown has to free a chain and
// not just the coroutine that waits on the loop.
Task<void> Nested(bool& resumed) {
    Tracker tracker;
    co_await Suspended(Delay(1000ms).AsTask(), resumed);
    resumed = true;
}

TEST_F(AwaitablesTest, TeardownDropsSuspendedCoroutinesWithoutResumingThem) {
    bool resumed = false;
    AsyncSemaphore semaphore(1, 1);
    TaskCompletionSource<void> neverSet;
    {
        Suspended(NextFrame().AsTask(), resumed).Forget();
        Suspended(Delay(10s).AsTask(), resumed).Forget();
        Suspended(WaitUntil([] { return false; }).AsTask(), resumed).Forget();
        Nested(resumed).Forget();
        // Takes the only slot synchronously, so the two coroutines started below have to queue.
        ASSERT_TRUE(semaphore.WaitAsync().Result());
        auto waiting = [](AsyncSemaphore& s, bool& flag) -> Task<void> {
            Tracker tracker;
            co_await s.WaitAsync();
            flag = true;
        };
        waiting(semaphore, resumed).Forget();
        waiting(semaphore, resumed).Forget();
        semaphore.Release();  // the first waiter holds the slot but has not resumed yet
        Suspended(neverSet.GetTask(), resumed).Forget();
    }
    // Three plain awaits, two from Nested, two semaphore waiters and one on the completion source
    // make 8.
    EXPECT_EQ(Tracker::alive, 8);
    // Frees seven of them. The eighth waits on `neverSet`, a local of this test that the world
    // does not own.
    platform::World::Reset();
    EXPECT_FALSE(resumed);
    EXPECT_EQ(Tracker::alive, 1);  // only the one awaiting the source still here
    EXPECT_EQ(semaphore.WaitingCount(), 0);
    EXPECT_EQ(semaphore.CurrentCount(), 1);  // the undelivered slot came back
    // Further frames show that no continuation of a dropped coroutine was left in the loop.
    Frames(3);
    EXPECT_FALSE(resumed);
}

TEST_F(AwaitablesTest, DelayAsTaskCombinesWithWhenAny) {
    TaskCompletionSource<void> work;
    std::vector<Task<void>> tasks;
    tasks.push_back(work.GetTask());
    // 50 ms are three frames of 16.7 ms. The work never finishes, so the delay at index 1 wins.
    tasks.push_back(Delay(50ms).AsTask());
    auto first = WhenAny(tasks);
    Frames(3);
    EXPECT_EQ(first.Result(), 1u);  // timed out
}

}  // namespace awaitables_test
}  // namespace
}  // namespace kavo
