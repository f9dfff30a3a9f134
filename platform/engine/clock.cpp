#include "platform/engine/clock.h"

namespace kavo::platform {

void Clock::BeginFrame(double unscaledDt) {
    if (unscaledDt < 0) unscaledDt = 0;
    ++m_frameCount;
    m_unscaledDeltaTime = static_cast<float>(unscaledDt);
    m_deltaTime = static_cast<float>(unscaledDt * m_timeScale);
    m_unscaledTime += unscaledDt;
    m_time += unscaledDt * m_timeScale;
    m_realtime += unscaledDt;
}

bool Clock::NextFixedStep() {
    // Fixed time catches up with scaled time in whole steps; a tiny tolerance absorbs rounding.
    if (m_fixedTime + m_fixedDeltaTime <= m_time + 1e-9) {
        m_fixedTime += m_fixedDeltaTime;
        m_inFixedStep = true;
        return true;
    }
    m_inFixedStep = false;
    return false;
}

}  // namespace kavo::platform
