// Particle systems, as recording components: playing, paused or stopped, emitting or not, a simulation
// speed, and counts of every Play, Stop and Pause. Nothing is simulated. The stand-in starts only when told
// (play-on-awake is stored, not acted on). The calls with `withChildren` also reach the particle systems
// on the descendants (inactive ones included), as the engine's do.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo::platform::render {

enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

class ParticleSystem final : public Component {
  public:
    // Starts, or resumes when paused.
    void Play(bool withChildren = true);
    // Stops emitting; with StopEmittingAndClear the live particles go too, with StopEmitting they run out.
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior stopBehavior = ParticleSystemStopBehavior::StopEmittingAndClear);
    // Freezes a playing system where it is.
    void Pause(bool withChildren = true);

    bool IsPlaying() const { return m_state == State::Playing; }
    bool IsPaused() const { return m_state == State::Paused; }
    bool IsStopped() const { return m_state == State::Stopped; }
    bool IsEmitting() const { return m_state == State::Playing; }
    // After a Stop: whether the live particles were cleared.
    bool Cleared() const { return m_cleared; }

    // The main module's simulation speed.
    float SimulationSpeed() const { return m_simulationSpeed; }
    void SetSimulationSpeed(float speed) { m_simulationSpeed = speed; }
    bool PlayOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool value) { m_playOnAwake = value; }

    int PlayCount() const { return m_playCount; }
    int StopCount() const { return m_stopCount; }
    int PauseCount() const { return m_pauseCount; }

    static void DescribeFields(FieldList<ParticleSystem>& f);

  private:
    enum class State { Stopped, Playing, Paused };
    template <class Action>
    void ForEach(bool withChildren, Action action);

    State m_state = State::Stopped;
    bool m_cleared = true;
    float m_simulationSpeed = 1;
    bool m_playOnAwake = false;
    int m_playCount = 0;
    int m_stopCount = 0;
    int m_pauseCount = 0;
};

}  // namespace kavo::platform::render
