// The headless game runner end to end, as a child process: the sample content packed, served on a loopback
// port, patched into a data folder and launched up to the module's root scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/assets/assets_test_util.h"
#include "runner_kit.h"
#include "platform/assets/crypto.h"
#include "platform/assets/manifest.h"
#include "platform/assets/streams.h"
#include "platform/core/format.h"
#include "platform/engine/settings_store.h"
#include "tools/devserver/dev_server.h"
#include "tools/packaging/package_builder.h"

namespace kavo {
namespace {
namespace runner_e2e_test {

namespace fs = std::filesystem;
using namespace platform::assets;

constexpr const char* kMarker = test::kSampleMarker;
using test::RunResult;
using test::RunRunner;

// Changes the four bytes at `at` so that the CRC-32 of `bytes` is `crc` again. CRC-32 is affine over
// GF(2): each bit of the window changes the CRC by a fixed vector, and a set of those bits cancels
// any other change.
void RestoreCrc32(Bytes& bytes, std::size_t at, std::uint32_t crc) {
    const std::uint32_t now = Crc32(bytes);
    std::uint32_t basis[32] = {};
    std::uint32_t bitsOf[32] = {};
    for (int bit = 0; bit < 32; ++bit) {
        bytes[at + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        std::uint32_t effect = Crc32(bytes) ^ now;
        bytes[at + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        std::uint32_t bits = 1u << bit;
        for (int top = 31; top >= 0 && effect != 0; --top) {
            if (!(effect >> top & 1u)) continue;
            if (basis[top] == 0) {
                basis[top] = effect;
                bitsOf[top] = bits;
                break;
            }
            effect ^= basis[top];
            bits ^= bitsOf[top];
        }
    }
    std::uint32_t wanted = now ^ crc;
    std::uint32_t flip = 0;
    for (int top = 31; top >= 0; --top) {
        if (!(wanted >> top & 1u)) continue;
        ASSERT_NE(basis[top], 0u) << "the window cannot reach this CRC";
        wanted ^= basis[top];
        flip ^= bitsOf[top];
    }
    for (int bit = 0; bit < 32; ++bit) {
        if (flip >> bit & 1u) bytes[at + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    }
}

class RunnerTest : public ::testing::Test, protected test::SampleContentFolder {
  protected:
    using test::SampleContentFolder::Run;
    fs::path Dll(const std::string& name) const { return content() / "RawPackage/Assets/DllBytes" / name; }

    // Packs the content as the runner does, into a folder the test serves itself so it can shape what
    // the server says. Returns the folder of the files ("<root>/PC/vesko_old").
    fs::path Publish() {
        const fs::path folder = dir / "server/PC/vesko_old";
        for (const char* package : {"MainPackage", "RawPackage"}) {
            PackOptions options;
            options.sourceFolder = content() / package;
            options.outputFolder = folder;
            options.packageName = package;
            options.packageVersion = "v1";
            BuildPackage(options);
        }
        return folder;
    }
    PackageManifest RawManifest() const {
        return ParseManifest(ReadFileText(dir / "server/PC/vesko_old/RawPackage_v1.manifest"));
    }
    // Runs the runner against a server the test started.
    RunResult RunServed(devserver::DevServer& server, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--server", server.BaseUrl(), "--data", data().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunRunner(args);
    }
    fs::path CachedRawFiles() const { return data() / "Packages/RawPackage/files"; }
    static bool HasTemporaryFiles(const fs::path& folder) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".") && name.ends_with(".tmp")) return true;
        }
        return false;
    }
};

TEST_F(RunnerTest, TheFirstRunDownloadsBothPackagesAndASecondRunOnlyWhatChanged) {
    RunResult first = Run();
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(first.Has(kMarker));
    EXPECT_TRUE(first.Has("patch: found 3 files")) << first.output;
    EXPECT_TRUE(first.Has("patch: found 9 files")) << first.output;
    EXPECT_TRUE(first.Has("runner: fetched 12 package files")) << first.output;
    EXPECT_TRUE(first.Has("runner: answered the box \"发现新版本, 需要更新3个文件")) << first.output;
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

// The sample module builds the interface root and checks its input block with two scripted taps.
TEST_F(RunnerTest, TheInterfaceRootIsBuiltAndItsInputBlockHoldsOffATap) {
    const fs::path snapshot = dir / "root.svg";
    RunResult run =
        Run({"--screen", "1080x2400", "--safe-area", "0,0,1080,2300", "--snapshot", snapshot.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(
        run.Has("sample module: interface root KAVORoot, layer root children: Layer6-Cache, Layer5-Bottom, "
                "Layer4-Scene, Layer3-Panel, Layer2-Popup, Layer1-Tips, Layer0-Top, LayerBlock\n"))
        << run.output;
    EXPECT_TRUE(run.Has("sample module: SafeArea (0, 100, 1080, 1820)")) << run.output;
    EXPECT_TRUE(run.Has(
        "sample module: BanLayerOption(1), block active True; tapping SampleTestButton at (540, 1150)"))
        << run.output;
    EXPECT_TRUE(run.Has("sample module: tap under the block: 0 clicks")) << run.output;
    EXPECT_TRUE(run.Has("sample module: 1.1 s later, block active False; tapping again")) << run.output;
    EXPECT_TRUE(run.Has("sample module: tap after the block: 1 clicks")) << run.output;
    EXPECT_LT(run.output.find("tap after the block"), run.output.find(kMarker)) << run.output;
    const std::string svg = ReadFileText(snapshot);
    EXPECT_NE(svg.find("<title>Layer3-Panel</title>"), std::string::npos);
    EXPECT_NE(svg.find("<title>SampleTestButton</title>"), std::string::npos);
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

TEST_F(RunnerTest, AFileNamedAfterAnotherFilesTemporaryFileDoesNotTakeItsPlace) {
    // The crafted manifest lists the module and, as "<module>.tmp", the bytes of another file.
    const fs::path folder = Publish();
    PackageManifest manifest = RawManifest();
    const ManifestFile module = *manifest.FindLocation("Assets/DllBytes/HotUpdate.dll");
    ManifestFile other = *manifest.FindLocation("Assets/DllBytes/KAVOCore.dll");
    const Bytes otherBytes = ReadFileBytes(folder / other.name);
    other.name = module.name + ".tmp";
    other.assets = {{"Assets/DllBytes/Extra.bin", other.assets[0].kind}};
    manifest.files.push_back(other);
    WriteFileAtomic(folder / other.name, otherBytes);
    const std::string text = SerializeManifest(manifest);
    WriteFileAtomic(folder / "RawPackage_v1.manifest", AsBytes(text));
    WriteFileAtomic(folder / "RawPackage_v1.hash", AsBytes(Sha256Hex(AsBytes(text))));

    devserver::DevServer server(dir / "server");
    server.Start();
    // The module arrives last, after the other file has been renamed into place.
    server.SetFault("/PC/vesko_old/" + module.name, {devserver::FaultKind::Stall, 1, 0.5});
    RunResult run = RunServed(server);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has(kMarker));
    EXPECT_TRUE(ReadFileBytes(CachedRawFiles() / module.name) == ReadFileBytes(Dll("HotUpdate.dll")));
    EXPECT_TRUE(ReadFileBytes(CachedRawFiles() / other.name) == otherBytes);
    EXPECT_FALSE(HasTemporaryFiles(data()));
}

TEST_F(RunnerTest, AModuleChangedInTheCacheIsDownloadedAgainOnTheNextStart) {
    RunResult first = Run();
    ASSERT_EQ(first.status, 0) << first.output;

    // Changed so that its size and CRC-32, all the start checks, still match.
    const Bytes module = ReadFileBytes(Dll("HotUpdate.dll"));
    fs::path cached;
    for (const auto& entry : fs::directory_iterator(CachedRawFiles())) {
        if (fs::file_size(entry.path()) == module.size() && ReadFileBytes(entry.path()) == module)
            cached = entry.path();
    }
    ASSERT_FALSE(cached.empty());
    Bytes changed = module;
    changed[changed.size() / 2] ^= 0x5a;
    RestoreCrc32(changed, changed.size() / 2 + 16, Crc32(module));
    ASSERT_EQ(Crc32(changed), Crc32(module));
    WriteFileAtomic(cached, changed);

    RunResult refused = Run();
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_TRUE(refused.Has("runner: FAILED: the module failed its signature check")) << refused.output;
    EXPECT_TRUE(refused.Has("failed its check and was removed; the next update downloads it again"))
        << refused.output;
    EXPECT_TRUE(refused.Has("runner: fetched 0 package files")) << refused.output;
    EXPECT_FALSE(fs::exists(cached));

    // The next start heals it: the module and its signature come again and the game starts.
    RunResult healed = Run();
    ASSERT_EQ(healed.status, 0) << healed.output;
    EXPECT_TRUE(healed.Has(kMarker));
    EXPECT_TRUE(healed.Has("patch: found 2 files")) << healed.output;
    EXPECT_TRUE(healed.Has("runner: fetched 2 package files")) << healed.output;
    EXPECT_TRUE(ReadFileBytes(cached) == module);
}

TEST_F(RunnerTest, ATricklingServerGetsTheRetryBoxAtTheDeadlineAndOKTriesAgain) {
    const fs::path folder = Publish();
    const ManifestFile module = *RawManifest().FindLocation("Assets/DllBytes/HotUpdate.dll");
    devserver::DevServer server(dir / "server");
    server.Start();
    // Two bytes a second: the whole module would take a day. Every try of the first downloader
    // (one and three more) trickles; the box's retry is served at full speed.
    const std::string path = "/PC/vesko_old/" + module.name;
    server.SetFault(path, {devserver::FaultKind::Trickle, 4, 0, 2});
    RunResult run =
        RunServed(server, {"--download-min-rate", "1000000", "--download-grace", "0.5", "--seconds", "3600"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("patch: download of " + module.name + " failed: ")) << run.output;
    EXPECT_TRUE(run.Has("timed out")) << run.output;
    EXPECT_TRUE(run.Has("runner: answered the box \"下载文件失败 : " + module.name)) << run.output;
    EXPECT_EQ(server.RequestCount(path), 5);
    EXPECT_TRUE(run.Has(kMarker));
    EXPECT_TRUE(ReadFileBytes(CachedRawFiles() / module.name) == ReadFileBytes(Dll("HotUpdate.dll")));
}

TEST_F(RunnerTest, TheSourceTreesContentPlaysWithTheBuiltModule) {
    RunResult run = RunRunner({"--content", KAVO_SOURCE_SAMPLE_CONTENT_DIR, "--data", data().string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("has no RawPackage; serving the built sample's")) << run.output;
    EXPECT_TRUE(run.Has(kMarker));
}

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
    RunResult rate = RunRunner({"--download-min-rate", "0"});
    EXPECT_EQ(rate.status, 2);
    EXPECT_TRUE(rate.Has("kavo-runner: --download-min-rate needs a positive number, got 0")) << rate.output;
}

// The demonstration shooter, entered through its hook once the module runs: home, a battle with one wave,
// and home again; the same seed plays the same run.
TEST_F(RunnerTest, TheDemoPlaysFromHomeToABattleAndHomeAgain) {
    RunResult run = RunRunner({"--demo", "--data", data().string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("demo: the demonstration ran from home to battle and home again\n")) << run.output;
    EXPECT_TRUE(run.output.ends_with("demo: the demonstration ran from home to battle and home again\n"));
    EXPECT_TRUE(run.Has("home window shows \"Ver : v")) << run.output;
    EXPECT_TRUE(run.Has("tapped \"Start\": battle entered, home window closed")) << run.output;
    EXPECT_TRUE(run.Has("room ready with pools player_ship, player_bullet, enemy_ship, enemy_bullet, asteroid01, "
                        "asteroid02, asteroid03, explosion_asteroid, explosion_enemy, explosion_player"));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(run.Has(Format("spawn {0} at {1:F2} s after Ready", i + 1, 1.0 + 0.75 * i))) << i;
    EXPECT_TRUE(run.Has("a player bullet met an asteroid, the ship flies on; the label reads \"Score : 1\""));
    EXPECT_TRUE(run.Has("home again: room destroyed, battle window closed"));

    // The demonstration's lines without their game times: the boot before it may take more or fewer frames.
    auto demoLines = [](const std::string& output) {
        std::string lines;
        for (size_t at = output.find("demo: ["); at != std::string::npos; at = output.find("demo: [", at + 1)) {
            const size_t text = output.find("] ", at) + 2;
            lines += output.substr(text, output.find('\n', at) - text + 1);
        }
        return lines;
    };
    RunResult again = RunRunner({"--demo", "--data", (data() / "again").string()});
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(demoLines(again.output), demoLines(run.output));
}

}  // namespace runner_e2e_test
}  // namespace
}  // namespace kavo
