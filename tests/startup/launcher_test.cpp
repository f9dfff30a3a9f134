// The launcher of the downloadable module: the real sample module and its content, packed into offline
// packages, read, checked, registered and loaded by GameManager; the scene events; WriteToFile.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../platform/assets/assets_test_util.h"
#include "foundation/singleton_mgr.h"
#include "kavo_build_settings.h"
#include "platform/assets/asset_system.h"
#include "platform/assets/builtin_resources.h"
#include "platform/assets/crypto.h"
#include "platform/core/errors.h"
#include "platform/document/document.h"
#include "platform/document/package_scene_loader.h"
#include "platform/engine/application.h"
#include "platform/gameframework/event_bus.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/hotupdate/code_loader.h"
#include "platform/runtime/host.h"
#include "platform/scene/scene_graph.h"
#include "startup/hot_res_mgr.h"
#include "startup/launcher/fsm_init_game.h"
#include "startup/launcher/fsm_scene_states.h"
#include "startup/launcher/game_manager.h"
#include "startup/launcher/scene_event_define.h"
#include "startup/patch/fsm_initialize_services.h"
#include "startup/patch/patch_events.h"
#include "support/kavo_test.h"
#include "tools/packaging/package_builder.h"

namespace kavo {
namespace {
namespace launcher_test {

namespace fs = std::filesystem;
using namespace platform::assets;
using platform::LogLevel;
using platform::gameframework::EventBus;
using platform::gameframework::SingletonDriver;
using Stage = FsmInitGame::Stage;

// The test's own signing key: the launcher is told to trust it, as a host is, in its configuration.
const Ed25519KeyPair& TestKey() {
    // The static makes one pair per process, generated on the first call. ConfigureHost hands out
    // its public half and SetUp signs with its private half, so a new pair per call would make the
    // two disagree and the launcher refuse the module.
    static const Ed25519KeyPair pair = GenerateEd25519KeyPair();
    return pair;
}

const fs::path kContent = KAVO_SAMPLE_CONTENT_DIR;

class LauncherTest : public test::KavoTest {
  protected:
    // The public key goes in as hex text because configuration values are strings. The private
    // half stays in the test process and is used for signing.
    void ConfigureHost(platform::HostConfig& config) override {
        config.values[std::string(FsmInitGame::kTrustedKeySetting)] = ToHex(TestKey().publicKey);
    }
    void SetUp() override {
        KavoTest::SetUp();
        // Tests delete and alter files of the package, so they work on a copy and leave the sample
        // content untouched. The copy has to exist before Sign, which reads the module from it and
        // writes the signature beside it.
        fs::copy(kContent, dir / "src", fs::copy_options::recursive);
        // Signed before Boot, which packs the signature file together with the module. A test that
        // changes the module afterwards leaves this signature stale; the FlippedByte case relies
        // on that.
        Sign(ReadFileBytes(Dll("HotUpdate.dll")), TestKey());
        platform::Application::SetPersistentDataPath(dir / "data");
    }

    fs::path Dll(const std::string& name) const { return dir / "src/RawPackage/Assets/DllBytes" / name; }
    // The signature covers the module's raw bytes and is kept in a separate file next to it, so
    // the module file itself does not change.
    void Sign(const Bytes& module, const Ed25519KeyPair& key) const {
        auto signature = Ed25519Sign(key.privatePem, module);
        WriteFileAtomic(Dll("HotUpdate.dll.sig"), signature);
    }

