/*
 * Advances timers by adding up frame times and comparing the sum with the delay.
 */
#include "platform/gameframework/timer.h"

namespace kavo::platform::gameframework {

namespace {
constexpr double kTolerance = 1e-9;
}

Timer Timer::CreateOneShotTimer(double delay) {
    return Timer(delay, false);
}

Timer Timer::CreateRepeatingTimer(double interval) {
    return Timer(interval, true);
}

bool Timer::Update(double deltaTime) {
    if (m_over) return false;
    if (deltaTime > 0) m_elapsed += deltaTime;
    if (m_elapsed + kTolerance < m_delay) return false;
    if (m_repeating) {
        // With interval 1 and 2.5 elapsed, 1.5 is left, so the next call fires even without new
        // time.
        m_elapsed -= m_delay;
        // Firing within the tolerance can leave a tiny negative rest.
        if (m_elapsed < kTolerance) m_elapsed = 0;
    } else {
        m_over = true;
    }
    return true;
}

void Timer::Reset() {
    m_elapsed = 0;
    m_over = false;
}

}  // namespace kavo::platform::gameframework
