// The tween runner: its clocks, kill by target, awaitable completion, eases and steady frames.
#include <gtest/gtest.h>

#include <vector>

#include "platform/async/task.h"
#include "platform/core/type_registry.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas_group.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::SceneObject;
using platform::tween::Ease;
using platform::tween::Tween;
using platform::tween::TweenRunner;
using platform::tween::Tweens;
namespace tw = platform::tween;

// Advances the world by chosen amounts of time and compares tweened values with numbers worked out
// by hand. The Tweens functions hand a tween to the current world's runner, which moves it on each
// Step; creating one changes nothing yet, so options and start values can still be set before the
// first step. A tween can end by finishing, by being killed, by losing its target or with its
// world, and the tests read IsActive() together with IsComplete() to tell these apart.
class TweenTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        box = SceneObject::Create("Box");
    }
    void Step(double dt = 0.1) { world().Step(dt); }
    Vector3 Scale() { return box->GetTransform().LocalScale(); }
    Handle<SceneObject> box;
};

TEST_F(TweenTest, RunsOnScaledTimeUnlessUnscaledAndStartsFromTheValueAtItsStart) {
    auto t = Tweens::LocalScale(box->GetTransform(), {3, 3, 3}, 1.0);
    t->SetEase(Ease::Linear);
    box->GetTransform().SetLocalScale({2, 2, 2});  // changed before the first step: the start value
    Step(0.25);
    // 2 + (3 - 2) * 0.25 = 2.25. Had the start been read at creation, when the scale was 1, this
    // would be 1.5.
    EXPECT_NEAR(Scale().x, 2.25f, 1e-4f);
    world().GetClock().SetTimeScale(0);  // a scaled tween holds still
    Step(0.25);
    EXPECT_NEAR(Scale().x, 2.25f, 1e-4f);
    auto u = Tweens::LocalPosition(box->GetTransform(), {10, 0, 0}, 0.5);
    u->SetEase(Ease::Linear).SetUnscaledTime(true);
    Step(0.25);
    // Half of its 0.5 s has passed, so it is half way to 10 although the time scale is still 0.
    EXPECT_NEAR(box->GetTransform().LocalPosition().x, 5, 1e-4f);
    world().GetClock().SetTimeScale(2);
    int completed = 0;
    t->OnComplete([&] { ++completed; });
    // The same step moves `u` by only 0.25 s, since it ignores the time scale of 2; that brings it
    // to exactly 0.5 s.
    Step(0.25);  // 0.5 s of scaled time: 0.75 in all
    EXPECT_NEAR(Scale().x, 2.75f, 1e-4f);
    EXPECT_FALSE(u->IsActive());  // reached its end exactly
    EXPECT_TRUE(u->IsComplete());
    // Compared exactly, unlike the values on the way: the last step has to land on the end value
    // itself.
    EXPECT_EQ(box->GetTransform().LocalPosition().x, 10);
    // Brings the scaled time to 1.25 s for a 1 s tween; the excess must not carry the scale past
    // 3.
    Step(0.25);
    EXPECT_EQ(Scale(), Vector3(3, 3, 3));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(TweenRunner::Current().ActiveCount(), 0);
}

TEST_F(TweenTest, DelayAndZeroDurationEndOnTheirFirstDueStep) {
    auto t = Tweens::LocalScale(box->GetTransform(), {5, 5, 5}, 0);
    EXPECT_TRUE(t->IsActive());  // nothing happens before the tween stage
    EXPECT_EQ(Scale(), Vector3::one());
    Step();
    EXPECT_EQ(Scale(), Vector3(5, 5, 5));
    EXPECT_TRUE(t->IsComplete());

    auto d = Tweens::LocalPosition(box->GetTransform(), {4, 0, 0}, 1.0);
    d->SetEase(Ease::Linear).SetDelay(0.5);
    box->GetTransform().SetLocalPosition({0, 0, 0});
    Step(0.25);
    EXPECT_EQ(box->GetTransform().LocalPosition().x, 0);
    Step(0.5);  // 0.25 s of delay left, then 0.25 s played
    EXPECT_NEAR(box->GetTransform().LocalPosition().x, 1, 1e-4f);
    // Elapsed() leaves the delay out: 0.75 s stepped less 0.5 s of delay. The position agrees, as
    // 4 * 0.25 = 1.
    EXPECT_NEAR(d->Elapsed(), 0.25, 1e-6);
}

