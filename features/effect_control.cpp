/*
 * Plays a visual effect by moving a state and a timer. The public calls change the state and act
 * on parts already running, while LateUpdate advances the timer, starts the parts once the delay
 * has passed and ends the run. Every action on the parts goes through ParticleSystems, Animators
 * and Animations, which fill their lists on demand and bring them to the current speed.
 */
#include "features/effect_control.h"

#include "platform/document/field_codecs.h"
#include "platform/engine/clock.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_object.h"

namespace kavo {

using platform::render::ParticleSystemStopBehavior;

namespace {

// A list already held is kept as it is, so the subtree is searched once and parts added to it
// later are not picked up.
template <class T>
void Fill(PooledList<platform::Handle<T>>& list, const platform::Component& owner) {
    if (list) return;
    list = ListPool<platform::Handle<T>>::Get();
    owner.GetSceneObject()->GetComponentsInChildren<T>(true).swap(*list);
}

// The clip name can be set with no clip behind it, so both are checked before a speed is set.
bool HasDefaultClip(const platform::ui::Animation& a) {
    return !a.Clip().empty() && a.GetClip(a.Clip()) != nullptr;
}

// Ends with the object active whatever it was before, which also brings back the objects that Stop
// switched off.
void Restart(platform::SceneObject& o) {
    o.SetActive(false);
    o.SetActive(true);
}

}  // namespace

EffectControl::ParticleList& EffectControl::Particles() {
    Fill(particleSystems, *this);
    return *particleSystems;
}
EffectControl::AnimatorList& EffectControl::AnimatorParts() {
    Fill(animators, *this);
    return *animators;
}
EffectControl::AnimationList& EffectControl::AnimationParts() {
    Fill(animations, *this);
    return *animations;
}

const EffectControl::ParticleList& EffectControl::ParticleSystems() {
    ParticleList& list = Particles();
    // The flag limits this to the first read; later speed changes arrive through ApplySpeed.
    // Handles are tested because a part can be destroyed while the list still holds it.
    if (!m_particlesRead) {
        m_particlesRead = true;
        for (const auto& ps : list)
            if (ps) ps->SetSimulationSpeed(playbackSpeed);
    }
    return list;
}

const EffectControl::AnimatorList& EffectControl::Animators() {
    AnimatorList& list = AnimatorParts();
    if (!m_animatorsRead) {
        m_animatorsRead = true;
        for (const auto& a : list)
            if (a) a->SetSpeed(playbackSpeed);
    }
    return list;
}

const EffectControl::AnimationList& EffectControl::Animations() {
    AnimationList& list = AnimationParts();
    if (!m_animationsRead) {
        m_animationsRead = true;
        for (const auto& a : list)
            if (a && HasDefaultClip(*a)) a->SetSpeed(playbackSpeed);
    }
    return list;
}

void EffectControl::Awake() {
    // Fills the list without the first-read step, so a playbackSpeed set after this still reaches
    // the systems.
    Fill(particleSystems, *this);
    state = PlayState::Stopping;
    timer = 0;
}

void EffectControl::OnDestroy() {
    if (particleSystems)
        ListPool<platform::Handle<platform::render::ParticleSystem>>::Put(std::move(particleSystems));
    if (animators) ListPool<platform::Handle<platform::render::Animator>>::Put(std::move(animators));
    if (animations) ListPool<platform::Handle<platform::ui::Animation>>::Put(std::move(animations));
}

void EffectControl::SetPlaybackSpeed(float speed) {
    // Stored before the parts are touched, because a list read for the first time inside
    // ApplySpeed takes its speed from this field.
    playbackSpeed = speed;
    ApplySpeed(speed, true);
}

// The animators' and clips' speeds, and with `particles` the particle systems' simulation speed.
void EffectControl::ApplySpeed(float speed, bool particles) {
    // Pause and Resume pass false here, since they halt and continue the particle systems with
    // their own calls.
    if (particles)
        for (const auto& ps : ParticleSystems())
            if (ps) ps->SetSimulationSpeed(speed);
    for (const auto& a : Animators())
        if (a) a->SetSpeed(speed);
    for (const auto& a : Animations())
        if (a && HasDefaultClip(*a)) a->SetSpeed(speed);
}

void EffectControl::Play() {
    // Stop fires FadeoutEvent, then its Fadeouting state is overwritten by Pending below, so the
    // interrupted run does not fire FinishEvent.
    if (state == PlayState::Playing) Stop();
    if (state == PlayState::Pausing) ApplySpeed(playbackSpeed, false);
    state = PlayState::Pending;
}

void EffectControl::Stop() {
    if (state == PlayState::Stopping) return;
    // The run ends later, in LateUpdate, by the timer: with duration 5 and fadeout 1, a Stop at 2
    // still finishes at 6.
    state = PlayState::Fadeouting;
    for (const auto& ps : ParticleSystems())
        if (ps) ps->Stop(false, ParticleSystemStopBehavior::StopEmitting);
    for (const auto& a : Animators())
        if (a) a->GetSceneObject()->SetActive(false);
    for (const auto& a : Animations()) {
        if (!a) continue;
        // Mirrors StartParts: clips that play on activation are controlled through their object,
        // the others directly.
        if (a->PlayAutomatically())
            a->GetSceneObject()->SetActive(false);
        else
            a->Stop();
    }
    FireOnce(FadeoutEvent);
}

void EffectControl::Pause() {
    if (state != PlayState::Playing) return;
    for (const auto& ps : ParticleSystems())
        if (ps) ps->Pause(false);
    // playbackSpeed itself keeps its value, which is what Resume puts back.
    ApplySpeed(0, false);
    state = PlayState::Pausing;
}

void EffectControl::Resume() {
    if (state != PlayState::Pausing) return;
    for (const auto& ps : ParticleSystems())
        if (ps) ps->Play(false);
    ApplySpeed(playbackSpeed, false);
    state = PlayState::Playing;
}

void EffectControl::Reset() {
    state = PlayState::Stopping;
    timer = 0;
}

void EffectControl::ForceCallFinishEvent() {
    FinishEvent.InvokeSafe();
}

void EffectControl::ClearFinishEvent() {
    FinishEvent.Clear();
    releaseAfterFinish = false;
}

void EffectControl::FireOnce(MulticastDelegate<void()>& event) {
    if (event.IsEmpty()) return;
    // Taken out first: a listener may subscribe again for the next run.
    MulticastDelegate<void()> fired = std::move(event);
    // A moved-from delegate need not be empty, so it is cleared before the listeners run.
    event.Clear();
    fired.InvokeSafe();
}

void EffectControl::StartParts() {
    for (const auto& ps : ParticleSystems())
        if (ps) ps->Play(false);
    for (const auto& a : Animators())
        if (a) Restart(*a->GetSceneObject());
    for (const auto& a : Animations()) {
        if (!a) continue;
        if (a->PlayAutomatically()) {
            Restart(*a->GetSceneObject());
        } else {
            // Stopped first so that a clip still running starts over.
            a->Stop();
            a->Play();
        }
    }
}

// The timer counts from Play, delay included. With delay 1, duration 5, fadeout 1 and
// playbackSpeed 2, the parts start after 0.5 s, fade from 2.5 s and finish at 3 s.
void EffectControl::LateUpdate() {
    if (state == PlayState::Stopping || state == PlayState::Pausing) return;
    timer += static_cast<float>(platform::CurrentClock().DeltaTime()) * playbackSpeed;
    if (state == PlayState::Pending && timer >= delay) {
        StartParts();
        state = PlayState::Playing;
    }
    if (!looping && state == PlayState::Playing) {
        if (timer < duration) return;
        Stop();
    }
    // Kept outside the looping test so that a looping effect ended by Stop also finishes.
    if (state == PlayState::Fadeouting && timer >= duration + fadeout) {
        // Set before the event, so a listener that calls Play leaves the effect Pending.
        state = PlayState::Stopping;
        FireOnce(FinishEvent);
        releaseAfterFinish = false;
    }
}

void EffectControl::DescribeFields(platform::FieldList<EffectControl>& f) {
    f.Field("looping", &EffectControl::looping)
        .Field("delay", &EffectControl::delay)
        .Field("duration", &EffectControl::duration)
        .Field("fadeout", &EffectControl::fadeout)
        .Field("playbackSpeed", &EffectControl::playbackSpeed)
        .Field("releaseAfterFinish", &EffectControl::releaseAfterFinish);
}

KAVO_COMPONENT(EffectControl, platform::Behaviour);

}  // namespace kavo