    // The boot's part, offline: both packages packed and ready, the bus and the driver up.
    void Boot() {
        // Packs whatever the source copy holds at this moment. A test that adds, removes or
        // damages content must therefore do so before it calls Boot; later changes would not reach
        // the packages.
        for (const char* name : {"MainPackage", "RawPackage"}) {
            PackOptions options;
            options.sourceFolder = dir / "src" / name;
            options.outputFolder = dir / "server" / name;
            options.packageName = name;
            options.packageVersion = "1";
            // The same folder is set as the built-in root below. Offline packages are opened from
            // there, not from the server folder.
            options.buildinFolder = dir / "app";
            BuildPackage(options);
        }
        AssetSystem::SetBuildinRoot(dir / "app");
        AssetSystem::SetPersistentRoot(dir / "persistent");
        AssetSystem::Initialize();
        OfflinePlayModeParameters p;
        // One parameter object serves both packages, with the decryption service that belongs to
        // the patch flow's initialisation state.
        p.DecryptionServices = std::make_shared<FsmInitialize::FileStreamDecryption>();
        auto mgr = HotResMgr::Instance();
        // Start() passes no packages to the launcher. The shared HotResMgr instance carries them,
        // so both have to be set before the game is started.
        mgr->package = AssetSystem::CreatePackage("MainPackage");
        mgr->rawpackage = AssetSystem::CreatePackage("RawPackage");
        auto a = mgr->package->InitializeAsync(p);
        auto b = mgr->rawpackage->InitializeAsync(p);
        // Initialisation works inside the frame's time slice, so a slow machine may need more than one.
        for (int i = 0; i < 60 && !(a->IsDone() && b->IsDone()); ++i)
            Frames(1);
        ASSERT_TRUE(a->Status() == EOperationStatus::Succeed && b->Status() == EOperationStatus::Succeed);
        // The bus and the driver must be up before Start(), which creates GameManager through the
        // driver and has it listen on the bus.
        SingletonMgr::Initialize();
        EventBus::Initialize();
        SingletonDriver::Initialize();
        // Several tests compare the complete list of errors or warnings. Clearing here keeps lines
        // written while packing and initialising out of those comparisons.
        log().Clear();
    }

    // The driver keeps the manager, so the returned reference is valid until DestroySingleton or
    // the end of the host. Run enters FsmInitGame within the call, before a frame has been
    // stepped.
    GameManager& Start() {
        GameManager& game = SingletonDriver::CreateSingleton<GameManager>(0);
        game.Run();
        return game;
    }
    // For use after Start(): the machine pointer and the node are dereferenced without a check.
    FsmInitGame& Init(GameManager& game) { return *game.Machine()->GetNode<FsmInitGame>(); }

    // Frames until `done`; false after `limit` frames.
    bool RunUntil(const std::function<bool()>& done, int limit = 600) {
        // The condition is tested before each frame, so one that already holds costs no frame. It
        // is evaluated once more for the return value, which means a condition with side effects
        // must bear being called twice on the same frame.
        for (int i = 0; i < limit && !done(); ++i)
            Frames(1);
        return done();
    }

    std::vector<std::string> InfoStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& text : log().Texts(LogLevel::Info)) {
            if (text.starts_with(prefix)) out.push_back(text);
        }
        return out;
    }
    // A scene loaded from a package is named by its asset path, for example
    // Assets/Scenes/Root.engine.
    std::string ActiveScene() { return world().Scenes().ActiveScene().Name(); }

