// Application state the engine exposes: play mode, quitting, frame rate, background running, the
// persistent data folder, opening links, and the hooks run when the game starts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"

namespace kavo::platform {

class Application {
  public:
    // True while the game runs (the runner's default); tests may switch it off.
    static bool IsPlaying();
    static void SetIsPlaying(bool playing);

    // False until Quit() has notified the quitting subscribers.
    static bool IsQuitting();
    // Raises the quitting notification (subscribers in subscription order; one that throws is logged and
    // the rest still run; one removed during the walk is skipped), then marks the application quitting
    // and saves the current settings store. Later calls do nothing. The runner ends its frame loop once
    // it sees IsQuitting(); `exitCode` is what it exits with. Main thread, as the subscriptions.
    static void Quit(int exitCode = 0);
    static int ExitCode();
    // The callback stays subscribed while the returned subscription lives. An empty one throws ArgumentError.
    [[nodiscard]] static Subscription SubscribeQuitting(Delegate<void()> callback);

    // Frames per second the runner aims at; -1 (the default) means the platform's default.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
    static bool RunInBackground();
    static void SetRunInBackground(bool run);

    // A writable folder that survives restarts: "$XDG_DATA_HOME/kavo" (or "~/.local/share/kavo") unless the
    // host was given another (runtime/host.h). Created when first asked for.
    static std::filesystem::path PersistentDataPath();
    static void SetPersistentDataPath(std::filesystem::path folder);

    // Headless: links are recorded, never opened.
    static void OpenURL(std::string_view url);
    static std::vector<std::string> OpenedURLs();

    // ---- game start ----
    // Work to do when the game starts: hooks run in registration order by RunStartHooks(), which whoever
    // starts the game calls once its world exists (the runner does, after each fresh world; tests call it
    // when they want what the hooks set up). The frame loop never runs them by itself. Register from a .cpp
    // with a StartHook object at namespace scope. A hook that throws is logged and the rest still run.
    // The hook stays registered while the returned subscription lives. An empty one throws ArgumentError.
    [[nodiscard]] static Subscription RegisterStartHook(Delegate<void()> hook);
    // Runs every registered hook once, in registration order. A hook registered while they run waits for
    // the next call; one removed while they run is skipped. Main thread.
    static void RunStartHooks();
};

// Registers a start hook for the life of the program:
//   static const kavo::platform::StartHook kHook(&AutoListPoolDriver::OnLoad);
class StartHook {
  public:
    explicit StartHook(Delegate<void()> hook) : m_hook(Application::RegisterStartHook(std::move(hook))) {}
    StartHook(const StartHook&) = delete;
    StartHook& operator=(const StartHook&) = delete;

  private:
    Subscription m_hook;
};

}  // namespace kavo::platform
