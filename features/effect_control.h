// The player of a visual effect (particle systems, animators and clip animations in its subtree):
//
//   Stopping --Play--> Pending --(timer ≥ delay: the parts start)--> Playing
//   Playing --(timer ≥ duration unless looping, or Stop)--> Fadeouting --(timer ≥ duration + fadeout)--> Stopping
//   Playing <--Pause / Resume--> Pausing (the timer holds)
//
// The timer advances in the late update by the scaled frame time × PlaybackSpeed, and is not reset by Play
// (Reset does that): a replay without Reset starts, stops and finishes in one frame. FadeoutEvent and
// FinishEvent fire at most once and are then cleared; a listener for the next run subscribes again.
// Play while paused brings the parts' speeds back before waiting for the delay, so the effect does not
// play frozen.
//
// The part lists come from the list pool and are filled on first use (the particle systems when the
// component is created), inactive objects included; the first read of each through its property applies
// the current speed to it.
#pragma once

#include <cstdint>

#include "foundation/collection_pools.h"
#include "platform/core/delegate.h"
#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/render/animator.h"
#include "platform/render/particle_system.h"
#include "platform/scene/component.h"
#include "platform/ui/animation.h"

namespace kavo {

class EffectControl : public platform::Behaviour {
  public:
    enum class PlayState : int32_t { Stopping = 0, Pending = 1, Playing = 2, Pausing = 3, Fadeouting = 4 };

    using ParticleList = std::vector<platform::Handle<platform::render::ParticleSystem>>;
    using AnimatorList = std::vector<platform::Handle<platform::render::Animator>>;
    using AnimationList = std::vector<platform::Handle<platform::ui::Animation>>;

    // Authored values.
    bool looping = false;
    float delay = 0;     // seconds
    float duration = 5;  // seconds
    float fadeout = 1;   // seconds

    bool IsLooping() const { return looping; }
    bool IsPaused() const { return state == PlayState::Pausing; }
    bool IsStopped() const { return state == PlayState::Stopping; }
    float Duration() const { return duration; }
    float Fadeout() const { return fadeout; }
    PlayState State() const { return state; }
    float Timer() const { return timer; }
    float PlaybackSpeed() const { return playbackSpeed; }
    // Keeps the speed and applies it to every part at once.
    void SetPlaybackSpeed(float speed);
    const ParticleList& ParticleSystems();
    const AnimatorList& Animators();
    const AnimationList& Animations();
    bool ReleaseAfterFinish() const { return releaseAfterFinish; }
    void SetReleaseAfterFinish(bool value) { releaseAfterFinish = value; }

    void Play();
    void Stop();
    void Pause();
    void Resume();
    void Reset();
    // Fires FinishEvent without clearing it.
    void ForceCallFinishEvent();
    void ClearFinishEvent();

    MulticastDelegate<void()> FadeoutEvent;
    MulticastDelegate<void()> FinishEvent;

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

    static void DescribeFields(platform::FieldList<EffectControl>& f);

  private:
    ParticleList& Particles();
    AnimatorList& AnimatorParts();
    AnimationList& AnimationParts();
    void StartParts();
    void ApplySpeed(float speed, bool particles);
    static void FireOnce(MulticastDelegate<void()>& event);

    PlayState state = PlayState::Stopping;
    float timer = 0;
    PooledList<platform::Handle<platform::render::ParticleSystem>> particleSystems;
    PooledList<platform::Handle<platform::render::Animator>> animators;
    PooledList<platform::Handle<platform::ui::Animation>> animations;
    bool m_particlesRead = false;
    bool m_animatorsRead = false;
    bool m_animationsRead = false;
    float playbackSpeed = 1;
    bool releaseAfterFinish = false;
};

}  // namespace kavo
