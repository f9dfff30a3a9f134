// The engine clock of one world: scaled, unscaled and real time, deltas, time scale, fixed step, frames.
#pragma once

#include <cstdint>

namespace kavo::platform {

class Clock {
  public:
    // Starts a frame that lasts `unscaledDt` seconds of unscaled time; real time moves by the same amount.
    void BeginFrame(double unscaledDt);
    // Moves real time on without a frame (a stalled main thread, a test of catch-up).
    void AdvanceRealtime(double seconds) { m_realtime += seconds; }

    double Time() const { return m_time; }                  // scaled seconds since start
    double UnscaledTime() const { return m_unscaledTime; }  // unscaled seconds since start
    double RealtimeSinceStartup() const { return m_realtime; }
    float DeltaTime() const { return m_inFixedStep ? m_fixedDeltaTime : m_deltaTime; }
    float UnscaledDeltaTime() const { return m_unscaledDeltaTime; }
    float TimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale < 0 ? 0 : scale; }
    float FixedDeltaTime() const { return m_fixedDeltaTime; }
    void SetFixedDeltaTime(float step) { m_fixedDeltaTime = step > 0 ? step : m_fixedDeltaTime; }
    double FixedTime() const { return m_fixedTime; }
    int FrameCount() const { return m_frameCount; }

    // Fixed steps due this frame: called by the world until it returns false.
    bool NextFixedStep();
    bool InFixedStep() const { return m_inFixedStep; }
    void EndFixedSteps() { m_inFixedStep = false; }

  private:
    double m_time = 0;
    double m_unscaledTime = 0;
    double m_realtime = 0;
    double m_fixedTime = 0;
    float m_deltaTime = 0;
    float m_unscaledDeltaTime = 0;
    float m_timeScale = 1;
    float m_fixedDeltaTime = 0.02f;
    int m_frameCount = 0;
    bool m_inFixedStep = false;
};

}  // namespace kavo::platform
