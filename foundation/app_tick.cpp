/*
 * Sums the differences between successive tick readings, in one lazily made process-wide counter
 * or in separate instances. Count creates the shared counter on first use, so it measures from
 * that call.
 */
#include "foundation/app_tick.h"

#include <chrono>
#include <memory>
#include <utility>

#include "platform/runtime/host.h"

namespace kavo {

namespace {

// Never freed, so it stays usable while other statics are being destroyed.
AppTick::TickSource& Source() {
    static AppTick::TickSource* const source = new AppTick::TickSource();
    return *source;
}

std::unique_ptr<AppTick>& Global() {
    static auto* const inst = new std::unique_ptr<AppTick>();
    return *inst;
}

}  // namespace

AppTick::AppTick() : m_lastTick(SystemTickCount()) {}

int AppTick::Count() {
    auto& inst = Global();
    if (!inst) inst = std::make_unique<AppTick>();
    return inst->Get();
}

int AppTick::Get() {
    const int32_t tick = SystemTickCount();
    // Unsigned subtraction survives the wrap: from 2147483647 to -2147483648 gives 1. Reads must
    // be less than 2^32 ms apart, as full turns are lost.
    const uint32_t elapsed = static_cast<uint32_t>(tick) - static_cast<uint32_t>(m_lastTick);
    m_count = static_cast<int32_t>(static_cast<uint32_t>(m_count) + elapsed);
    m_lastTick = tick;
    return m_count;
}

int32_t AppTick::SystemTickCount() {
    if (const auto& source = Source()) return source();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

// Existing counters keep their last tick and measure the next step from it.
void AppTick::SetTickSource(TickSource source) {
    Source() = std::move(source);
}

namespace {
// Each host starts with the system's source and a fresh process-wide counter.
const platform::HostRegistration kAppTick({"app tick", {}, nullptr, [] {
    Source() = nullptr;
    Global().reset();
}});
}  // namespace

}  // namespace kavo
