// The effect player: its timeline at two speeds, replays, pause and resume (with the parts' speeds), and
// the one-shot events.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "features/effect_control.h"
#include "platform/render/animator.h"
#include "platform/render/particle_system.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/animation.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::SceneObject;
using State = EffectControl::PlayState;

class EffectControlTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        root = SceneObject::Create("Fx");
        root->SetActive(false);
        sparks = SceneObject::Create("Sparks", root.Get())->AddComponent<platform::render::ParticleSystem>();
        animator = SceneObject::Create("Body", root.Get())->AddComponent<platform::render::Animator>();
        auto clipObject = SceneObject::Create("Clip", root.Get());
        clip = clipObject->AddComponent<platform::ui::Animation>();
        clip->AddClip({"spin", 10, true});
        clip->SetClip("spin");
        clip->SetPlayAutomatically(false);
        fx = root->AddComponent<EffectControl>();
        fx->delay = 0.5f;
        fx->duration = 2;
        fx->fadeout = 1;
        root->SetActive(true);
        fx->FadeoutEvent.Add([this] { Note("fadeout"); });
        fx->FinishEvent.Add([this] { Note("finish"); });
    }
    void Note(const std::string& what) {
        events.push_back(what + "@" + std::to_string(static_cast<int>(std::lround(elapsed * 1000))));
    }
    // Frames of 1/8 s (exact in binary, so the timer meets the times exactly) until `seconds` have passed.
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 8)); ++i) {
            elapsed += 0.125;
            world().Step(0.125);
        }
    }

    Handle<SceneObject> root;
    Handle<platform::render::ParticleSystem> sparks;
    Handle<platform::render::Animator> animator;
    Handle<platform::ui::Animation> clip;
    Handle<EffectControl> fx;
    std::vector<std::string> events;
    double elapsed = 0;
};

TEST_F(EffectControlTest, PlaysAfterItsDelayFadesAtItsDurationAndFinishesOnce) {
    fx->SetReleaseAfterFinish(true);
    fx->Play();
    EXPECT_EQ(fx->State(), State::Pending);
    Run(0.375);
    EXPECT_FALSE(sparks->IsPlaying());
    const int animatorStarts = animator->StartCount();
    Run(0.125);
    EXPECT_EQ(fx->State(), State::Playing);
    EXPECT_TRUE(sparks->IsPlaying());
    EXPECT_EQ(animator->StartCount(), animatorStarts + 1);  // restarted by reactivation
    EXPECT_TRUE(clip->IsPlaying("spin"));
    Run(1.5);
    EXPECT_EQ(fx->State(), State::Fadeouting);
    EXPECT_FALSE(sparks->IsEmitting());
    EXPECT_FALSE(sparks->Cleared());  // its particles run out
    EXPECT_FALSE(animator->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(clip->IsPlaying());
    Run(1);
    EXPECT_EQ(fx->State(), State::Stopping);
    EXPECT_TRUE(fx->IsStopped());
    EXPECT_FALSE(fx->ReleaseAfterFinish());
    Run(1);
    EXPECT_EQ(events, (std::vector<std::string>{"fadeout@2000", "finish@3000"}));

    // Replayed without Reset: the timer is past every time, so it all happens in the next frame, and the
    // events (cleared after firing) are not heard again.
    fx->Play();
    Run(0.125);
    EXPECT_EQ(fx->State(), State::Stopping);
    EXPECT_EQ(sparks->PlayCount(), 2);
    EXPECT_EQ(events.size(), 2u);
    // With Reset, the full timing again.
    fx->Reset();
    fx->FinishEvent.Add([this] { Note("finish"); });
    fx->Play();
    Run(2.875);
    EXPECT_EQ(fx->State(), State::Fadeouting);
    Run(0.125);
    EXPECT_EQ(events.back(), "finish@7125");
}

TEST_F(EffectControlTest, PlaybackSpeedScalesTheTimerAndTheParts) {
    fx->SetPlaybackSpeed(2);
    EXPECT_FLOAT_EQ(sparks->SimulationSpeed(), 2);
    EXPECT_FLOAT_EQ(animator->Speed(), 2);
    EXPECT_FLOAT_EQ(clip->Speed(), 2);
    fx->Play();
    Run(1.5);
    EXPECT_EQ(events, (std::vector<std::string>{"fadeout@1000", "finish@1500"}));
}

TEST_F(EffectControlTest, PauseHoldsTheTimerAndPlayAfterPauseRestoresTheSpeeds) {
    fx->Pause();  // not playing: nothing
    fx->Resume();
    EXPECT_EQ(fx->State(), State::Stopping);
    fx->Play();
    fx->Pause();  // pending: nothing
    EXPECT_EQ(fx->State(), State::Pending);
    Run(1);
    fx->SetPlaybackSpeed(0.5f);
    fx->Pause();
    EXPECT_TRUE(fx->IsPaused());
    EXPECT_TRUE(sparks->IsPaused());
    EXPECT_FLOAT_EQ(animator->Speed(), 0);
    EXPECT_FLOAT_EQ(clip->Speed(), 0);
    const float held = fx->Timer();
    Run(5);
    EXPECT_FLOAT_EQ(fx->Timer(), held);
    fx->Resume();
    EXPECT_TRUE(sparks->IsPlaying());
    EXPECT_FLOAT_EQ(animator->Speed(), 0.5f);
}

TEST_F(EffectControlTest, PlayFromPauseDoesNotLeaveThePartsFrozen) {
    fx->Play();
    Run(1);
    fx->Pause();
    ASSERT_FLOAT_EQ(animator->Speed(), 0);
    fx->Play();
    EXPECT_EQ(fx->State(), State::Pending);
    EXPECT_FLOAT_EQ(animator->Speed(), 1);
    EXPECT_FLOAT_EQ(clip->Speed(), 1);
    Run(0.125);  // the timer is past the delay: the parts start again
    EXPECT_TRUE(sparks->IsPlaying());
}

TEST_F(EffectControlTest, StopFiresFadeoutOnceAndALoopWaitsForIt) {
    fx->looping = true;
    fx->Play();
    Run(10);
    EXPECT_EQ(fx->State(), State::Playing);
    EXPECT_TRUE(events.empty());
    fx->Stop();
    fx->Stop();
    EXPECT_EQ(events, std::vector<std::string>{"fadeout@10000"});
    Run(0.125);  // long past duration + fadeout: finished in the next frame
    EXPECT_EQ(events.back(), "finish@10125");

    // A listener may subscribe again while it is told, for the next run.
    fx->Reset();
    int heard = 0;
    std::function<void()> again;
    again = [&] {
        ++heard;
        fx->FadeoutEvent.Add(again);
    };
    fx->FadeoutEvent.Add(again);
    fx->Play();
    Run(0.625);
    fx->Stop();
    fx->Play();
    Run(0.625);
    fx->Stop();
    EXPECT_EQ(heard, 2);

    fx->FinishEvent.Add([&] { ++heard; });
    fx->ForceCallFinishEvent();
    fx->ForceCallFinishEvent();
    EXPECT_EQ(heard, 4);
    fx->SetReleaseAfterFinish(true);
    fx->ClearFinishEvent();
    fx->ForceCallFinishEvent();
    EXPECT_EQ(heard, 4);
    EXPECT_FALSE(fx->ReleaseAfterFinish());
}

}  // namespace
}  // namespace kavo::test