    test::TempDir dir;
};

TEST_F(LauncherTest, ReadsChecksRegistersAndLoadsTheModuleThenSwitchesToTheRootScene) {
    Boot();
    // Taken from the source copy. The launcher logs the size of what it read out of the package,
    // so equal numbers show that the whole file came through packing and reading.
    const auto moduleSize = fs::file_size(Dll("HotUpdate.dll"));
    GameManager& game = Start();
    EXPECT_TRUE(log().Contains(LogLevel::Info, "开启游戏流程..."));
    EXPECT_EQ(game.Machine()->CurrentNode(), "FsmInitGame");

    // One read at a time: each file takes at least a frame, so no frame sees two reads finish.
    size_t seen = 0;
    // RunUntil calls this between frames, so the difference from the last call is the work of one
    // frame. With 3 lines seen, the next frame may show 3 or 4, and 5 fails. The repeated call at
    // the end finds the same count and changes nothing.
    ASSERT_TRUE(RunUntil([&] {
        const size_t now = InfoStartingWith("dll:").size();
        EXPECT_LE(now, seen + 1) << "reads overlapped";
        seen = now;
        return Init(game).CurrentStage() != Stage::Reading;
    }));
    // A refusal also ends the reading stage, so the loop above would stop for it too. The stage
    // reached has to be checked separately.
    ASSERT_EQ(Init(game).CurrentStage(), Stage::RootRequested);

    // The module is read first and the metadata images follow in list order. The comparison below
    // is on whole vectors, so a changed order fails as well.
    std::vector<std::string> reads = {"dll:HotUpdate.dll  size:" + std::to_string(moduleSize)};
    std::vector<std::string> registrations;
    // These expectations follow the assembly list by themselves. The literal counts in the later
    // tests do not: 8 reads are the module and 7 images, so a longer or shorter list means
    // changing those numbers too.
    for (const std::string& name : FsmInitGame::AOTMetaAssemblyNames()) {
        const auto size = fs::file_size(Dll(name));
        reads.push_back("dll:" + name + "  size:" + std::to_string(size));
        registrations.push_back("LoadMetadataForAOTAssembly:" + name + ". mode:SuperSet ret:Ok");
        ASSERT_EQ(FsmInitGame::GetAssetData(name)->size(), size);
    }
    EXPECT_EQ(InfoStartingWith("dll:"), reads);
    EXPECT_EQ(InfoStartingWith("LoadMetadataForAOTAssembly:"), registrations);
    EXPECT_EQ(platform::CodeLoader::RegisteredMetadata(), FsmInitGame::AOTMetaAssemblyNames());
    ASSERT_NE(platform::CodeLoader::FindModule("HotUpdate.dll"), nullptr);
    EXPECT_EQ(FsmInitGame::GetAssetData("HotUpdate.dll")->size(), moduleSize);
    // The signature is used for the check but gets no entry in the asset data. A name without an
    // entry throws, unlike a file that could not be read, which has an entry holding null.
    EXPECT_THROW(FsmInitGame::GetAssetData("HotUpdate.dll.sig"), std::out_of_range);

    // The progress marker goes out at error level, after every registration.
    const auto errors = log().Texts(LogLevel::Error);
    // The whole list is compared, so any further error during the launch fails the test.
    ASSERT_EQ(errors, std::vector<std::string>{"开始切换root"});

    // The static resources are instantiated (and keep themselves), then the root scene replaces the scene.
    ASSERT_TRUE(RunUntil([&] { return ActiveScene() == "Assets/Scenes/Root.engine"; }));
    Frames(2);
    EXPECT_TRUE(world().Scenes().FindObject("StaticRes(Clone)"));
    EXPECT_TRUE(world().Scenes().FindObject("Root"));
    // The module checks the interface root with scripted taps first (over a second of game time).
    ASSERT_TRUE(RunUntil([&] {
        return log().Contains(LogLevel::Info, "sample module: root scene running (managers ready: True)");
    }));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "sample module: tap after the block: 1 clicks"));
    // Switching to the root scene does not move the machine. It stays in FsmInitGame until a scene
    // event arrives.
    EXPECT_EQ(game.Machine()->CurrentNode(), "FsmInitGame");
}

// One way of spoiling the module or its signature. The change is a plain function pointer, so the
// lambdas below must not capture anything; they get the paths as arguments.
struct Tamper {
    const char* name;
    void (*apply)(LauncherTest& test, const fs::path& module, const fs::path& signature);
    // googletest finds this by argument-dependent lookup and prints the case's name instead of the
    // bytes of the struct.
    friend void PrintTo(const Tamper& tamper, std::ostream* os) { *os << tamper.name; }
};

class LauncherRefusalTest : public LauncherTest, public ::testing::WithParamInterface<Tamper> {};

