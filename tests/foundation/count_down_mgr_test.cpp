/*
 * Steps the countdown service through frames of exact length and compares the arguments of the
 * callbacks it makes. The fixture resets the shared id source, builds the singletons and keeps a
 * pointer to the manager; frames reach the manager once a test has called Register. A countdown is
 * pending after Add, running from the next tick on, and dropped at the tick after its end or
 * removal, so many tests step one extra frame to cross such a border. Results are read from the
 * recorded calls, the return values, the logged errors and the ids still held.
 */
#include "foundation/count_down_mgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/mgr_center.h"
#include "foundation/singleton_mgr.h"
#include "platform/core/errors.h"
#include "platform/core/id_source.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::LogLevel;
using Call = std::tuple<double, double, double>;  // residue, elapsed, total
using Calls = std::vector<Call>;
using Strings = std::vector<std::string>;

// Frames of 1/8 s: exact in binary, and each one is longer than the 33 ms tick, so one tick per frame.
constexpr double kFrame = 0.125;
// Must stay the inverse of kFrame, because Seconds converts with it: 4.875 s becomes 39 frames of
// 0.125 s.
constexpr int kFramesPerSecond = 8;

class CountDownTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // The default id source is shared by the whole process, so ids held by an earlier test
        // would otherwise change what this one draws.
        IdSource::Default().Reset();
        SingletonMgr::Initialize();
        mgr = CountDownMgr::Inst();
        ASSERT_NE(mgr, nullptr);
    }
    void TearDown() override {
        // The fixture's own reference goes first, so that it does not keep the manager alive
        // through the base teardown.
        mgr.reset();
        KavoTest::TearDown();
        // A generator set by a test may refer to locals of the test body, which are gone by now,
        // so it must not stay installed.
        IdSource::Default().SetGenerator(nullptr);
        IdSource::Default().Reset();
    }
    // What the downloaded code does to start the service.
    void Register() {
        ASSERT_TRUE(MgrCenter::Inst()->Register(mgr).Result());
        // With the log emptied here, a test can compare the complete list of errors with the ones
        // it caused itself.
        log().Clear();
    }
    // The cast drops any part of a frame: durations have to be multiples of 0.125, and a shorter
    // one runs no frame at all.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * kFramesPerSecond), kFrame); }
    // The callback holds a reference to the vector, which must therefore outlive the last call.
    CountDownMgr::TimerCallback Recorder(Calls& calls) {
        return [&calls](double residue, double elapsed, double total) {
            calls.emplace_back(residue, elapsed, total);
        };
    }

    std::shared_ptr<CountDownMgr> mgr;
};

// For callbacks keyed by identity: a member function of an object.
struct Listener {
    Calls calls;
    void OnTick(double residue, double elapsed, double total) { calls.emplace_back(residue, elapsed, total); }
};

TEST_F(CountDownTest, AStartCallbackComesAtOnceAndTheEndOnceAfterTheTotal) {
    Register();
    Calls calls;
    int id = 0;
    ASSERT_TRUE(mgr->Add(id, 5, Recorder(calls), true));
    EXPECT_NE(id, 0);
    EXPECT_EQ(calls, (Calls{{5, 0, 5}}));

    // The frame that starts the countdown counts as well: 39 frames give 4.875 s, and the 40th
    // reaches exactly 5.
    Seconds(4.875);
    EXPECT_EQ(calls.size(), 1u);  // interval = total: no earlier interval call
    Seconds(0.125);
    EXPECT_EQ(calls, (Calls{{5, 0, 5}, {0, 5, 5}}));

    // Gone at the tick after: its id is given back.
    Seconds(1);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(mgr->Remove(id));
    EXPECT_EQ(mgr->GetRemainTime(id), 0);
    EXPECT_FALSE(IdSource::Default().IsHeld(id));
}

// The first argument is total minus elapsed, which explains the three shapes below.
TEST_F(CountDownTest, IntervalTotalAndForeverShapeTheCallbacks) {
    Register();
    struct Case {
        const char* name;
        double total;
        double interval;
        bool forever;
        double seconds;
        Calls expected;
    };
    // In the first case the last interval and the end fall together at 10 s and give a single
    // call, so 12 s yield five entries. With total 0 the residue is 0 minus elapsed and turns
    // negative. A forever countdown reports its end at 2 s and begins another round, so 6 s yield
    // three equal calls.
    const Case cases[] = {
        {"interval 2 of 10", 10, 2, false, 12, {{8, 2, 10}, {6, 4, 10}, {4, 6, 10}, {2, 8, 10}, {0, 10, 10}}},
        {"total 0 never ends", 0, 1, false, 3, {{-1, 1, 0}, {-2, 2, 0}, {-3, 3, 0}}},
        {"forever 2 s", 2, 2, true, 6, {{0, 2, 2}, {0, 2, 2}, {0, 2, 2}}},
    };
    for (const Case& c : cases) {
        Calls calls;
        int id = 0;
        ASSERT_TRUE(mgr->Add(id, c.total, c.interval, Recorder(calls), c.forever, false));
        Frames(1, kFrame);  // the tick that starts it
        Seconds(c.seconds);
        EXPECT_EQ(calls, c.expected) << c.name;
        // The first case has already ended, so the result is not checked. For the other two, the
        // frame below carries the removal out before `calls` goes out of scope.
        mgr->Remove(id);
        Frames(1, kFrame);
    }
}

