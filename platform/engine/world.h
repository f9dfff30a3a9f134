// One running game world: its clock, its frame loop and (later) its scenes.
#pragma once

#include <memory>

#include "platform/engine/clock.h"
#include "platform/engine/player_loop.h"

namespace kavo::platform {

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the engine currently runs; there is always one.
    static World& Current();
    // Replaces the current world with a fresh one (tests, the runner's restart).
    static World& Reset();

    // Runs one frame of `unscaledDt` seconds:
    // Initialization → fixed steps → Update → LateUpdate → end of frame.
    void Step(double unscaledDt);
    // Runs frames of `dt` until `seconds` of unscaled time have passed.
    void Run(double seconds, double dt = 1.0 / 60.0);

    Clock& GetClock() { return m_clock; }
    PlayerLoop& Loop() { return m_loop; }

private:
    Clock m_clock;
    PlayerLoop m_loop;
};

inline Clock& CurrentClock() { return World::Current().GetClock(); }
inline PlayerLoop& CurrentLoop() { return World::Current().Loop(); }

}  // namespace kavo::platform
