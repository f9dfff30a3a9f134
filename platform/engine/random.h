// The engine's random numbers: one process-wide, seedable source behind static helpers, so that a game, a
// test or the runner can make a run repeat exactly (Random::InitState) or inject its own draws
// (Random::SetGenerator). The draws are the project's own (a 64-bit xorshift-multiply generator and
// explicit arithmetic), so a seed gives the same numbers on every platform. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/engine/vector.h"

namespace kavo {

class Random {
  public:
    Random() = delete;

    // Seeds the source (and drops an injected generator). The source starts seeded from the system's random
    // device.
    static void InitState(uint64_t seed);
    // Draws come from `generator` (32 uniformly random bits a call); null goes back to the seeded source.
    static void SetGenerator(std::function<uint32_t()> generator);

    // 32 random bits.
    static uint32_t NextBits();
    // In [0, 1], both ends included.
    static float Value();
    // In [min, max), an integer; min when max <= min.
    static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    // In [min, max], both ends included (the order of the ends does not matter).
    static float Range(float minInclusive, float maxInclusive);
    // A point inside the ball of radius 1 (uniform over its volume).
    static Vector3 InsideUnitSphere();
    // A point inside the disc of radius 1.
    static Vector2 InsideUnitCircle();
};

}  // namespace kavo
