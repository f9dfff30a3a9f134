// A millisecond counter that only moves forward: the system tick count's elapsed time, summed.
//
//   int ms = AppTick::Count();
//
// The system tick count is a 32-bit millisecond counter that wraps (after about 49.7 days); the elapsed
// time between two reads is taken modulo 2^32, so a wrap adds the true elapsed time. The count itself is
// a 32-bit int and wraps after about 24.8 days. The tick source can be replaced (tests). Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace kavo {

class AppTick {
  public:
    using TickSource = std::function<int32_t()>;

    // Starts counting from the current system tick count.
    AppTick();

    // The process-wide counter's Get().
    static int Count();
    // Adds the milliseconds elapsed since the last read and returns the count.
    int Get();

    // The system tick count: milliseconds since an arbitrary start, wrapping at 32 bits.
    static int32_t SystemTickCount();
    // Replaces the system tick count's source; null restores the system's.
    static void SetTickSource(TickSource source);

  private:
    int32_t m_lastTick;
    int32_t m_count = 0;
};

}  // namespace kavo
