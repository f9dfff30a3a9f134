/*
 * Turns a flat list of registered subsystems into a start sequence and undoes that sequence at
 * shutdown. One process-wide state holds the registrations, the list of what is running and the
 * configuration, whose presence is what marks the host as initialised. Initialize sorts by
 * dependency, stores the configuration, then starts each entry; Shutdown works back through the
 * running list. Register only stores an entry while the host is down, but also starts it when the
 * host is up.
 */
#include "platform/runtime/host.h"

#include <algorithm>
#include <deque>
#include <map>
#include <exception>
#include <utility>

#include "platform/core/errors.h"
#include "platform/engine/detail/application_state.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"

namespace kavo::platform {

namespace {

struct State {
    std::deque<HostSubsystem> registered;  // references stay valid as it grows
    std::vector<const HostSubsystem*> running;  // in start order
    // Set from before the first subsystem starts until the last step of Shutdown, so
    // Host::Config() answers inside their callbacks.
    std::optional<HostConfig> config;
};

State& S() {
    static auto* state = new State();  // leaky: registrations come from static initialisers everywhere
    return *state;
}

const HostSubsystem* Find(std::string_view name) {
    for (const auto& s : S().registered)
        if (s.name == name) return &s;
    return nullptr;
}

// Registered subsystems, dependencies first, otherwise in registration order.
std::vector<const HostSubsystem*> StartOrder() {
    // Depth first: a subsystem is placed once all its dependencies are. With A registered before B
    // and A depending on B, visiting A places B, then A; the loop then reaches B, finds mark 2 and
    // skips it.
    std::vector<const HostSubsystem*> order;
    std::map<const HostSubsystem*, int> mark;  // absent new, 1 visiting, 2 placed
    std::function<void(const HostSubsystem&)> visit = [&](const HostSubsystem& s) {
        int& m = mark[&s];
        if (m == 2) return;
        // Meeting a subsystem still being visited means the chain of dependencies has led back to
        // it.
        if (m == 1) throw InvalidOperationError("The host subsystem \"" + s.name + "\" is part of a dependency cycle");
        m = 1;
        for (const std::string& dependency : s.dependsOn) {
            const HostSubsystem* d = Find(dependency);
            if (!d)
                throw InvalidOperationError("The host subsystem \"" + s.name + "\" depends on \"" + dependency +
                                            "\", which is not registered");
            visit(*d);
        }
        mark[&s] = 2;
        order.push_back(&s);
    };
    for (const HostSubsystem& s : S().registered)
        visit(s);
    return order;
}

// Listed as running only after initialize returns, so one that throws is never asked to shut down.
// One without an initialize still counts as running and satisfies dependencies.
void Start(const HostSubsystem& subsystem) {
    if (subsystem.initialize) subsystem.initialize(*S().config);
    S().running.push_back(&subsystem);
}

void StopSubsystems() {
    while (!S().running.empty()) {
        const HostSubsystem* s = S().running.back();
        // Removed before its shutdown is called, so RunningSubsystems no longer names it, and a
        // throwing shutdown cannot stop the loop from reaching the rest.
        S().running.pop_back();
        if (!s->shutdown) continue;
        try {
            s->shutdown();
        } catch (...) {
            Log::Error("The host subsystem \"" + s->name + "\" failed to shut down: " + DescribeCurrentException());
        }
    }
}

}  // namespace

// A name present with an empty value gives a pointer to an empty string, not null.
const std::string* HostConfig::Value(std::string_view name) const {
    auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
}

void Host::Initialize(HostConfig config) {
    if (S().config) throw InvalidOperationError("The host is already initialized");
    std::vector<const HostSubsystem*> order = StartOrder();  // refuses before anything starts
    // Must precede the starts: Start reads the stored configuration, and the Shutdown in the catch
    // block returns at once without it.
    S().config = std::move(config);
    const HostConfig& c = *S().config;
    World::Reset();
    Log::SetSink(c.logSink);
    SettingsStore::SetCurrent(c.settingsFile ? std::make_shared<SettingsStore>(*c.settingsFile) : nullptr);
    detail::ResetApplicationState(c.persistentDataPath, c.temporaryDataFolder);
    try {
        for (const HostSubsystem* s : order)
            Start(*s);
    } catch (...) {
        Shutdown();
        throw;
    }
}

void Host::Shutdown() {
    if (!S().config) return;
    // The objects' destroy hooks may still use every service.
    World::Current().Scenes().Shutdown();
    // Before the resets below, so that shutdown callbacks still see the configured settings store,
    // application state and log sink.
    StopSubsystems();
    SettingsStore::SetCurrent(nullptr);
    detail::ResetApplicationState(std::nullopt, false);
    World::Reset();
    Log::SetSink(nullptr);
    S().config.reset();
}

bool Host::IsInitialized() {
    return S().config.has_value();
}

const HostConfig& Host::Config() {
    if (!S().config) throw InvalidOperationError("The host is not initialized");
    return *S().config;
}

void Host::Register(HostSubsystem subsystem) {
    if (Find(subsystem.name))
        throw InvalidOperationError("The host subsystem \"" + subsystem.name + "\" is registered already");
    // While the host is down, unknown dependencies are accepted and checked later by StartOrder,
    // so static initialisers may register in any order.
    if (S().config) {
        for (const std::string& dependency : subsystem.dependsOn) {
            // Being registered is not enough: a dependency whose initialize is still in progress
            // is not in the running list and is refused.
            bool up = std::any_of(S().running.begin(), S().running.end(),
                                  [&](const HostSubsystem* r) { return r->name == dependency; });
            if (!up)
                throw InvalidOperationError("The host subsystem \"" + subsystem.name + "\" needs \"" +
                                            dependency + "\", which is not running");
        }
    }
    // Stored before it starts, because the running list keeps a pointer to the stored entry.
    S().registered.push_back(std::move(subsystem));
    if (!S().config) return;
    try {
        Start(S().registered.back());
    } catch (...) {
        S().registered.pop_back();
        throw;
    }
}

std::vector<std::string> Host::RunningSubsystems() {
    std::vector<std::string> names;
    for (const HostSubsystem* s : S().running)
        names.push_back(s->name);
    return names;
}

}  // namespace kavo::platform
