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

struct Subscriber {
    Application::QuittingToken token;
    std::shared_ptr<std::function<void()>> callback;  // null once removed
};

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
    Application::QuittingToken nextToken = 0;
    std::vector<Subscriber> subscribers;
    int targetFrameRate = -1;
    bool runInBackground = false;
    std::filesystem::path dataPath = DefaultDataPath();
    std::filesystem::path testDataPath;  // a temporary folder the host asked for, removed by the next reset
    int testFolders = 0;
    std::vector<std::string> openedUrls;
    Application::StartHookToken nextHookToken = 0;
    std::vector<Subscriber> startHooks;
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
    std::vector<Subscriber> snapshot;
    {
        std::lock_guard lock(S().mutex);
        if (S().quitRequested) return;
        S().quitRequested = true;
        S().exitCode = exitCode;
        snapshot = S().subscribers;
    }
    for (const auto& subscriber : snapshot) {
        std::shared_ptr<std::function<void()>> callback;
        {
            std::lock_guard lock(S().mutex);
            callback = subscriber.callback;
            if (!*callback) continue;  // removed during the walk
        }
        try {
            (*callback)();
        } catch (...) {
            Log::Error(DescribeCurrentException());
        }
    }
    {
        std::lock_guard lock(S().mutex);
        S().quitting = true;
    }
    SettingsStore::Current().Save();
}

Application::QuittingToken Application::SubscribeQuitting(std::function<void()> callback) {
    if (!callback) throw ArgumentError("The quitting callback is empty.");
    std::lock_guard lock(S().mutex);
    auto token = ++S().nextToken;
    S().subscribers.push_back({token, std::make_shared<std::function<void()>>(std::move(callback))});
    return token;
}

bool Application::UnsubscribeQuitting(QuittingToken token) {
    std::function<void()> dropped;  // destroyed outside the lock
    std::lock_guard lock(S().mutex);
    auto& list = S().subscribers;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->token == token) {
            dropped = std::exchange(*it->callback, nullptr);  // a walk holding a snapshot skips it
            list.erase(it);
            return true;
        }
    }
    return false;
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

Application::StartHookToken Application::RegisterStartHook(std::function<void()> hook) {
    if (!hook) throw ArgumentError("The start hook is empty.");
    std::lock_guard lock(S().mutex);
    auto token = ++S().nextHookToken;
    S().startHooks.push_back({token, std::make_shared<std::function<void()>>(std::move(hook))});
    return token;
}

bool Application::UnregisterStartHook(StartHookToken token) {
    std::function<void()> dropped;  // destroyed outside the lock
    std::lock_guard lock(S().mutex);
    auto& hooks = S().startHooks;
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        if (it->token == token) {
            dropped = std::exchange(*it->callback, nullptr);  // a run holding a snapshot skips it
            hooks.erase(it);
            return true;
        }
    }
    return false;
}

void Application::RunStartHooks() {
    std::vector<Subscriber> snapshot;
    {
        std::lock_guard lock(S().mutex);
        snapshot = S().startHooks;
    }
    for (const auto& entry : snapshot) {
        std::shared_ptr<std::function<void()>> hook;
        {
            std::lock_guard lock(S().mutex);
            hook = entry.callback;
            if (!*hook) continue;  // removed by an earlier hook
        }
        try {
            (*hook)();
        } catch (...) {
            Log::Error(DescribeCurrentException());
        }
    }
}

void detail::ResetApplicationState(const std::optional<std::filesystem::path>& dataPath, bool temporary) {
    std::vector<Subscriber> dropped;  // destroyed outside the lock
    std::filesystem::path oldTemporaryFolder;
    {
        std::lock_guard lock(S().mutex);
        auto& s = S();
        s.playing = true;
        s.quitRequested = false;
        s.quitting = false;
        s.exitCode = 0;
        dropped.swap(s.subscribers);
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
