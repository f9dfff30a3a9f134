#include "platform/engine/application.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/engine/detail/application_state.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"

namespace kavo::platform {

namespace {

std::filesystem::path DefaultDataPath() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "kavo";
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "kavo";
    }
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec) / "kavo";
}

struct State {
    std::mutex mutex;
    bool playing = true;
    bool quitRequested = false;
    bool quitting = false;
    int exitCode = 0;
    int targetFrameRate = -1;
    bool runInBackground = false;
    std::filesystem::path dataPath = DefaultDataPath();
    std::filesystem::path testDataPath;  // a temporary folder the host asked for, removed by the next reset
    int testFolders = 0;
    std::vector<std::string> openedUrls;
    // Main thread only, outside the mutex: their callbacks may call back in here.
    MulticastDelegate<void()> quittingSubscribers;
    MulticastDelegate<void()> startHooks;
};

State& S() {
    static auto* state = new State();  // leaky: quitting subscribers may run during static teardown
    return *state;
}

}  // namespace

bool Application::IsPlaying() {
    std::lock_guard lock(S().mutex);
    return S().playing;
}

void Application::SetIsPlaying(bool playing) {
    std::lock_guard lock(S().mutex);
    S().playing = playing;
}

bool Application::IsQuitting() {
    std::lock_guard lock(S().mutex);
    return S().quitting;
}

int Application::ExitCode() {
    std::lock_guard lock(S().mutex);
    return S().exitCode;
}

void Application::Quit(int exitCode) {
    {
        std::lock_guard lock(S().mutex);
        if (S().quitRequested) return;
        S().quitRequested = true;
        S().exitCode = exitCode;
    }
    S().quittingSubscribers.InvokeSafe();
    {
        std::lock_guard lock(S().mutex);
        S().quitting = true;
    }
    SettingsStore::Current().Save();
}

Subscription Application::SubscribeQuitting(Delegate<void()> callback) {
    if (callback.IsEmpty()) throw ArgumentError("The quitting callback is empty.");
    return S().quittingSubscribers.Subscribe(std::move(callback));
}

int Application::TargetFrameRate() {
    std::lock_guard lock(S().mutex);
    return S().targetFrameRate;
}

void Application::SetTargetFrameRate(int framesPerSecond) {
    std::lock_guard lock(S().mutex);
    S().targetFrameRate = framesPerSecond <= 0 ? -1 : framesPerSecond;
}

bool Application::RunInBackground() {
    std::lock_guard lock(S().mutex);
    return S().runInBackground;
}

void Application::SetRunInBackground(bool run) {
    std::lock_guard lock(S().mutex);
    S().runInBackground = run;
}

std::filesystem::path Application::PersistentDataPath() {
    std::filesystem::path path;
    {
        std::lock_guard lock(S().mutex);
        path = S().dataPath;
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        Log::Error(Format("Cannot create the persistent data folder {0}: {1}", path.string(), ec.message()));
    return path;
}

void Application::SetPersistentDataPath(std::filesystem::path folder) {
    if (folder.empty()) throw ArgumentError("The persistent data path is empty.");
    std::lock_guard lock(S().mutex);
    S().dataPath = std::move(folder);
}

void Application::OpenURL(std::string_view url) {
    std::lock_guard lock(S().mutex);
    S().openedUrls.emplace_back(url);
}

std::vector<std::string> Application::OpenedURLs() {
    std::lock_guard lock(S().mutex);
    return S().openedUrls;
}

Subscription Application::RegisterStartHook(Delegate<void()> hook) {
    if (hook.IsEmpty()) throw ArgumentError("The start hook is empty.");
    return S().startHooks.Subscribe(std::move(hook));
}

void Application::RunStartHooks() {
    S().startHooks.InvokeSafe();
}

void detail::ResetApplicationState(const std::optional<std::filesystem::path>& dataPath, bool temporary) {
    S().quittingSubscribers.Clear();
    std::filesystem::path oldTemporaryFolder;
    {
        std::lock_guard lock(S().mutex);
        auto& s = S();
        s.playing = true;
        s.quitRequested = false;
        s.quitting = false;
        s.exitCode = 0;
        s.targetFrameRate = -1;
        s.runInBackground = false;
        s.openedUrls.clear();
        oldTemporaryFolder = std::exchange(s.testDataPath, {});
        if (dataPath && *dataPath == oldTemporaryFolder) {
            s.testDataPath = std::exchange(oldTemporaryFolder, {});  // kept, still removed by a later reset
            s.dataPath = s.testDataPath;
        } else if (dataPath) {
            s.dataPath = *dataPath;
        } else if (temporary) {
            std::error_code ec;
            s.testDataPath = std::filesystem::temp_directory_path(ec) /
                             ("kavo-test-" + std::to_string(::getpid()) + "-" + std::to_string(++s.testFolders));
            s.dataPath = s.testDataPath;
        } else {
            s.dataPath = DefaultDataPath();
        }
    }
    if (!oldTemporaryFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(oldTemporaryFolder, ec);
    }
}

}  // namespace kavo::platform
