// Routines: when they resume, what they wait for, and what stops them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "scene_journal.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {
namespace routine_test {

using platform::Routine;
using platform::SceneObject;
using platform::WaitForCondition;
using platform::WaitForEndOfFrame;
using platform::WaitForNextFrame;
using platform::WaitForSeconds;
using platform::WaitForSecondsRealtime;
using Lines = std::vector<std::string>;

// Writes a line when its frame is destroyed, so that tests see frames freed without running on.
struct FrameGuard {
    std::string label;
    // The destructor writes the line on both ways out: after the body has finished, and when a
    // suspended frame is destroyed. Build the guard in place with braces, because a copy would
    // write a second line when it died.
    ~FrameGuard() { Journal().push_back(label + ":freed"); }
};

// The label is taken by value so that the coroutine frame owns it; a reference to the caller's
// temporary would dangle after the first suspension. Steps("r", 2) suspends twice and writes r:0,
// r:1, r:end and, from the guard, r:freed.
Routine Steps(std::string label, int steps) {
    FrameGuard guard{label};
    for (int i = 0; i < steps; ++i) {
        Journal().push_back(label + ":" + std::to_string(i));
        co_await WaitForNextFrame{};
    }
    Journal().push_back(label + ":end");
}

class RoutineTest : public KavoTest {
  public:  // the case tables act through a fixture reference
    void SetUp() override {
        KavoTest::SetUp();
        // A ten-second fixed step does not fall within these short frames, which keeps FixedUpdate
        // lines out of the journal.
        world().GetClock().SetFixedDeltaTime(10.0f);
        object = SceneObject::Create("o");
        owner = object->AddComponent<Recorder>("o", true);
        TakeJournal();
    }
    platform::Handle<SceneObject> object;
    platform::Handle<Recorder> owner;
};

TEST_F(RoutineTest, FirstStepRunsInsideStartThenOnePerFrameAfterUpdate) {
    auto h = owner->StartRoutine(Steps("r", 2));
    Journal().push_back("--started");
    EXPECT_TRUE(platform::IsRoutineRunning(h));
    Frames(3);
    EXPECT_FALSE(platform::IsRoutineRunning(h));
    EXPECT_EQ(TakeJournal(),
              (Lines{"r:0", "--started", "o:Start", "o:Update", "r:1", "o:LateUpdate", "o:Update", "r:end",
                     "r:freed", "o:LateUpdate", "o:Update", "o:LateUpdate"}));
}

TEST_F(RoutineTest, TimedWaitsUseScaledOrRealTime) {
    auto& clock = world().GetClock();
    double scaledAt = -1, realAt = -1;
    // A coroutine lambda reaches its captures through the closure object, not through its own
    // frame, so the closure must outlive the suspended routine. Keep it a named local.
    auto scaled = [&]() -> Routine {
        co_await WaitForSeconds{0.5f};
        scaledAt = clock.UnscaledTime();
    };
    auto real = [&]() -> Routine {
        co_await WaitForSecondsRealtime{0.5f};
        realAt = clock.UnscaledTime();
    };
    owner->StartRoutine(scaled());
    owner->StartRoutine(real());
    // With scaled time at a standstill, 40 frames of 0.025 s leave the 0.5 s scaled wait pending,
    // while the real-time wait ends after 20 frames, at 0.5.
    clock.SetTimeScale(0);
    Frames(40, 0.025);  // 1 s
    EXPECT_EQ(scaledAt, -1);
    EXPECT_NEAR(realAt, 0.5, 1e-9);
    // Each 0.025 s frame now adds 0.05 s of scaled time, so the wait ends after 10 frames; 1 s +
    // 0.25 s gives the unscaled 1.25.
    clock.SetTimeScale(2);
    Frames(10, 0.025);  // 0.25 s unscaled, 0.5 s scaled
    EXPECT_NEAR(scaledAt, 1.25, 1e-9);
}

TEST_F(RoutineTest, WaitUntilAndEndOfFrame) {
    bool go = false;
    auto until = [&]() -> Routine {
        co_await WaitForCondition{[&] { return go; }};
        Journal().push_back("until:done");
        co_await WaitForCondition{[] { return true; }};  // already true: no wait
        Journal().push_back("until:again");
        co_await WaitForEndOfFrame{};
        Journal().push_back("until:eof");
    };
    owner->StartRoutine(until());
    Frames(2);
    TakeJournal();
    go = true;
    Frames(2);
    EXPECT_EQ(TakeJournal(), (Lines{"o:Update", "until:done", "until:again", "o:LateUpdate", "until:eof",
                                    "o:Update", "o:LateUpdate"}));
}

TEST_F(RoutineTest, NestedRoutinesRunInlineAndPassExceptionsUp) {
    auto inner = []() -> Routine {
        Journal().push_back("inner:0");
        co_await WaitForNextFrame{};
        Journal().push_back("inner:1");
        throw std::runtime_error("inner failed");
    };
    auto outer = [&]() -> Routine {
        Journal().push_back("outer:0");
        try {
            co_await inner();
        } catch (const std::runtime_error& e) {
            Journal().push_back(std::string("outer:caught ") + e.what());
        }
        co_await Steps("tail", 1);
        // Nothing above the outermost routine can catch this, so it ends in the log with the owner
        // as context, and the routine is dropped.
        throw InvalidOperationError("outer failed");
    };
    owner->StartRoutine(outer());
    Frames(3);
    auto lines = TakeJournal();
    std::erase_if(lines, [](const std::string& l) { return l.rfind("o:", 0) == 0; });
    EXPECT_EQ(lines, (Lines{"outer:0", "inner:0", "inner:1", "outer:caught inner failed", "tail:0",
                            "tail:end", "tail:freed"}));
    ASSERT_EQ(log().Count(platform::LogLevel::Error), 1u);
    EXPECT_EQ(log().Entries()[0].text, "kavo::InvalidOperationError: outer failed");
    EXPECT_EQ(log().Entries()[0].context, owner.Get());
    EXPECT_EQ(world().Scenes().Routines().Count(), 0u);
}

TEST_F(RoutineTest, WhatStopsARoutine) {
    struct Case {
        const char* name;
        std::function<void(RoutineTest&, platform::RoutineHandle)> act;
        Lines want;  // after one frame and the action, two frames
    };
    const Lines stoppedNow{"r:0", "r:1", "r:freed"};
    const Lines stoppedAtEndOfFrame{"r:0", "r:1", "r:2",
                                    "r:freed"};  // a deferred destroy lets that frame's step run
    const Case cases[] = {
        {"StopRoutine", [](RoutineTest&, platform::RoutineHandle h) { platform::StopRoutine(h); },
         stoppedNow},
        {"StopAllRoutines", [](RoutineTest& t, platform::RoutineHandle) { t.owner->StopAllRoutines(); },
         stoppedNow},
        {"deactivating the object",
         [](RoutineTest& t, platform::RoutineHandle) { t.object->SetActive(false); }, stoppedNow},
        {"deactivating an ancestor",
         [](RoutineTest& t, platform::RoutineHandle) {
             // Switching the new parent off stops the routine, and switching it on again does not
             // bring it back: the wanted list has no r:2.
             auto p = SceneObject::Create("p");
             t.object->SetParent(p.Get());
             p->SetActive(false);
             p->SetActive(true);
         },
         stoppedNow},
        {"destroying the component at once",
         [](RoutineTest& t, platform::RoutineHandle) { platform::DestroyImmediate(t.owner); }, stoppedNow},
        {"destroying the component",
         [](RoutineTest& t, platform::RoutineHandle) { platform::Destroy(t.owner); }, stoppedAtEndOfFrame},
        {"destroying the object",
         [](RoutineTest& t, platform::RoutineHandle) { platform::Destroy(t.object); }, stoppedAtEndOfFrame},
        {"disabling the component only (the engine keeps it running)",
         [](RoutineTest& t, platform::RoutineHandle) { t.owner->SetEnabled(false); },
         {"r:0", "r:1", "r:2", "r:3"}},
    };
    for (const auto& c : cases) {
        // The cases share one test body, so the fixture is rebuilt by hand for each. These calls
        // come on top of the ones gtest makes, so SetUp and TearDown must both bear being run
        // twice in a row.
        SetUp();
        // With 100 steps the routine cannot finish by itself in three frames, so an r:freed line
        // has to come from the action.
        auto h = owner->StartRoutine(Steps("r", 100));
        Frames(1);
        c.act(*this, h);
        Frames(2);
        auto lines = TakeJournal();
        std::erase_if(lines, [](const std::string& l) { return l.rfind("o:", 0) == 0; });
        EXPECT_EQ(lines, c.want) << c.name;
        EXPECT_EQ(platform::IsRoutineRunning(h), c.want.back() != "r:freed") << c.name;
        TearDown();
    }
}

TEST_F(RoutineTest, ARoutineStoppingItselfEndsAfterItsStep) {
    platform::RoutineHandle self;
    auto selfStop = [&]() -> Routine {
        FrameGuard guard{"self"};
        // The first step runs inside StartRoutine, before self has been assigned; waiting one
        // frame makes the handle usable below.
        co_await WaitForNextFrame{};
        // The running step is not cut short: the line after this call is still written, and the
        // frame is freed once the routine reaches its next wait.
        platform::StopRoutine(self);
        Journal().push_back("self:after stop");
        co_await WaitForNextFrame{};
        Journal().push_back("self:never");
    };
    self = owner->StartRoutine(selfStop());
    Frames(3);
    auto lines = TakeJournal();
    std::erase_if(lines, [](const std::string& l) { return l.rfind("o:", 0) == 0; });
    EXPECT_EQ(lines, (Lines{"self:after stop", "self:freed"}));
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
    object->SetActive(false);
    auto h = owner->StartRoutine(Steps("r", 1));
    // The journal shows no r:freed either, because the guard is built by the body, and the body
    // was not entered.
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(TakeJournal(), (Lines{"o:OnDisable"}));  // the routine never ran a step
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 1u);
}

TEST_F(RoutineTest, WorldResetFreesSuspendedRoutines) {
    owner->StartRoutine(Steps("a", 10));
    owner->StartRoutine(Steps("b", 10));
    Frames(1);
    TakeJournal();
    platform::World::Reset();
    auto lines = TakeJournal();
    // The reset also runs the recorder's own destroy hooks, so the test looks for the two lines
    // and does not pin the whole list or their order.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "a:freed"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "b:freed"), lines.end());
}

}  // namespace routine_test
}  // namespace
}  // namespace kavo::test
