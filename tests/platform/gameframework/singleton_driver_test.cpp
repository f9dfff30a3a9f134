/*
 * Checks the driver that owns singletons, updates them once per frame and steps coroutines.
 * Singleton hooks append lines to one global journal, the tests move time forward with Frames, and
 * the journal or a local list of steps is compared with the expected order. SetUp starts the
 * driver before a test body runs, and a driver that went down with a restart or a world reset
 * needs Initialize again before it can create anything.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/scene/scene_graph.h"
#include "support/kavo_test.h"

namespace kavo::platform::gameframework {
namespace {

using Lines = std::vector<std::string>;

// Global because the driver constructs and owns the probes, so a hook has no way to reach the
// fixture. SetUp clears it, which keeps lines from an earlier test out.
Lines g_journal;

// The driver holds one instance per class, so the number serves to make as many distinct classes
// as a test needs.
template <int N>
class Probe : public IDrivenSingleton {
  public:
    // Probe<2> is named "P2" unless a name is passed through CreateSingleton.
    explicit Probe(std::string name = "P" + std::to_string(N)) : m_name(std::move(name)) {}
    void OnCreate() override { g_journal.push_back(m_name + ".create"); }
    void OnUpdate() override { g_journal.push_back(m_name + ".update"); }
    void OnDestroy() override { g_journal.push_back(m_name + ".destroy"); }

  private:
    std::string m_name;
};

// An operation that the test finishes.
struct FakeOperation {
    // The routine waits until a test sets this, however many frames go by.
    bool done = false;
    bool IsDone() const { return done; }
};

class SingletonDriverTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        g_journal.clear();
        SingletonDriver::Initialize();
    }
};

TEST_F(SingletonDriverTest, UpdatesByPriorityThenCreationOrderAndDestroysInReverse) {
    // The argument is the priority and higher goes first: P2 with 5, then P1 and P3 with 0 in the
    // order they were created. Creation hooks run at once, so they follow the calls instead.
    SingletonDriver::CreateSingleton<Probe<1>>(0);
    SingletonDriver::CreateSingleton<Probe<2>>(5);
    SingletonDriver::CreateSingleton<Probe<3>>(0);
    EXPECT_EQ(g_journal, (Lines{"P1.create", "P2.create", "P3.create"}));

    // A duplicate is the existing instance, with a warning.
    auto& again = SingletonDriver::CreateSingleton<Probe<1>>(9, "other");
    // Priority 9 and the name "other" are dropped with the duplicate; the next frame still updates
    // P2 before P1 and prints "P1".
    EXPECT_EQ(&again, SingletonDriver::GetSingleton<Probe<1>>());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "The singleton Probe<1> already exists"));

    g_journal.clear();
    Frames(1);
    EXPECT_EQ(g_journal, (Lines{"P2.update", "P1.update", "P3.update"}));

    g_journal.clear();
    EXPECT_TRUE(SingletonDriver::DestroySingleton<Probe<2>>());
    EXPECT_FALSE(SingletonDriver::Contains<Probe<2>>());
    EXPECT_THROW(SingletonDriver::Instance<Probe<2>>(), InvalidOperationError);
    RestartHost();
    // P2 went with the explicit call. The restart then takes the rest in the reverse of their
    // update order, P3 before P1.
    EXPECT_EQ(g_journal, (Lines{"P2.destroy", "P3.destroy", "P1.destroy"}));
    // The restart ended the driver too, so creating a singleton now throws.
    EXPECT_THROW(SingletonDriver::CreateSingleton<Probe<1>>(), InvalidOperationError);
}

TEST_F(SingletonDriverTest, RoutinesRunTheirFirstStepAtOnceAndWaitOnEachKind) {
    // Shared, so that the test can finish the operation the routine is waiting on.
    auto op = std::make_shared<FakeOperation>();
    Lines steps;
    // A coroutine lambda keeps its captures in the closure object, not in the coroutine's frame,
    // so this variable has to outlive the routine it starts.
    auto routine = [&]() -> Routine {
        steps.push_back("start");
        co_await WaitForSeconds{1.f};
        steps.push_back("scaled");
        co_await WaitForSecondsRealtime{0.5f};
        steps.push_back("real");
        co_await WaitForOperation(op);
        steps.push_back("operation");
        co_await WaitForNextFrame{};
        steps.push_back("next frame");
    };
    // At half speed one scaled second takes 20 frames of 0.1 s.
    CurrentClock().SetTimeScale(0.5f);
    RoutineHandle handle = SingletonDriver::StartCoroutine(routine());
    EXPECT_EQ(steps, Lines{"start"});
    Frames(15, 0.1);  // 0.75 s scaled
    EXPECT_EQ(steps, Lines{"start"});
    // 21 frames make 1.05 s scaled, one frame more than needed so that rounding cannot decide the
    // result.
    Frames(6, 0.1);
    EXPECT_EQ(steps, (Lines{"start", "scaled"}));
    // Six frames are 0.6 s of real time but 0.3 s scaled, so the 0.5 s wait can end here only if
    // it ignores the scale.
    Frames(6, 0.1);  // real time ignores the time scale
    EXPECT_EQ(steps, (Lines{"start", "scaled", "real"}));
    // With the operation unfinished, passing frames change nothing.
    Frames(3);
    EXPECT_EQ(steps.back(), "real");
    op->done = true;
    Frames(1);
    EXPECT_EQ(steps.back(), "operation");
    Frames(1);
    EXPECT_EQ(steps.back(), "next frame");
    EXPECT_FALSE(SingletonDriver::IsCoroutineRunning(handle));
}

TEST_F(SingletonDriverTest, AStoppedRoutineNeverResumesAndRoutinesSurviveSceneLoads) {
    int resumed = 0;
    auto waiting = [&]() -> Routine {
        co_await WaitForNextFrame{};
        ++resumed;
    };
    RoutineHandle stopped = SingletonDriver::StartCoroutine(waiting());
    // Stopped while waiting for its first frame, so the increment is never reached.
    SingletonDriver::StopCoroutine(stopped);
    Frames(3);
    EXPECT_EQ(resumed, 0);

    // A routine that stops itself ends when its step returns; one started from inside a step runs at once.
    RoutineHandle self;
    Lines steps;
    auto inner = [&]() -> Routine {
        steps.push_back("inner");
        co_await WaitForNextFrame{};
        steps.push_back("inner again");
    };
    auto outer = [&]() -> Routine {
        // The first step runs inside StartCoroutine, before its result is stored in self. Waiting
        // a frame first makes sure the handle is set when the next step reads it.
        co_await WaitForNextFrame{};
        SingletonDriver::StopCoroutine(self);
        SingletonDriver::StartCoroutine(inner());
        steps.push_back("outer step ends");
        co_await WaitForNextFrame{};
        steps.push_back("outer resumed");
    };
    self = SingletonDriver::StartCoroutine(outer());
    // When outer resumes it stops itself and starts inner, whose first step adds "inner" before
    // outer's own line. Outer then ends at its next wait, while inner resumes in a later frame.
    Frames(3);
    EXPECT_EQ(steps, (Lines{"inner", "outer step ends", "inner again"}));

    World::Current().Scenes().RegisterScene("Other", [](Scene&) {});
    auto survivor = [&]() -> Routine {
        for (;;) {
            co_await WaitForNextFrame{};
            ++resumed;
        }
    };
    SingletonDriver::StartCoroutine(survivor());
    SingletonDriver::CreateSingleton<Probe<1>>();
    World::Current().Scenes().LoadScene("Other");
    // The count was still 0, so 3 means one resume per frame with none lost to the scene load.
    Frames(3);
    EXPECT_EQ(resumed, 3);
    EXPECT_TRUE(SingletonDriver::IsInitialized());
    // Asks just for some update after the load, not for an exact number.
    EXPECT_NE(std::count(g_journal.begin(), g_journal.end(), "P1.update"), 0);
}

TEST_F(SingletonDriverTest, AHookThatThrowsIsLoggedAndTheOthersGoOn) {
    struct Thrower : IDrivenSingleton {
        void OnUpdate() override { throw InvalidOperationError("boom"); }
    };
    // Priority 1 puts the throwing hook ahead of the probe, so the probe's update shows that the
    // frame went on after the exception.
    SingletonDriver::CreateSingleton<Thrower>(1);
    SingletonDriver::CreateSingleton<Probe<1>>(0);
    g_journal.clear();
    Frames(1);
    EXPECT_EQ(g_journal, Lines{"P1.update"});
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
}

TEST_F(SingletonDriverTest, TheWorldGoingAwayDestroysTheDriver) {
    SingletonDriver::CreateSingleton<Probe<1>>();
    g_journal.clear();
    // The driver is not shut down by name here; it ends with the world and still runs the destroy
    // hooks.
    World::Reset();
    EXPECT_EQ(g_journal, Lines{"P1.destroy"});
    EXPECT_FALSE(SingletonDriver::IsInitialized());
    // A driver started again begins empty and does not bring old singletons back.
    SingletonDriver::Initialize();
    EXPECT_FALSE(SingletonDriver::Contains<Probe<1>>());
}

}  // namespace
}  // namespace kavo::platform::gameframework
