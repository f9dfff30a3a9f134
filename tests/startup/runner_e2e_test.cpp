// The headless game runner end to end, as a child process: the sample content packed, served on a loopback
// port, patched into a data folder and launched up to the module's root scene.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/assets/assets_test_util.h"
#include "platform/assets/crypto.h"
#include "platform/assets/streams.h"
#include "platform/engine/settings_store.h"

extern char** environ;

namespace kavo {
namespace {

namespace fs = std::filesystem;
using namespace platform::assets;

constexpr const char* kMarker = "sample module: root scene running";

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
};

// Runs kavo-runner with `args` and waits for it.
RunResult RunRunner(std::vector<std::string> args) {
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

class RunnerTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::copy(KAVO_SAMPLE_CONTENT_DIR, content(), fs::copy_options::recursive); }

    fs::path content() const { return dir / "content"; }
    fs::path data() const { return dir / "data"; }
    fs::path Dll(const std::string& name) const { return content() / "RawPackage/Assets/DllBytes" / name; }
    RunResult Run(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--content", content().string(), "--data", data().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunRunner(args);
    }

    test::TempDir dir;
};

TEST_F(RunnerTest, TheFirstRunDownloadsBothPackagesAndASecondRunOnlyWhatChanged) {
    RunResult first = Run();
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(first.Has(kMarker));
    EXPECT_TRUE(first.Has("patch: found 2 files")) << first.output;
    EXPECT_TRUE(first.Has("patch: found 9 files")) << first.output;
    EXPECT_TRUE(first.Has("runner: fetched 11 package files")) << first.output;
    EXPECT_TRUE(first.Has("runner: answered the box \"发现新版本, 需要更新2个文件")) << first.output;
    // Only the main package asks; the code package downloads at once.
    EXPECT_EQ(first.CountOf("runner: answered the box"), 1) << first.output;
    EXPECT_TRUE(first.Has("runner: root scene runs the module after"));

    // MainPackage v2: one text of the resource bundle changed; the module and its images did not.
    test::WriteText(content() / "MainPackage/Assets/Res/Welcome.txt", "Welcome back to the sample game.");
    RunResult second = Run();
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(second.Has(kMarker));
    EXPECT_EQ(second.CountOf("patch: found "), 1) << second.output;
    EXPECT_TRUE(second.Has("patch: found 1 files")) << second.output;
    EXPECT_TRUE(second.Has("runner: fetched 1 package files")) << second.output;
    EXPECT_TRUE(second.Has(".bundle\n")) << second.output;

    // Nothing new: nothing fetched, straight to the game.
    RunResult third = Run();
    ASSERT_EQ(third.status, 0) << third.output;
    EXPECT_TRUE(third.Has("runner: fetched 0 package files")) << third.output;
    EXPECT_EQ(third.CountOf("runner: answered the box"), 0) << third.output;
}

// Every later feature adds per-frame work; a frame of the running game must stay free of heap allocations.
TEST_F(RunnerTest, FramesAfterTheRootSceneAllocateNothing) {
    RunResult run = Run({"--steady-frames", "120"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("runner: 120 steady frames allocated 0 blocks (0 bytes)")) << run.output;
}

struct Tamper {
    const char* name;
    void (*apply)(const fs::path& module, const fs::path& signature);
    friend void PrintTo(const Tamper& tamper, std::ostream* os) { *os << tamper.name; }
};

class RunnerRefusalTest : public RunnerTest, public ::testing::WithParamInterface<Tamper> {};

TEST_P(RunnerRefusalTest, ARefusedModuleEndsTheRunWithAClearErrorAndNothingLoaded) {
    GetParam().apply(Dll("HotUpdate.dll"), Dll("HotUpdate.dll.sig"));
    RunResult run = Run();
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("runner: FAILED: the module failed its signature check")) << run.output;
    EXPECT_TRUE(run.Has("Module \"HotUpdate.dll\" refused: ")) << run.output;
    EXPECT_TRUE(run.Has("HotUpdate.dll 校验失败，停止加载")) << run.output;
    EXPECT_FALSE(run.Has("LoadMetadataForAOTAssembly:"));
    EXPECT_FALSE(run.Has("开始切换root"));
    EXPECT_FALSE(run.Has("sample module:"));
}

INSTANTIATE_TEST_SUITE_P(
    Tampered, RunnerRefusalTest,
    ::testing::Values(Tamper{"FlippedByte",
                             [](const fs::path& module, const fs::path&) {
                                 Bytes bytes = ReadFileBytes(module);
                                 bytes[bytes.size() / 2] ^= 0x20;
                                 WriteFileAtomic(module, bytes);
                             }},
                      Tamper{"WrongSignature",
                             [](const fs::path& module, const fs::path& signature) {
                                 WriteFileAtomic(signature, Ed25519Sign(GenerateEd25519KeyPair().privatePem,
                                                                        ReadFileBytes(module)));
                             }}),
    [](const ::testing::TestParamInfo<Tamper>& info) { return std::string(info.param.name); });

TEST_F(RunnerTest, AStoredLanguageReachesGlobalMgr) {
    {
        platform::SettingsStore store(data() / "settings.json");
        store.SetInt("LocalizeLanguage", 2);
        ASSERT_TRUE(store.Save());
    }
    RunResult run = Run();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("runner: GlobalMgr language 2\n")) << run.output;
}

TEST_F(RunnerTest, LimitsAndAnUnreachableServerEndTheRunWithTheReason) {
    RunResult short_run = Run({"--frames", "10"});
    EXPECT_EQ(short_run.status, 1);
    EXPECT_TRUE(short_run.Has("runner: FAILED: the frame limit (10) was reached before the patch flow"))
        << short_run.output;

    // Nothing listens there: the version request fails, the box's retry fails again, until the limit.
    RunResult offline =
        RunRunner({"--server", "http://127.0.0.1:1", "--data", data().string(), "--seconds", "20"});
    EXPECT_EQ(offline.status, 1);
    EXPECT_TRUE(offline.Has("patch: version request failed")) << offline.output;
    EXPECT_GE(offline.CountOf("runner: answered the box"), 2) << offline.output;
    EXPECT_TRUE(
        offline.Has("runner: FAILED: the time limit (20 s of game time) was reached in the patch flow "
                    "(FsmUpdateVersion); last box: "))
        << offline.output;

    RunResult bad = RunRunner({"--frames", "ten"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.Has("kavo-runner: --frames needs a positive number, got ten")) << bad.output;
}

}  // namespace
}  // namespace kavo