TEST_F(CountDownTest, TheLimitCountsRunningCountdownsOnly) {
    Register();
    int id = 0;
    // One variable takes all the ids in turn; the test needs the number of countdowns, not access
    // to them.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(mgr->Add(id, 100, nullptr, false));
    ASSERT_TRUE(mgr->Add(id, 100, nullptr, false));  // the 1001st: the others are not running yet
    Frames(1, kFrame);

    // A value other than 0 shows that a refused Add overwrites the caller's id.
    id = 99;
    EXPECT_FALSE(mgr->Add(id, 100, nullptr, false));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(log().Texts(LogLevel::Error), Strings{"已经达到可同时倒计时上限 请确认"});
}

TEST_F(CountDownTest, RemovalQueuesForTheNextTickAndClearsTheCallersId) {
    Register();
    // Id 0 means no countdown, so removing it counts as success, while an unknown id gives false.
    EXPECT_TRUE(mgr->Remove(0));
    EXPECT_FALSE(mgr->Remove(12345));

    Calls pending;
    int pendingId = 0;
    mgr->Add(pendingId, 1, 0.25, Recorder(pending), false);
    // Removed while still pending, this countdown gets no callback although its interval of 0.25 s
    // passes below.
    EXPECT_TRUE(mgr->Remove(&pendingId));
    EXPECT_EQ(pendingId, 0);

    Calls running;
    int runningId = 0;
    mgr->Add(runningId, 1, 0.25, Recorder(running), false);
    Seconds(0.25);
    EXPECT_EQ(running.size(), 1u);
    // The pointer form of Remove sets the caller's variable to 0, so the id is copied for the
    // checks at the end.
    const int kept = runningId;
    EXPECT_TRUE(mgr->Remove(&runningId));
    Seconds(2);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(running.size(), 1u);
    EXPECT_FALSE(mgr->Remove(kept));
    EXPECT_FALSE(IdSource::Default().IsHeld(kept));
}

TEST_F(CountDownTest, CallbacksMayAddAndRemoveCountdowns) {
    Register();
    Calls added;
    int victim = 0;
    Calls victimCalls;
    mgr->Add(victim, 10, 0.125, Recorder(victimCalls), false);
    int self = 0;
    // The callback captures by reference because `self` receives its id from this very call; a
    // copy taken here would still be 0. It changes the set of countdowns while the tick is going
    // through them, which the manager has to withstand.
    mgr->Add(
        self, 10, 0.25,
        [&](double, double, double) {
            mgr->Remove(victim);
            mgr->Remove(self);
            mgr->Add(10, 0.125, Recorder(added), false);
        },
        false);
    Frames(1, kFrame);  // both start
    Frames(1, kFrame);  // `self`'s first callback
    // Taken as a baseline, since the check is that the victim gets no further call, not how many
    // it had before.
    const size_t victimBefore = victimCalls.size();
    EXPECT_TRUE(added.empty());  // starts at the next tick
    Frames(3, kFrame);
    EXPECT_EQ(victimCalls.size(), victimBefore);
    EXPECT_FALSE(added.empty());
}

TEST_F(CountDownTest, ATickAskedForFromInsideACallbackDoesNothing) {
    Register();
    int id = 0;
    int calls = 0;
    // The string lives inside the callback object itself. Reading it after the nested tick would
    // touch freed memory if that tick had destroyed the callback, so the count reaches 1 only
    // while the callback is still intact.
    mgr->Add(
        id, 10, 0.125,
        [&, text = std::string("still here")](double, double, double) {
            mgr->Remove(id);
            mgr->ManagerUpdate();  // would drop this countdown, and this callback, under its own call
            calls += text == "still here";
        },
        false);
    Frames(3, kFrame);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(mgr->Remove(id));
}