// Both tweens on the box share its transform as their target, so one Kill reaches the two of them,
// while the fade targets a CanvasGroup on another object and is left alone.
TEST_F(TweenTest, KillByTargetWithOrWithoutCompleting) {
    auto other = SceneObject::Create("Other");
    auto group = other->AddComponent<platform::ui::CanvasGroup>();
    int completions = 0;
    auto a = Tweens::LocalScale(box->GetTransform(), {3, 3, 3}, 1.0);
    a->SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    auto b = Tweens::LocalPosition(box->GetTransform(), {8, 0, 0}, 1.0);
    b->SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    auto fade = Tweens::Fade(*group, 0, 1.0);
    fade->SetEase(Ease::Linear);
    Step(0.5);
    auto& runner = TweenRunner::Current();
    EXPECT_EQ(runner.ActiveCount(&box->GetTransform()), 2);

    // Without completing: where they stand, no callback; the others run on.
    EXPECT_EQ(runner.Kill(box->GetTransform(), false), 2);
    // 1 + (3 - 1) * 0.5 = 2, the value reached when it was killed.
    EXPECT_NEAR(Scale().x, 2, 1e-4f);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(a->IsComplete());
    EXPECT_EQ(runner.Kill(box->GetTransform(), true), 0);  // nothing left on it
    Step(0.25);
    // The fade has now played 0.75 s of its 1 s from alpha 1 to 0, which leaves 0.25.
    EXPECT_NEAR(group->Alpha(), 0.25f, 1e-4f);
    EXPECT_NEAR(Scale().x, 2, 1e-4f);

    // Completing: jumps to the end and calls back once.
    auto c = Tweens::LocalScale(box->GetTransform(), {6, 6, 6}, 10.0);
    c->OnComplete([&] { ++completions; });
    EXPECT_EQ(runner.Kill(box->GetTransform(), true), 1);  // before it ever started
    EXPECT_EQ(Scale(), Vector3(6, 6, 6));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(c->IsComplete());
    c->Kill(true);  // an ended tween stays as it ended
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(runner.ActiveCount(), 1);  // the fade
}

// Takes the tween by value so that the coroutine keeps it alive while suspended. `out` is a
// reference, so the vector must outlive the task. The body runs up to the first co_await within
// the call itself.
Task<void> AwaitTween(std::shared_ptr<Tween> t, std::vector<std::string>& out) {
    out.push_back("waiting");
    co_await t->AwaitCompletion();
    out.push_back(t->IsComplete() ? "completed" : "killed");
}

TEST_F(TweenTest, CompletionIsAwaitable) {
    std::vector<std::string> log;
    auto t = Tweens::LocalScale(box->GetTransform(), {2, 2, 2}, 0.3);
    Task<void> waiting = AwaitTween(t, log);
    // Two steps of 0.2 s straddle the 0.3 s duration: the first falls short, the second passes the
    // end.
    Step(0.2);
    EXPECT_EQ(log, (std::vector<std::string>{"waiting"}));
    Step(0.2);
    EXPECT_EQ(log, (std::vector<std::string>{"waiting", "completed"}));
    EXPECT_TRUE(waiting.IsCompleted());

    auto k = Tweens::LocalScale(box->GetTransform(), {1, 1, 1}, 5);
    Task<void> killed = AwaitTween(k, log);
    // Resumes the waiter within the call: "killed" is in the log without another step.
    k->Kill();
    EXPECT_EQ(log.back(), "killed");
    // An ended tween's completion is finished at once: no suspension.
    Task<void> late = AwaitTween(k, log);
    EXPECT_TRUE(late.IsCompleted());
}

// Losing the target counts as a kill without completing: no callback is made and the tween does
// not report itself complete.
TEST_F(TweenTest, ADestroyedTargetEndsItsTweenUntouched) {
    int completions = 0;
    auto t = Tweens::LocalScale(box->GetTransform(), {2, 2, 2}, 1.0);
    t->OnComplete([&] { ++completions; });
    Step();
    platform::Destroy(box.Get());  // gone at the end of this frame
    // The target still lives during this step and dies at its end, so the step after it is the
    // first to meet a dead target.
    Step();
    Step();
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(t->IsComplete());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(TweenRunner::Current().ActiveCount(), 0);
}