TEST_P(LauncherRefusalTest, ModuleBytesThatFailTheCheckAreNeverRegisteredOrLoaded) {
    // Runs after SetUp has signed the module and before Boot packs it. The package is thus
    // consistent in itself, and only the signature check can notice the change.
    GetParam().apply(*this, Dll("HotUpdate.dll"), Dll("HotUpdate.dll.sig"));
    Boot();
    GameManager& game = Start();
    ASSERT_TRUE(RunUntil([&] { return Init(game).CurrentStage() != Stage::Reading; }));
    // Ten extra frames give a late registration or scene change time to show up before the checks
    // that nothing happened.
    Frames(10);

    EXPECT_EQ(Init(game).CurrentStage(), Stage::Refused);
    // The module and its 7 images are all read before the verdict, so a refused launch logs the
    // same 8 reads as a good one.
    EXPECT_EQ(InfoStartingWith("dll:").size(), 8u);
    const auto errors = log().Texts(LogLevel::Error);
    // The first error carries a reason that differs between the cases, so its beginning alone is
    // compared. The second has a fixed text.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].starts_with("Module \"HotUpdate.dll\" refused: ")) << errors[0];
    EXPECT_EQ(errors[1], "HotUpdate.dll 校验失败，停止加载");
    // A refused module also stops the metadata images from being registered, although nothing was
    // changed in them.
    EXPECT_TRUE(InfoStartingWith("LoadMetadataForAOTAssembly:").empty());
    EXPECT_TRUE(platform::CodeLoader::RegisteredMetadata().empty());
    EXPECT_EQ(game.Machine()->CurrentNode(), "FsmInitGame");
    EXPECT_NE(ActiveScene(), "Assets/Scenes/Root.engine");
    EXPECT_FALSE(world().Scenes().FindObject("StaticRes(Clone)"));
}

