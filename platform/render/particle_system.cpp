/*
 * Records Play, Stop and Pause as state changes and counters, each passing one action to ForEach,
 * which applies it to this system and, on request, to those below it.
 */
#include "platform/render/particle_system.h"

#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::render {

template <class Action>
void ParticleSystem::ForEach(bool withChildren, Action action) {
    ThrowIfDestroyed();
    action(*this);
    if (!withChildren) return;
    // Skipping this system keeps it from being acted on, and counted, twice if the search returns
    // it too.
    for (const auto& ps : GetComponentsInChildren<ParticleSystem>(true))
        if (ps.Get() != this) action(*ps);
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        ps.m_state = State::Playing;
        ps.m_cleared = false;
        ++ps.m_playCount;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior) {
    ForEach(withChildren, [stopBehavior](ParticleSystem& ps) {
        ps.m_state = State::Stopped;
        // StopEmitting leaves the flag as it was: false after a Play, still true on a system that
        // was never played.
        if (stopBehavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.m_cleared = true;
        ++ps.m_stopCount;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        // Only a playing system becomes paused; a stopped one stays stopped, but the call is
        // counted either way.
        if (ps.m_state == State::Playing) ps.m_state = State::Paused;
        ++ps.m_pauseCount;
    });
}

void ParticleSystem::DescribeFields(FieldList<ParticleSystem>& f) {
    f.Field("simulationSpeed", &ParticleSystem::m_simulationSpeed)
        .Field("playOnAwake", &ParticleSystem::m_playOnAwake);
}

KAVO_COMPONENT(ParticleSystem, Component);

}  // namespace kavo::platform::render
