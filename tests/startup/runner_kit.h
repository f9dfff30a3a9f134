// Runs the headless game runner as a child process, and the sample's content copied into a folder of the
// test's own, so a test can change the content and keep the data folder between runs.
#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace kavo::test {

// The line the sample module logs last, once its root scene runs.
inline constexpr const char* kSampleMarker = "sample module: root scene running";

struct RunResult {
    int status = -1;
    std::string output;  // stdout and stderr

    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
    int CountOf(const std::string& text) const {
        int count = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
            ++count;
        return count;
    }
    // Where `text` first appears; npos when it does not.
    size_t At(const std::string& text) const { return output.find(text); }
};

// Runs kavo-runner with `args` and waits for it.
inline RunResult RunRunner(std::vector<std::string> args) {
    args.insert(args.begin(), KAVO_RUNNER_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    RunResult result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    if (spawned != 0) return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// The sample content in a folder of its own, with a data folder beside it.
class SampleContentFolder {
  public:
    SampleContentFolder() {
        std::filesystem::copy(KAVO_SAMPLE_CONTENT_DIR, content(), std::filesystem::copy_options::recursive);
    }
    std::filesystem::path content() const { return dir / "content"; }
    std::filesystem::path data() const { return dir / "data"; }
    // Runs the runner on the content and the data folder, with `extra` arguments.
    RunResult Run(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {"--content", content().string(), "--data", data().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunRunner(args);
    }

    TempDir dir;
};

// The sample played twice on one data folder (1080 x 2400, the top 100 px unsafe, a snapshot of the
// last frame of each run), once per test program: the panel road and its sections read these two runs.
struct SampleRuns {
    SampleContentFolder folder;
    std::filesystem::path firstSnapshot, secondSnapshot;
    RunResult first, second;
};

inline const SampleRuns& PlayedSample() {
    static const std::unique_ptr<SampleRuns> runs = [] {
        auto played = std::make_unique<SampleRuns>();
        played->firstSnapshot = played->folder.dir / "first.svg";
        played->secondSnapshot = played->folder.dir / "second.svg";
        const std::vector<std::string> screen = {"--screen", "1080x2400", "--safe-area", "0,0,1080,2300"};
        auto with = [&](const std::filesystem::path& snapshot) {
            std::vector<std::string> args = screen;
            args.insert(args.end(), {"--snapshot", snapshot.string()});
            return args;
        };
        played->first = played->folder.Run(with(played->firstSnapshot));
        played->second = played->folder.Run(with(played->secondSnapshot));
        return played;
    }();
    return *runs;
}

}  // namespace kavo::test