INSTANTIATE_TEST_SUITE_P(
    Tampered, LauncherRefusalTest,
    ::testing::Values(Tamper{"FlippedByte",
                             [](LauncherTest&, const fs::path& module, const fs::path&) {
                                 Bytes bytes = ReadFileBytes(module);
                                 // Flips the lowest bit of the middle byte, for instance 0x40 to
                                 // 0x41. The size stays the same, so a check on length alone would
                                 // miss it.
                                 bytes[bytes.size() / 2] ^= 0x01;
                                 WriteFileAtomic(module, bytes);
                             }},
                      Tamper{"SignedWithAnotherKey",
                             [](LauncherTest&, const fs::path& module, const fs::path& signature) {
                                 // The signature is well formed and fits these bytes, but it comes
                                 // from a new pair whose public half the host was not given. It
                                 // shows that a valid signature is not enough without the
                                 // configured key.
                                 WriteFileAtomic(signature, Ed25519Sign(GenerateEd25519KeyPair().privatePem,
                                                                        ReadFileBytes(module)));
                             }},
                      Tamper{"SignatureMissing", [](LauncherTest&, const fs::path&,
                                                    const fs::path& signature) { fs::remove(signature); }},
                      Tamper{"SignatureTruncated",
                             [](LauncherTest&, const fs::path&, const fs::path& signature) {
                                 Bytes bytes = ReadFileBytes(signature);
                                 // An Ed25519 signature has 64 bytes, so this one is a single byte
                                 // short.
                                 bytes.resize(63);
                                 WriteFileAtomic(signature, bytes);
                             }}),
    [](const ::testing::TestParamInfo<Tamper>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, TheTrustedKeyComesOnlyFromTheHostsConfiguration) {
    EXPECT_EQ(FsmInitGame::TrustedPublicKey(), TestKey().publicKey);

    // A host that gives none trusts the build's key, and a module signed with the test key is refused.
    platform::Host::Shutdown();
    // This configuration is built directly and does not pass through ConfigureHost, so the test
    // key is absent. The module on disk is still signed with that key from SetUp, hence the
    // refusal below.
    platform::Host::Initialize(test::TestHostConfig());
    EXPECT_EQ(FsmInitGame::TrustedPublicKey(), build_settings::kModulePublicKey);
    Boot();
    GameManager& game = Start();
    ASSERT_TRUE(RunUntil([&] { return Init(game).CurrentStage() != Stage::Reading; }));
    EXPECT_EQ(Init(game).CurrentStage(), Stage::Refused);

    // A malformed key stops the host from starting.
    for (const char* bad : {"", "abc", "zz5f1c9a3e7b20d4468e0af73c91b25d6e5f1c9a3e7b20d4468e0af73c91b25d"}) {
        // The first turn ends the host used above. Later turns call it with no host running, since
        // the start before them failed.
        platform::Host::Shutdown();
        platform::HostConfig config = test::TestHostConfig();
        // A public key is 32 bytes, so 64 hex digits. The last value has that length and fails
        // because z is not a hex digit; "abc" is too short.
        config.values[std::string(FsmInitGame::kTrustedKeySetting)] = bad;
        EXPECT_THROW(platform::Host::Initialize(config), ArgumentError) << bad;
        // A failed start must not leave a half-started host behind.
        EXPECT_FALSE(platform::Host::IsInitialized());
    }
}

TEST_F(LauncherTest, AnUnreadableModuleLeavesAnEntryWithoutData) {
    fs::remove(Dll("HotUpdate.dll"));
    Boot();
    GameManager& game = Start();
    ASSERT_TRUE(RunUntil([&] { return Init(game).CurrentStage() != Stage::Reading; }));
    // Null, not an exception: the read was attempted and left an entry for the name.
    EXPECT_EQ(FsmInitGame::GetAssetData("HotUpdate.dll"), nullptr);
    // The "dll:" line is written for a successful read, so a missing file leaves none.
    EXPECT_EQ(InfoStartingWith("dll:HotUpdate.dll").size(), 0u);
    EXPECT_EQ(Init(game).CurrentStage(), Stage::Refused);
}

TEST_F(LauncherTest, AMissingImageOrTemplateIsLoggedAndTheLaunchGoesOn) {
    // A metadata image is optional for the launch, unlike the module, whose absence ends in a
    // refusal in the test above.
    fs::remove(Dll("KAVOTasks.dll"));
    fs::remove(dir / "src/MainPackage/Assets/Res/StaticRes.template");
    Boot();
    GameManager& game = Start();
    ASSERT_TRUE(RunUntil([&] { return ActiveScene() == "Assets/Scenes/Root.engine"; }));

    EXPECT_EQ(FsmInitGame::GetAssetData("KAVOTasks.dll"), nullptr);
    // The module and the 6 images that remain.
    EXPECT_EQ(InfoStartingWith("dll:").size(), 7u);
    EXPECT_TRUE(log().Contains(LogLevel::Info,
                               "LoadMetadataForAOTAssembly:KAVOTasks.dll. mode:SuperSet ret:EmptyImage"));
    EXPECT_TRUE(
        log().Contains(LogLevel::Info, "LoadMetadataForAOTAssembly:KAVOWebSocket.dll. mode:SuperSet ret:Ok"));
    // An image that gives EmptyImage is logged but not counted as registered, so 6 of 7 remain and
    // the loop still goes through the others.
    EXPECT_EQ(platform::CodeLoader::RegisteredMetadata().size(), 6u);
    // The order matters: the marker is written before the static resources are asked for, so the
    // missing template is reported after it.
    EXPECT_EQ(
        log().Texts(LogLevel::Error),
        (std::vector<std::string>{"开始切换root", "找不到对应资源Assets/Res/Assets/Res/StaticRes.template"}));
    EXPECT_EQ(Init(game).CurrentStage(), Stage::RootRequested);
}

TEST_F(LauncherTest, ASecondRunWarnsAndChangesNothing) {
    Boot();
    GameManager& game = Start();
    auto* machine = game.Machine();
    game.Run();
    // The same pointer shows that the second Run did not build a new machine, which would have
    // restarted the launch.
    EXPECT_EQ(game.Machine(), machine);
    EXPECT_EQ(log().Texts(LogLevel::Warning), std::vector<std::string>{"补丁更新已经正在进行中!"});
    EXPECT_EQ(InfoStartingWith("开启游戏流程...").size(), 1u);
    // A second registration would make one event move the machine twice.
    EXPECT_EQ(EventBus::ListenerCount<SceneEventDefine::ChangeToHomeScene>(), 1u);
}

// Counts the calls from FsmSceneBattle, so that the test can tell one call from several or none.
class RecordingRoom : public IBattleRoom {
  public:
    void UpdateRoom() override { ++updates; }
    void DestroyRoom() override { ++destroys; }
    int updates = 0;
    int destroys = 0;
};

TEST_F(LauncherTest, SceneEventsMoveTheMachineBetweenHomeAndBattle) {
    fs::remove(Dll("HotUpdate.dll"));  // the launch itself is not what this test is about
    Boot();
    GameManager& game = Start();
    auto* machine = game.Machine();

    // The message is handled inside this call. No frame runs before the checks below, and the
    // machine leaves FsmInitGame without the launch having ended.
    SceneEventDefine::ChangeToHomeScene::SendEventMessage();
    EXPECT_EQ(machine->CurrentNode(), "FsmSceneHome");
    EXPECT_EQ(machine->PreviousNode(), "FsmInitGame");
    // Home again: left and entered again.
    SceneEventDefine::ChangeToHomeScene::SendEventMessage();
    EXPECT_EQ(machine->CurrentNode(), "FsmSceneHome");
    EXPECT_EQ(machine->PreviousNode(), "FsmSceneHome");

    // Shared, so that the test can still read the counters after the battle state has let go of
    // the room.
    auto room = std::make_shared<RecordingRoom>();
    machine->GetNode<FsmSceneBattle>()->SetBattleRoom(room);
    SceneEventDefine::ChangeToBattleScene::SendEventMessage();
    EXPECT_EQ(machine->CurrentNode(), "FsmSceneBattle");
    Frames(3);
    // One update per frame: 3 frames give 3, with no extra call on entering the state.
    EXPECT_EQ(room->updates, 3);
    SceneEventDefine::ChangeToHomeScene::SendEventMessage();
    // Leaving the battle destroys the room once and drops the pointer, so a later battle needs a
    // new room to be set.
    EXPECT_EQ(room->destroys, 1);
    EXPECT_EQ(machine->GetNode<FsmSceneBattle>()->BattleRoom(), nullptr);

    // Any other message is ignored.
    game.OnHandleEventMessage(PatchEventDefine::InitializeFailed{});
    EXPECT_EQ(machine->CurrentNode(), "FsmSceneHome");

    // Destroying the manager removes its listeners.
    SingletonDriver::DestroySingleton<GameManager>();
    EXPECT_EQ(EventBus::ListenerCount<SceneEventDefine::ChangeToHomeScene>(), 0u);
    EXPECT_EQ(EventBus::ListenerCount<SceneEventDefine::ChangeToBattleScene>(), 0u);
}

TEST_F(LauncherTest, WriteToFileLeavesExactlyTheNewBytesInsideTheDataFolder) {
    // A state object without a machine is enough here. WriteToFile needs the data folder from
    // SetUp but no packages, so Boot is not called.
    FsmInitGame init;
    const fs::path data = platform::Application::PersistentDataPath();
    // Longer than its replacement on purpose. Writing "new" over it without shortening the file
    // would leave "newuch longer earlier content".
    const std::string longer = "a much longer earlier content";
    ASSERT_TRUE(init.WriteToFile("save.bin", AsBytes(longer)));
    ASSERT_TRUE(init.WriteToFile("save.bin", AsBytes("new")));
    EXPECT_EQ(test::ReadText(data / "save.bin"), "new");
    EXPECT_TRUE(log().Contains(LogLevel::Info, "22222222222222222写入地址" + (data / "save.bin").string()));
    // The slots folder does not exist yet, so the write has to create it.
    ASSERT_TRUE(init.WriteToFile("slots/1.bin", AsBytes("slot")));
    EXPECT_EQ(test::ReadText(data / "slots/1.bin"), "slot");
    for (const auto& entry : fs::directory_iterator(data))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();

    log().Clear();
    // Names are refused by their form, not by where they lead. "slots//x" and "slots/./x" would
    // stay inside the data folder and are refused all the same, as are absolute names, parent
    // steps, a trailing slash and a control character.
    const std::string refused[] = {"",         "/etc/kavo-escape", "../escape", "slots/../../escape",
                                   "slots/..", "slots/",           "slots//x",  "slots/./x",
                                   "tab\tname"};
    for (const std::string& name : refused) {
        EXPECT_FALSE(init.WriteToFile(name, AsBytes("x"))) << name;
    }
    // Exactly one error for each refused name, 9 in total.
    EXPECT_EQ(log().Count(LogLevel::Error), std::size(refused));
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "WriteToFile refused \"../escape\": the name leaves the data folder"));
    EXPECT_TRUE(log().Texts(LogLevel::Info).empty());
    // The parent of the data folder is where both "../escape" and "slots/../../escape" would have
    // landed.
    EXPECT_FALSE(fs::exists(data.parent_path() / "escape"));
    EXPECT_FALSE(fs::exists("/etc/kavo-escape"));
}

