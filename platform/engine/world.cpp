/*
 * Holds the process's current game world in one lazily filled slot and advances it frame by frame,
 * with the clock deciding how many fixed steps each frame runs.
 */
#include "platform/engine/world.h"

namespace kavo::platform {

namespace {
std::unique_ptr<World>& Slot() {
    static auto* slot = new std::unique_ptr<World>();  // leaky: outlives objects that post during teardown
    return *slot;
}
}  // namespace

World::World() = default;

World::~World() { m_loop.Clear(); }

World& World::Current() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<World>();
    return *slot;
}

World& World::Reset() {
    auto& slot = Slot();
    auto old = std::move(slot);
    old.reset();
    slot = std::make_unique<World>();
    return *slot;
}

void World::Step(double unscaledDt) {
    m_clock.BeginFrame(unscaledDt);
    m_loop.Run(Phase::Initialization);
    while (m_clock.NextFixedStep()) m_loop.Run(Phase::FixedUpdate);
    m_clock.EndFixedSteps();
    m_loop.Run(Phase::Update);
    m_loop.Run(Phase::LateUpdate);
    m_loop.Run(Phase::EndOfFrame);
}

void World::Run(double seconds, double dt) {
    // The 1e-9 absorbs rounding in the summed time: sixty steps of 1/60 may add up to just under
    // 1, which would otherwise cost an extra frame.
    double start = m_clock.UnscaledTime();
    while (m_clock.UnscaledTime() - start < seconds - 1e-9) Step(dt);
}

}  // namespace kavo::platform