// The callback removes one tween and adds another while the runner is in the middle of its pass,
// so the runner must cope with its list changing under it.
TEST_F(TweenTest, CallbacksMayAddAndKillTweensWhileTheRunnerSteps) {
    auto other = SceneObject::Create("Other");
    auto t = Tweens::LocalScale(box->GetTransform(), {2, 2, 2}, 0.1);
    auto victim = Tweens::LocalScale(other->GetTransform(), {9, 9, 9}, 10);
    std::shared_ptr<Tween> follower;
    t->OnComplete([&] {
        TweenRunner::Current().Kill(other->GetTransform());
        follower = Tweens::LocalPosition(box->GetTransform(), {1, 0, 0}, 0.1);
    });
    Step(0.2);
    EXPECT_FALSE(victim->IsActive());
    ASSERT_TRUE(follower);
    // Still active although the step of 0.2 s was longer than its 0.1 s: a tween added during a
    // pass first moves in the next one.
    EXPECT_TRUE(follower->IsActive());
    Step(0.2);
    EXPECT_TRUE(follower->IsComplete());
}

TEST_F(TweenTest, EasesKeepTheirEndsAndShapes) {
    ASSERT_TRUE(TypeOf<Ease>().Enum());
    // Taken from the type registry, so the loop covers each registered ease without naming it.
    // Adding an ease means raising the count below.
    const auto& members = TypeOf<Ease>().Enum()->Members();
    ASSERT_EQ(members.size(), 19u);
    for (const auto& m : members) {
        const auto e = static_cast<Ease>(m.value);
        EXPECT_NEAR(tw::Evaluate(e, 0), 0, 1e-5f) << m.name;
        EXPECT_NEAR(tw::Evaluate(e, 1), 1, 1e-5f) << m.name;
        EXPECT_EQ(tw::Evaluate(e, 2), tw::Evaluate(e, 1)) << m.name;  // clamped
    }
    // 0.5 squared is 0.25, the out form mirrors it to 1 - 0.25 = 0.75, and an in-out curve crosses
    // its middle at one half.
    EXPECT_NEAR(tw::Evaluate(Ease::InQuad, 0.5f), 0.25f, 1e-6f);
    EXPECT_NEAR(tw::Evaluate(Ease::OutQuad, 0.5f), 0.75f, 1e-6f);
    EXPECT_NEAR(tw::Evaluate(Ease::InOutCubic, 0.5f), 0.5f, 1e-6f);
    // Overshooting curves pass their end value on the way.
    float peakElastic = 0, peakBack = 0;
    // Samples 101 points and keeps the highest, so the check does not depend on where a curve
    // peaks.
    for (int i = 0; i <= 100; ++i) {
        peakElastic = std::max(peakElastic, tw::Evaluate(Ease::OutElastic, i / 100.0f));
        peakBack = std::max(peakBack, tw::Evaluate(Ease::OutBack, i / 100.0f));
    }
    EXPECT_GT(peakElastic, 1.2f);
    EXPECT_GT(peakBack, 1.05f);
    EXPECT_EQ(EnumName(Ease::OutElastic), "OutElastic");
}

TEST_F(TweenTest, RunnerGoesWithItsWorldAndSteadyStepsAllocateNothing) {
    std::vector<Handle<SceneObject>> boxes;
    for (int i = 0; i < 50; ++i) {
        boxes.push_back(SceneObject::Create("B"));
        // Lasts 100 s while the counted steps add up to under 2 s, so no tween ends during the
        // measurement.
        Tweens::LocalScale(boxes.back()->GetTransform(), {2, 2, 2}, 100)->SetEase(Ease::OutElastic);
    }
    // Taken before counting starts, so that work done once at a tween's first step stays out of
    // the figure.
    Step();
    tools::AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        Step(1.0 / 60);
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_EQ(TweenRunner::Current().ActiveCount(), 50);

    std::vector<std::string> log;
    Task<void> waiting = AwaitTween(Tweens::LocalScale(box->GetTransform(), {2, 2, 2}, 1), log);
    platform::World::Reset();
    // Current() now answers for the new world, whose runner starts empty although 51 tweens were
    // running in the old one.
    EXPECT_EQ(TweenRunner::Current().ActiveCount(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"waiting"}));  // let go, not resumed into the old world
}

}  // namespace
}  // namespace kavo::test