TEST_F(CountDownTest, CallbackKeyedCountdownsAreNamedByTheirCallback) {
    Register();
    // An empty callback is refused here because it is the key; the forms that hand out an id
    // accept one.
    EXPECT_FALSE(mgr->Add(CountDownMgr::TimerCallback(), 1, false));
    Listener listener;
    ASSERT_TRUE(mgr->Add(CountDownMgr::TimerCallback(&listener, &Listener::OnTick), 1, true));
    // The same method of the same object, made again, is the same callback.
    const CountDownMgr::TimerCallback again(&listener, &Listener::OnTick);
    EXPECT_FALSE(mgr->Add(again, 5, 1, false));
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (Strings{"<color=red> 必须有callback </color>",
                       "当前回调已存在 不能重复添加 如果想重复添加请使用另外一个API 使用GUID"}));
    // A callback-keyed countdown has an ordinary id underneath, found by looking up an equal
    // callback.
    const int id = mgr->GetTimerCallbackGuid(again);
    EXPECT_NE(id, 0);

    Seconds(2);
    EXPECT_EQ(listener.calls, (Calls{{1, 0, 1}, {0, 1, 1}}));
    // Finished, yet still known: it must be removed before it can be added again.
    EXPECT_TRUE(mgr->ExistTimerCallback(again));
    // A refused Add leaves the finished entry in place, so the Remove below still finds it.
    EXPECT_FALSE(mgr->Add(again, 1, false));
    EXPECT_TRUE(mgr->Remove(again));
    EXPECT_FALSE(mgr->ExistTimerCallback(again));
    EXPECT_EQ(mgr->GetTimerCallbackGuid(again), 0);
    EXPECT_FALSE(mgr->Remove(again));
    EXPECT_TRUE(mgr->Add(again, 1, false));
}

TEST_F(CountDownTest, CallbackKeyedOperationsReachTheirCountdown) {
    Register();
    Listener listener;
    const CountDownMgr::TimerCallback cb(&listener, &Listener::OnTick);
    EXPECT_FALSE(mgr->Restart(cb));
    EXPECT_EQ(mgr->GetRemainTime(cb), 0);
    ASSERT_TRUE(mgr->Add(cb, 4, 1, false));
    EXPECT_FALSE(mgr->SetElapseTime(cb, 1));  // pending
    Frames(1, kFrame);
    EXPECT_TRUE(mgr->SetElapseTime(cb, 3));
    EXPECT_EQ(mgr->GetRemainTime(cb), 1);
    EXPECT_TRUE(mgr->Restart(cb));
    // The end call reports the full total as elapsed, {0, 4, 4}, although Restart has just set the
    // countdown back to zero.
    EXPECT_TRUE(mgr->ForceToEndTime(cb));
    EXPECT_EQ(listener.calls, (Calls{{0, 4, 4}}));
}

