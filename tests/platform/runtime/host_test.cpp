/*
 * These tests start, use and stop the process-wide host and check what each stop clears and what a
 * restart keeps. The first test calls initialize and shutdown itself, while the others rely on the
 * shared fixture having a host running and on its restart helper. State crosses from one test to
 * the next through statics: the host, the registered subsystems and the journal that the probe's
 * callbacks write to. A test that stops the host must therefore start it again before its fixture
 * tears down.
 */
#include "platform/runtime/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/assets/asset_system.h"
#include "platform/core/errors.h"
#include "platform/document/package_scene_loader.h"
#include "platform/engine/application.h"
#include "platform/engine/settings_store.h"
#include "platform/gameframework/event_bus.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "support/kavo_test.h"

namespace kavo::platform {
namespace {

using assets::AssetSystem;
using gameframework::EventBus;
using gameframework::SingletonDriver;

// A missing name gives names.size(), which is above every real index, so a less-than check fails
// when its left-hand name is not running.
size_t IndexOf(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// Without the shared fixture: this test drives the host itself.
TEST(HostTest, StartsAndStopsTwiceInOneProcessLeavingNothingBehind) {
    // An earlier test in the same process may have left a host running, and initializing over it
    // would throw.
    Host::Shutdown();
    // The second round is the real proof of a clean stop: its first checks for the package and the
    // score would fail if round one had left either behind.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Host::Initialize(test::TestHostConfig());
        ASSERT_TRUE(Host::IsInitialized());
        // The refused call must not disturb the running host, which the rest of the round goes on
        // using.
        EXPECT_THROW(Host::Initialize(), InvalidOperationError);

        const auto names = Host::RunningSubsystems();
        ASSERT_LT(IndexOf(names, "assets"), names.size());
        EXPECT_LT(IndexOf(names, "assets"), IndexOf(names, "scene loaders"));
        EXPECT_LT(IndexOf(names, "event bus"), IndexOf(names, "singleton driver"));
        EXPECT_LT(IndexOf(names, "singletons"), IndexOf(names, "global settings"));
        // The running host installs the package loader. After shutdown the same accessor gives the
        // recording loader instead.
        EXPECT_NE(dynamic_cast<PackageSceneLoader*>(AssetSystem::SceneLoader().get()), nullptr);

        // Use every service the way a game does.
        EXPECT_FALSE(AssetSystem::ContainsPackage("MainPackage"));
        AssetSystem::Initialize();
        AssetSystem::CreatePackage("MainPackage");
        EventBus::Initialize();
        SingletonDriver::Initialize();
        // Even an object marked to survive scene loads must be gone after shutdown, when the live
        // count is checked to be zero.
        World::Current().Scenes().CreateObject("Player")->DontDestroyOnLoad();
        EXPECT_FALSE(SettingsStore::Current().HasKey("score"));
        SettingsStore::Current().SetInt("score", 3);
        bool quitting = false;
        Subscription quitSubscription = Application::SubscribeQuitting([&] { quitting = true; });
        // Taken while the host runs, because the path is needed after shutdown to look for the
        // folder.
        const std::filesystem::path data = Application::PersistentDataPath();
        World::Current().Step(1.0 / 60.0);

        Host::Shutdown();
        EXPECT_FALSE(Host::IsInitialized());
        EXPECT_TRUE(Host::RunningSubsystems().empty());
        EXPECT_THROW(Host::Config(), InvalidOperationError);
        EXPECT_FALSE(AssetSystem::IsInitialized());
        EXPECT_FALSE(AssetSystem::ContainsPackage("MainPackage"));
        EXPECT_NE(dynamic_cast<assets::RecordingSceneLoader*>(AssetSystem::SceneLoader().get()), nullptr);
        EXPECT_FALSE(EventBus::IsInitialized());
        EXPECT_FALSE(SingletonDriver::IsInitialized());
        EXPECT_EQ(World::Current().Scenes().LiveObjectCount(), 0u);
        EXPECT_FALSE(SettingsStore::Current().HasKey("score"));
        EXPECT_FALSE(std::filesystem::exists(data));  // the temporary data folder went with the host
        // Quitting after the stop would set the flag if the subscription were still connected.
        Application::Quit();
        EXPECT_FALSE(quitting);  // subscribers were dropped
        EXPECT_FALSE(quitSubscription.IsActive());
        Host::Shutdown();        // a second shutdown does nothing
    }
}

// The registered callbacks last as long as the process, so the log they write to is a static
// rather than a fixture member.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

using RestartTest = test::KavoTest;

// The fixture's restart keeps the data folder, as a restarted game finds it, and the folder goes at the end.
TEST_F(RestartTest, TheDataFolderOutlivesARestartAndGoesWithTheTest) {
    const std::filesystem::path before = Application::PersistentDataPath() / "saved.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // restart.
    std::ofstream(before) << "kept";
    RestartHost();
    const std::filesystem::path after = Application::PersistentDataPath() / "saved.txt";
    // A second restart shows that the path stays the same from one restart to the next.
    RestartHost();
    EXPECT_EQ(Application::PersistentDataPath() / "saved.txt", after);
    std::ifstream in(after);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
    // Called by hand so the folder's removal can be checked inside the test. The set-up at the end
    // gives the framework's own tear-down a fresh host to stop.
    TearDown();
    EXPECT_FALSE(std::filesystem::exists(before.parent_path()));
    EXPECT_FALSE(std::filesystem::exists(after.parent_path()));
    SetUp();
}

using HostRegistrationTest = test::KavoTest;

TEST_F(HostRegistrationTest, ALateSubsystemStartsAtOnceAndStopsFirst) {
    // Registrations last for the process, so this one is made once even when the test repeats.
    static const bool registered = [] {
        Host::Register({"host test probe",
                        {"assets"},
                        [](const HostConfig& config) {
                            // The lookup gives null when the key is not configured, and the
                            // journal then records a dash.
                            const std::string* value = config.Value("probe");
                            Journal().push_back("start " + (value ? *value : std::string("-")));
                        },
                        [] { Journal().push_back("stop"); }});
        return true;
    }();
    ASSERT_TRUE(registered);
    // On the first run, registering has just logged a start. Clearing makes a first run and a
    // repeat expect the same entries.
    Journal().clear();

    EXPECT_THROW(Host::Register({"host test probe", {}, nullptr, nullptr}), InvalidOperationError);
    // A dependency that is not running is refused, and nothing is registered.
    EXPECT_THROW(Host::Register({"host test orphan", {"no such subsystem"}, nullptr, nullptr}),
                 InvalidOperationError);

    HostConfig config = test::TestHostConfig();
    config.values["probe"] = "configured";
    // Logs "stop". The initialize that follows logs "start configured", and the fixture's restart
    // then adds "stop" and "start -", since its configuration has no probe value.
    Host::Shutdown();
    Host::Initialize(std::move(config));
    EXPECT_EQ(Host::RunningSubsystems().back(), "host test probe");
    RestartHost();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"stop", "start configured", "stop", "start -"}));
    // The refused subsystem must also stay absent after two full starts, not just at the moment of
    // refusal.
    const auto names = Host::RunningSubsystems();
    EXPECT_EQ(std::find(names.begin(), names.end(), "host test orphan"), names.end());
}

}  // namespace
}  // namespace kavo::platform
