// The composition root: one call brings the process up, one takes it down.
//
//   Host::Initialize(config);   // world, log sink, settings store, application state, then every subsystem
//   ...                         // run frames: World::Current().Step(dt)
//   Host::Shutdown();           // the world's objects go first, then the subsystems in reverse, then the rest
//
// Initialize, in this order: a fresh world; the log sink; the settings store (file-backed or in memory);
// the application state (playing, not quitting, no subscribers, the data folder); then each registered
// subsystem, dependencies first, otherwise in registration order. Shutdown destroys the world's objects
// while every service still answers their destroy hooks, shuts the initialised subsystems down in the
// reverse of their start, puts the settings store, the application state and the log sink back to their
// defaults and replaces the world with an empty one.
//
// Layers above platform/runtime cannot be included from here, so they register themselves: the asset
// system, the scene loaders, the event bus and the singleton driver inside platform, then foundation,
// startup and a game's own managers. A registration made while the host runs starts at once (its
// dependencies must be up) and is shut down with the others. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::platform {

class LogSink;

struct HostConfig {
    // Null: the console.
    std::shared_ptr<LogSink> logSink;
    // None: an in-memory store (nothing persisted).
    std::optional<std::filesystem::path> settingsFile;
    // None: the platform's default folder, or a fresh temporary one (removed at shutdown) when
    // temporaryDataFolder is set.
    std::optional<std::filesystem::path> persistentDataPath;
    bool temporaryDataFolder = false;
    // Named settings for the layers above platform; each subsystem documents the names it reads.
    std::map<std::string, std::string, std::less<>> values;

    // The value of `name`, or null.
    const std::string* Value(std::string_view name) const;
};

struct HostSubsystem {
    std::string name;                     // unique
    std::vector<std::string> dependsOn;  // names of subsystems started first
    std::function<void(const HostConfig&)> initialize;  // may be null
    std::function<void()> shutdown;                     // may be null; must not throw
};

class Host {
  public:
    // Throws InvalidOperationError when already initialised, or when a dependency is unknown or circular
    // (then nothing has started). A subsystem whose initialize throws: the ones started before it are shut
    // down in reverse, the host is shut down, and the error propagates.
    static void Initialize(HostConfig config = {});
    // Does nothing when not initialised.
    static void Shutdown();
    static bool IsInitialized();
    // The configuration of the running host; throws InvalidOperationError when not initialised.
    static const HostConfig& Config();

    // Registers a subsystem for the life of the process. Throws InvalidOperationError for a name taken.
    static void Register(HostSubsystem subsystem);
    // Names of the started subsystems, in start order.
    static std::vector<std::string> RunningSubsystems();
};

// Registers a subsystem at static initialisation, beside the code it starts:
//   static const kavo::platform::HostRegistration kAssets({"assets", {}, &StartAssets, &StopAssets});
class HostRegistration {
  public:
    explicit HostRegistration(HostSubsystem subsystem) { Host::Register(std::move(subsystem)); }
};

}  // namespace kavo::platform
