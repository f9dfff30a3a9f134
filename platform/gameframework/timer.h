// Timers advanced by hand with a frame time: a one-shot timer fires once when the time it was given reaches
// its delay; a repeating timer fires each time another interval has gone by (at most once per Update, the
// rest carried over). Seconds as double; the clock is whatever the caller advances them with.
//
// Accumulated times count as reaching the delay within a billionth of a second, so that frames of 1/60 s add
// up to whole seconds.
#pragma once

namespace kavo::platform::gameframework {

class Timer {
  public:
    // Negative delays and intervals count as 0.
    static Timer CreateOneShotTimer(double delay);
    static Timer CreateRepeatingTimer(double interval);

    // Advances by `deltaTime` seconds (negative counts as 0); true when the timer fires in this call.
    bool Update(double deltaTime);
    // Back to no time gone by, armed again.
    void Reset();

    double Delay() const { return m_delay; }
    bool IsRepeating() const { return m_repeating; }
    // Time gone by since the last reset (a repeating timer: since it last fired).
    double ElapsedTime() const { return m_elapsed; }
    // A one-shot timer that has fired (until Reset); never for a repeating one.
    bool IsOver() const { return m_over; }

  private:
    Timer(double delay, bool repeating) : m_delay(delay > 0 ? delay : 0), m_repeating(repeating) {}
    double m_delay;
    bool m_repeating;
    double m_elapsed = 0;
    bool m_over = false;
};

}  // namespace kavo::platform::gameframework