// The scene loader alone: a scene document of a package becomes the world's active scene.
TEST_F(LauncherTest, PackageScenesBecomeTheActiveSceneBeforeTheirLoadCompletes) {
    // Written into the source copy before Boot, so that both extra scenes are packed into
    // MainPackage.
    test::WriteText(dir / "src/MainPackage/Assets/Scenes/Plain.engine",
                    R"({"objects":[{"name":"PlainRoot"}]})");
    test::WriteText(dir / "src/MainPackage/Assets/Scenes/Beside.engine",
                    R"({"objects":[{"name":"BesideRoot"}]})");
    Boot();
    // The host installed the package-scene loader when it started.
    ASSERT_NE(dynamic_cast<platform::PackageSceneLoader*>(AssetSystem::SceneLoader().get()), nullptr);
    auto package = HotResMgr::Instance()->package;
    auto keep = world().Scenes().CreateObject("Kept");
    // Of the two objects made here, this one must outlive the Single load, while "Before" must go
    // with the old scene.
    keep->DontDestroyOnLoad();
    auto before = world().Scenes().CreateObject("Before");

    auto handle =
        package->LoadSceneAsync("Assets/Scenes/Plain.engine", platform::LoadSceneMode::Single, false, 0);
    bool activeWhenDone = false;
    // Records the active scene at the moment of completion. Looking after the loop would also
    // accept a switch that came later than the callback.
    handle->Completed([&](SceneHandle&) { activeWhenDone = ActiveScene() == "Assets/Scenes/Plain.engine"; });
    ASSERT_TRUE(RunUntil([&] { return handle->IsDone(); }, 20));
    EXPECT_EQ(handle->Status(), EOperationStatus::Succeed) << handle->LastError();
    EXPECT_TRUE(activeWhenDone);
    EXPECT_TRUE(world().Scenes().FindObject("PlainRoot"));
    EXPECT_TRUE(world().Scenes().FindObject("Kept"));
    // The handle itself turns false once its object is destroyed, which is stricter than searching
    // for the name.
    EXPECT_FALSE(before);

    // Additive: loaded beside the active scene, which stays active.
    auto additive =
        package->LoadSceneAsync("Assets/Scenes/Beside.engine", platform::LoadSceneMode::Additive, false, 0);
    ASSERT_TRUE(RunUntil([&] { return additive->IsDone(); }, 20));
    EXPECT_EQ(additive->Status(), EOperationStatus::Succeed) << additive->LastError();
    EXPECT_EQ(ActiveScene(), "Assets/Scenes/Plain.engine");
    EXPECT_TRUE(world().Scenes().FindObject("BesideRoot"));
    EXPECT_TRUE(world().Scenes().FindObject("PlainRoot"));
}

}  // namespace launcher_test
}  // namespace
}  // namespace kavo