TEST_F(CountDownTest, OperationsOnARunningCountdown) {
    Register();
    Calls calls;
    int id = 0;
    mgr->Add(id, 10, 2, Recorder(calls), false);
    // While the countdown is pending, these operations are refused and the remaining time reads 0
    // rather than 10.
    EXPECT_FALSE(mgr->SetElapseTime(id, 1));
    EXPECT_FALSE(mgr->ForceToEndTime(id));
    EXPECT_FALSE(mgr->Restart(id));
    EXPECT_EQ(mgr->GetRemainTime(id), 0);

    Frames(1, kFrame);  // running from now on
    // One frame plus seven make 1 s, hence 9 s remain.
    Seconds(0.875);
    EXPECT_EQ(mgr->GetRemainTime(id), 9);

    // SetElapseTime holds until the next tick, and the next interval callback comes an interval later.
    EXPECT_TRUE(mgr->SetElapseTime(id, 7));
    EXPECT_EQ(mgr->GetRemainTime(id), 3);
    // The tick computes the elapsed time anew from the start: nine frames are 1.125 s, so 8.875 s
    // remain and the 7 set above is gone.
    Frames(1, kFrame);
    EXPECT_EQ(mgr->GetRemainTime(id), 8.875);
    Seconds(1.75);
    EXPECT_TRUE(calls.empty());
    // SetElapseTime was called at 1 s and put the next interval call 2 s later, at 3 s. Without it
    // a call would have come at 2 s, inside the stretch checked as empty above.
    Seconds(0.125);
    EXPECT_EQ(calls, (Calls{{7, 3, 10}}));

    // Restart: from zero again.
    calls.clear();
    EXPECT_TRUE(mgr->Restart(id));
    Seconds(2);
    EXPECT_EQ(calls, (Calls{{8, 2, 10}}));

    // ForceToEndTime: the end callback now, and the countdown leaves at the next tick.
    calls.clear();
    EXPECT_TRUE(mgr->ForceToEndTime(id));
    EXPECT_EQ(calls, (Calls{{0, 10, 10}}));
    Frames(1, kFrame);
    EXPECT_FALSE(mgr->Restart(id));
    Seconds(10);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(CountDownTest, NoTickRunsAtTimeScaleZeroAndTheFirstOneAfterCatchesUp) {
    Register();
    Calls calls;
    int id = 0;
    mgr->Add(id, 1, 0.25, Recorder(calls), false);
    Frames(1, kFrame);
    world().GetClock().SetTimeScale(0);
    // The 24 frames pass in real time only; at scale 0 the manager gets no tick.
    Seconds(3);
    EXPECT_TRUE(calls.empty());
    world().GetClock().SetTimeScale(1);
    // About 3.25 s have passed, beyond the total of 1. The missed intervals are not made up one by
    // one: a single end call comes, with elapsed limited to the total.
    Frames(1, kFrame);
    // Real time went on: the countdown is past its end, so the end comes at once.
    EXPECT_EQ(calls, (Calls{{0, 1, 1}}));
}

TEST_F(CountDownTest, AThrowingCallbackIsLoggedAndTheServiceGoesOn) {
    Register();
    const std::string boom = DescribeException(InvalidOperationError("boom"));
    Calls calls;
    // The start callback throws inside Add itself, which logs the error and still returns
    // normally.
    mgr->Add(
        10, 0.25, [](double, double, double) { throw InvalidOperationError("boom"); }, true);
    mgr->Add(10, 0.25, Recorder(calls), false);
    EXPECT_EQ(log().Texts(LogLevel::Error), Strings{boom});
    Frames(1, kFrame);
    Seconds(1);
    EXPECT_EQ(calls.size(), 4u);
    // One error from the start call and four from the intervals at 0.25, 0.5, 0.75 and 1 s. The
    // second countdown's four calls show that a throw does not cut the tick short for the others.
    EXPECT_EQ(log().Texts(LogLevel::Error), Strings(5, boom));
}

TEST_F(CountDownTest, ACountdownWithoutCallbackStillEnds) {
    Register();
    int id = 0;
    // A start call is requested although there is no callback to make it with.
    ASSERT_TRUE(mgr->Add(id, 1, nullptr, true));
    Frames(1, kFrame);
    Seconds(1.25);
    EXPECT_FALSE(mgr->Remove(id));
    EXPECT_FALSE(IdSource::Default().IsHeld(id));
}

TEST_F(CountDownTest, IdsAreNeverZeroNorOneStillHeld) {
    Register();
    // For `a`, 0 is skipped and 7 taken. For `b`, 7 is still held and 0 is skipped, so 9 is taken.
    // That uses up five draws.
    const uint32_t draws[] = {0, 7, 7, 0, 9, 7, 11};
    size_t next = 0;
    IdSource::Default().SetGenerator([&] { return draws[next++ % std::size(draws)]; });
    int a = 0;
    int b = 0;
    mgr->Add(a, 0.125, nullptr, false);
    mgr->Add(b, 10, nullptr, false);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 9);

    // Once `a` ended, its id may be drawn again.
    Frames(3, kFrame);
    EXPECT_FALSE(IdSource::Default().IsHeld(7));
    // Index 5 makes the next draw 7, the id that has just become free.
    next = 5;
    int c = 0;
    mgr->Add(c, 10, nullptr, false);
    EXPECT_EQ(c, 7);
}

TEST_F(CountDownTest, TakingTheSingletonAloneRunsNothingAndInitialisationDropsWhatWasAdded) {
    Calls calls;
    int early = 0;
    mgr->Add(early, 100, 50, Recorder(calls), false);
    Seconds(2);
    EXPECT_TRUE(calls.empty());

    // A tick run by hand counts countdowns as running; initialisation resets that count with them.
    int id = 0;
    // Together with the early countdown these are 1000, exactly the limit once the tick has made
    // them run.
    for (int i = 0; i < 999; ++i)
        mgr->Add(id, 100, nullptr, false);
    mgr->ManagerUpdate();
    EXPECT_FALSE(mgr->Add(id, 100, nullptr, false));

    Register();
    EXPECT_FALSE(mgr->Remove(early));
    // Initialisation gives the ids back too, not just the countdowns.
    EXPECT_EQ(IdSource::Default().HeldCount(), 0u);
    EXPECT_TRUE(mgr->Add(id, 100, nullptr, false));
    Seconds(2);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CountDownTest, TheTickLoopEndsWithTheManager) {
    Register();
    Calls calls;
    mgr->Add(10, 0.125, Recorder(calls), false);
    Frames(2, kFrame);
    ASSERT_FALSE(calls.empty());
    // The fixture's reference has to be dropped below as well; after that the weak pointer expires
    // only if neither the tick loop nor the manager center still holds the manager.
    std::weak_ptr<CountDownMgr> weak = mgr;
    mgr->Dispose();
    mgr.reset();
    const size_t before = calls.size();
    Frames(4, kFrame);
    EXPECT_EQ(calls.size(), before);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace kavo
