// The patch flow end to end: packages built in the test, published to the loopback server, brought up to
// date by PatchManager over HTTP into a cache on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/assets/asset_system.h"
#include "platform/assets/builtin_resources.h"
#include "platform/assets/http_remote_fetcher.h"
#include "platform/assets/manifest.h"
#include "platform/assets/streams.h"
#include "platform/core/errors.h"
#include "platform/gameframework/event_bus.h"
#include "platform/gameframework/singleton_driver.h"
#include "startup/hot_res_mgr.h"
#include "startup/patch/fsm_initialize_services.h"
#include "startup/patch/patch_events.h"
#include "startup/patch/patch_manager.h"
#include "startup/patch/patch_states.h"
#include "support/kavo_test.h"
#include "support/temp_dir.h"
#include "tools/devserver/dev_server.h"
#include "tools/packaging/package_builder.h"

namespace kavo {
namespace {
namespace patch_flow_test {

namespace fs = std::filesystem;
using namespace platform::assets;
using devserver::DevServer;
using devserver::Fault;
using devserver::FaultKind;
using platform::Log;
using platform::LogLevel;
using platform::gameframework::EventBus;
using platform::gameframework::EventGroup;
using platform::gameframework::SingletonDriver;

// Counts files in the package, not sources: the two files in Assets/Res share one bundle, and the
// loop in SetUp writes 19 raw files, numbered 1 to 19.
constexpr int kMainFiles = 20;

std::string Text(const fs::path& path) {
    return ReadFileText(path);
}

void Write(const fs::path& path, const std::string& text) {
    // Lets a test write to a path whose folders do not exist yet, such as the built-in version
    // file of a package that was never built in.
    fs::create_directories(path.parent_path());
    WriteFileAtomic(path, AsBytes(text));
}

// Ends a failing operation of a scripted cache clearing when the test says so.
class ManualClear final : public ClearUnusedCacheFilesOperation {
  public:
    void Complete() { Succeed(); }

  protected:
    // Does nothing, so the operation stays unfinished for as many frames as the test wants, until
    // Complete is called.
    void OnUpdate() override {}
};

// The asset system's packages, with a cache clearing that the test completes by hand.
class ScriptedClearPackages final : public HotResMgrPatchPackages {
  public:
    // Every call makes a new operation and appends it, so clears[n] belongs to the n-th clearing
    // the flow asked for, counted from 0. The test keeps a share in it even after the state that
    // asked has been left.
    std::shared_ptr<ClearUnusedCacheFilesOperation> ClearUnusedCacheFilesAsync() override {
        auto op = std::make_shared<ManualClear>();
        // Started as a real clearing would be, so that the flow waits on a running operation.
        OperationSystem::StartOperation(op);
        clears.push_back(op);
        return op;
    }
    std::vector<std::shared_ptr<ManualClear>> clears;
};

// Three things live for different spans here: the published files and the server, the application
// between StartApp and StopApp, and the cache under persist, which outlasts both. An update test
// is an install, a restart and a second start over the same cache.
class PatchFlowTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        SetRunningPlatform(RuntimePlatform::LinuxPlayer);
        // MainPackage: one bundle (Assets/Res, encrypted) and 19 raw files; RawPackage: the module.
        Write(dir / "src/MainPackage/Assets/Res/hello.txt", "hello v1");
        Write(dir / "src/MainPackage/Assets/Res/StaticRes.template", R"({"objects":[{"name":"StaticRes"}]})");
        // Each file gets its own text. Package file names depend on content, so an edited source
        // later appears under a new name while the others keep theirs.
        for (int i = 1; i < kMainFiles; ++i)
            Write(RawSource(i), "data " + std::to_string(i) + " v1");
        Write(dir / "src/RawPackage/Assets/DllBytes/HotUpdate.dll", "module v1");
        StartServer();
    }

    // The application goes first because its downloads use the server. The address override is
    // process-wide and would otherwise point the next test at a server that is gone.
    void TearDown() override {
        StopApp();
        server.reset();
        SetServerAddressOverride(std::nullopt);
        KavoTest::TearDown();
    }

    fs::path RawSource(int i) const {
        return dir / ("src/MainPackage/Assets/Data/f" + std::to_string(i) + ".bytes");
    }
    // Both packages are published into this one folder. Their version, hash and manifest files
    // begin with the package name, so they do not overwrite each other.
    fs::path Published() const { return dir / "server/PC/vesko_old"; }
    fs::path CacheFiles(const std::string& package) const {
        return dir / "persist/Packages" / package / "files";
    }
    // The version the package would start from on the next run. An empty result means that no
    // version has been saved, as before the first completed install.
    std::string SavedVersion(const std::string& package) const {
        fs::path path = dir / "persist/Packages" / package / (package + ".version");
        return fs::exists(path) ? Text(path) : "";
    }

    // Packs the sources as they are now, so editing them and publishing again makes an update. The
    // returned manifest gives the tests the generated names and sizes to compare with.
    PackResult Publish(const std::string& package, const std::string& version) {
        PackOptions options;
        options.sourceFolder = dir / "src" / package;
        options.outputFolder = Published();
        options.packageName = package;
        options.packageVersion = version;
        return BuildPackage(options);
    }

    void StartServer() {
        server = std::make_unique<DevServer>(dir / "server");
        server->Start();
        // Set again after every start, because a replaced server may have a different address from
        // the one before.
        SetServerAddressOverride(server->BaseUrl());
    }

    // A start of the application: asset system, bus, driver and the patch manager, run in `mode`.
    void StartApp(EPlayMode mode = EPlayMode::Host, std::shared_ptr<IPatchPackages> packages = nullptr) {
        // The same folders are used on each start. What an earlier run left in persist is found
        // again, which turns the second StartApp of a test into an update instead of an install.
        AssetSystem::SetPersistentRoot(dir / "persist");
        AssetSystem::SetBuildinRoot(dir / "app");
        AssetSystem::SetEditorSourceRoot(dir / "src");
        AssetSystem::Initialize();
        fetcher = std::make_shared<HttpRemoteFetcher>();
        AssetSystem::SetRemoteFetcher(fetcher);
        // What the boot does: the resource facade gets both packages.
        auto hot = HotResMgr::Instance();
        hot->package = GetOrCreatePackage("MainPackage");
        hot->rawpackage = GetOrCreatePackage("RawPackage");
        EventBus::Initialize();
        SingletonDriver::Initialize();
        // Needs the bus, and must come before Run, or the first messages of the flow would be
        // missed.
        Record();
        manager = &SingletonDriver::CreateSingleton<PatchManager>(0);
        // Without an argument the manager keeps its own packages, which is the normal case.
        if (packages) manager->SetPackages(packages);
        // Both hooks are set before Run because Run enters states within the call: when it
        // returns, FsmPatchPrepare has passed and FsmInitialize is current.
        manager->SetOnStateEntered([this](std::string_view state) { states.emplace_back(state); });
        manager->SetOnPatchDone([this] { ++doneCount; });
        manager->Run(mode);
    }

    static std::shared_ptr<ResourcePackage> GetOrCreatePackage(const std::string& name) {
        auto package = AssetSystem::TryGetPackage(name);
        return package ? package : AssetSystem::CreatePackage(name);
    }

    // Listeners are removed while the bus still exists. Restarting the host then ends the manager,
    // so the raw pointer is cleared. Nothing on disk is touched, as with a real exit.
    void StopApp() {
        recorder.RemoveAllListener();
        RestartHost();
        fetcher.reset();
        manager = nullptr;
    }

    // Ends the application and empties the records, but does not start it again. The lists of
    // failed files, the progress values, autoConfirm and the faults set on the server carry over
    // into the next start.
    void Restart() {
        StopApp();
        events.clear();
        states.clear();
        doneCount = 0;
        log().Clear();
        server->ResetStats();
    }

    // What the patch window would see, in order; FoundUpdateFiles is confirmed at once when asked.
    void Record() {
        using P = PatchEventDefine;
        // The group holds these subscriptions together, so that StopApp can remove them with one
        // call.
        recorder
            .AddListener<P::InitializeFailed>([this](const auto&) { events.push_back("InitializeFailed"); })
            .AddListener<P::PatchStatesChange>(
                [this](const P::PatchStatesChange& m) { events.push_back("Tip " + m.Tips); })
            .AddListener<P::FoundUpdateFiles>([this](const P::FoundUpdateFiles& m) {
                // Recorded as the name, the file count and the byte total with single spaces, for
                // example "FoundUpdateFiles 3 " followed by the bytes. Tests that do not know the
                // total compare the beginning.
                events.push_back("FoundUpdateFiles " + std::to_string(m.TotalCount) + " " +
                                 std::to_string(m.TotalSizeBytes));
                // The answer is sent from inside the handler, so the machine moves on before this
                // handler returns. The event is recorded first to keep the list in order.
                if (autoConfirm) UserEventDefine::UserBeginDownloadWebFiles::SendEventMessage();
            })
            .AddListener<P::DownloadProgressUpdate>([this](const P::DownloadProgressUpdate& m) {
                // Only the latest progress is kept, and it stays out of the event list so that
                // comparisons do not depend on how often progress is reported.
                lastProgress = {m.TotalDownloadCount, m.CurrentDownloadCount};
                progressBytes = {m.TotalDownloadSizeBytes, m.CurrentDownloadSizeBytes};
            })
            .AddListener<P::PackageVersionUpdateFailed>(
                [this](const auto&) { events.push_back("PackageVersionUpdateFailed"); })
            .AddListener<P::PatchManifestUpdateFailed>(
                [this](const auto&) { events.push_back("PatchManifestUpdateFailed"); })
            .AddListener<P::WebFileDownloadFailed>([this](const P::WebFileDownloadFailed& m) {
                events.push_back("WebFileDownloadFailed " + m.FileName);
                failedFiles.push_back(m.FileName);
            });
    }

    // Frames of 0.1 s until `done` holds; the limit only stops a broken test from hanging.
    bool RunUntil(const std::function<bool()>& done, double limitSeconds = 20) {
        // The limit is in real time because the requests are real. Game time runs separately, 0.1
        // s for each step, however long the step takes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world().Step(0.1);
            // Gives the network a chance to deliver between steps. Without it the loop would race
            // through game time while an answer is still on its way.
            if (fetcher) fetcher->Client()->Wait(2);
        }
        return true;
    }
    bool RunToEnd() {
        return RunUntil([this] { return manager->IsDone(); });
    }
    // A few more frames, for checks that nothing moves.
    void Settle(int frames = 15) {
        // The default of 15 frames is 1.5 s of game time, enough for a delayed move or a repeated
        // message to show.
        for (int i = 0; i < frames; ++i) {
            world().Step(0.1);
            if (fetcher) fetcher->Client()->Wait(2);
        }
    }
    std::string Current() const { return std::string(manager->Machine()->CurrentNode()); }

    // Package files fetched from the server (not versions, hashes or manifests), by name.
    std::multiset<std::string> FileRequests() const {
        // A multiset, so a file requested twice is listed twice. Comparing with the expected names
        // therefore also catches a repeated download.
        std::multiset<std::string> names;
        for (const std::string& path : server->RequestLog()) {
            if (path.ends_with(".bundle") || path.ends_with(".rawfile"))
                names.insert(fs::path(path).filename());
        }
        return names;
    }
    static std::set<std::string> NewNames(const PackResult& before, const PackResult& after) {
        // Works on names alone. An edited file gets a new name and an untouched one keeps it, so
        // the names that are new in the later manifest are what an update has to fetch. A removed
        // file is not reported.
        std::set<std::string> old;
        for (const ManifestFile& f : before.manifest.files)
            old.insert(f.name);
        std::set<std::string> changed;
        for (const ManifestFile& f : after.manifest.files) {
            if (!old.count(f.name)) changed.insert(f.name);
        }
        return changed;
    }
    // The first run: everything is downloaded.
    void Install() {
        // Leaves the application stopped, the published version in the cache, and the event,
        // state, log and request records empty. Whatever is recorded later belongs to the second
        // run.
        StartApp();
        ASSERT_TRUE(RunToEnd()) << Current();
        Restart();
    }
    // Needs a running application with MainPackage initialised. A failed load returns its error in
    // angle brackets, so that the failed comparison prints the reason.
    std::string LoadText(const std::string& location) {
        auto handle = AssetSystem::GetPackage("MainPackage")->LoadAssetSync<TextAsset>(location);
        auto text = handle->GetAssetObject<TextAsset>();
        return text ? std::string(text->Text()) : "<" + handle->LastError() + ">";
    }
    std::string LoadRaw(const std::string& package, const std::string& location) {
        auto handle = AssetSystem::GetPackage(package)->LoadRawFileSync(location);
        return handle->Status() == EOperationStatus::Succeed ? handle->GetRawFileText() : "<failed>";
    }
    bool AnyTempFile() const {
        // The error code version does not throw when persist does not exist yet; the loop then
        // ends at once and the answer is false.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir / "persist", ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            if (it->path().extension() == ".tmp") return true;
        }
        return false;
    }
    static std::vector<std::string> Tips(const std::vector<std::string>& events) {
        std::vector<std::string> tips;
        for (const std::string& e : events) {
            // The prefix "Tip " has 4 characters, so "Tip 开始游戏！" becomes "开始游戏！". Searching
            // backwards from position 0 is a test for the beginning of the text.
            if (e.rfind("Tip ", 0) == 0) tips.push_back(e.substr(4));
        }
        return tips;
    }
    // Counts entries equal to the whole text, where a search for a part could also match longer
    // lines.
    int LogCount(LogLevel level, const std::string& text) {
        auto texts = log().Texts(level);
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    // Matches the whole recorded entry, including counts and names, such as "WebFileDownloadFailed
    // " followed by the file name.
    int Count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

    // Must stay above dir: members are initialised in the order they are declared, and dir takes
    // its value from this one.
    test::TempDir m_temp{"kavo-patch"};
    const fs::path dir = m_temp.path();
    std::unique_ptr<DevServer> server;
    std::shared_ptr<HttpRemoteFetcher> fetcher;
    // Not owned here. It points to the driver's singleton and is valid between StartApp and
    // StopApp.
    PatchManager* manager = nullptr;
    EventGroup recorder;
    std::vector<std::string> events;
    std::vector<std::string> states;
    std::vector<std::string> failedFiles;
    std::pair<int, int> lastProgress{0, 0};
    std::pair<std::int64_t, std::int64_t> progressBytes{0, 0};
    // Set to false, it leaves a "new version" message unanswered, so that a test can hold back its
    // confirmation.
    bool autoConfirm = true;
    int doneCount = 0;
};

// The states of one package's pass when something has to be fetched. It goes from the download
// straight to FsmPatchDone and does not clear the cache.
const std::vector<std::string> kPassWithFiles = {"FsmInitialize",     "FsmUpdateVersion",
                                                 "FsmUpdateManifest", "FsmCreateDownloader",
                                                 "FsmDownloadFiles",  "FsmPatchDone"};
// The pass when nothing is missing. This one does go through FsmClearCache before it is done.
const std::vector<std::string> kPassWithout = {"FsmInitialize",       "FsmUpdateVersion", "FsmUpdateManifest",
                                               "FsmCreateDownloader", "FsmDownloadOver",  "FsmClearCache",
                                               "FsmPatchDone"};

// Joins one preparation with the pass of MainPackage and then that of RawPackage. FsmPatchDone
// ends both passes, so it occurs twice on a complete road: first to begin the second pass, then to
// end the flow.
std::vector<std::string> Road(const std::vector<std::string>& first, const std::vector<std::string>& second) {
    std::vector<std::string> road = {"FsmPatchPrepare"};
    road.insert(road.end(), first.begin(), first.end());
    road.insert(road.end(), second.begin(), second.end());
    return road;
}

TEST_F(PatchFlowTest, FirstRunDownloadsBothPackagesAndStartsTheGameOnce) {
    PackResult main = Publish("MainPackage", "v1");
    PackResult raw = Publish("RawPackage", "v1");
    // Confirms that packing gave one bundle and 19 raw files, since the counts checked below rest
    // on it.
    ASSERT_EQ(main.manifest.files.size(), static_cast<std::size_t>(kMainFiles));
    StartApp();
    ASSERT_TRUE(RunToEnd()) << Current();

    EXPECT_EQ(states, Road(kPassWithFiles, kPassWithFiles));
    // FsmPatchDone was entered twice, but the hook that starts the game fires at the end of the
    // second pass alone.
    EXPECT_EQ(doneCount, 1);
    std::int64_t mainBytes = 0;
    for (const ManifestFile& f : main.manifest.files)
        mainBytes += static_cast<std::int64_t>(f.size);
    EXPECT_EQ(Count("FoundUpdateFiles 20 " + std::to_string(mainBytes)), 1);
    EXPECT_EQ(Count("FoundUpdateFiles 1 " + std::to_string(raw.manifest.files[0].size)), 1);
    // Five tips for each pass and one at the end, 11 in all. The first FsmPatchDone sends no tip,
    // because the game does not start there.
    EXPECT_EQ(Tips(events),
              (std::vector<std::string>{"初始化资源包！", "获取最新的资源版本！", "更新资源清单！",
                                        "创建补丁下载器！", "开始下载补丁文件！", "初始化代码包！",
                                        "获取最新的资源版本！", "更新资源清单！", "创建补丁下载器！",
                                        "开始下载补丁文件！", "开始游戏！"}));
    // The last progress belongs to RawPackage, which has a single file: 1 of 1.
    EXPECT_EQ(lastProgress, std::make_pair(1, 1));
    EXPECT_EQ(progressBytes.first, progressBytes.second);
    // 20 files and 1 file make 21 requests, so no file was fetched twice.
    EXPECT_EQ(FileRequests().size(), static_cast<std::size_t>(kMainFiles + 1));

    EXPECT_TRUE(log().Contains(LogLevel::Info, "开启补丁更新流程..."));
    EXPECT_EQ(log().Count(LogLevel::Warning), 2);  // the two "url-" lines
    EXPECT_TRUE(log().Contains(LogLevel::Warning,
                               "url-______________________________" + server->BaseUrl() + "/PC/vesko_old"));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Found total 20 files that need download ！"));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Found total 1 files that need download ！"));

    EXPECT_EQ(SavedVersion("MainPackage"), "v1");
    EXPECT_EQ(SavedVersion("RawPackage"), "v1");
    EXPECT_EQ(LoadText("Assets/Res/hello.txt"), "hello v1");
    EXPECT_EQ(LoadRaw("RawPackage", "Assets/DllBytes/HotUpdate.dll"), "module v1");
    // The default package follows the pass, so after the flow it is the one from the second pass.
    EXPECT_EQ(AssetSystem::GetDefaultPackage()->PackageName(), "RawPackage");
    EXPECT_FALSE(AnyTempFile());

    // The flow has ended for good: a late box changes nothing, and a second Run only warns.
    UserEventDefine::UserTryInitialize::SendEventMessage();
    manager->Run(EPlayMode::Host);
    Settle();
    EXPECT_EQ(Current(), "FsmPatchDone");
    EXPECT_EQ(doneCount, 1);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "补丁更新已经正在进行中!"));
    EXPECT_TRUE(
        log().Contains(LogLevel::Warning, "The patch flow has finished: UserTryInitialize is ignored"));
}

TEST_F(PatchFlowTest, OnlyTheChangedFilesOfANewVersionAreDownloaded) {
    PackResult v1 = Publish("MainPackage", "v1");
    Publish("RawPackage", "v1");
    Install();

    Write(dir / "src/MainPackage/Assets/Res/hello.txt", "hello v2");
    Write(RawSource(3), "data 3 v2");
    Write(RawSource(7), "data 7 v2");
    PackResult v2 = Publish("MainPackage", "v2");
    const std::set<std::string> changed = NewNames(v1, v2);
    // Three names for three edits. hello.txt shares its bundle with the template, and that bundle
    // counts once however many of its files change.
    ASSERT_EQ(changed.size(), 3u);

    StartApp();
    ASSERT_TRUE(RunToEnd()) << Current();
    // MainPackage has something to fetch while RawPackage is up to date, so the two passes take
    // different roads.
    EXPECT_EQ(states, Road(kPassWithFiles, kPassWithout));
    const std::multiset<std::string> fetched = FileRequests();
    // The set shows which files were fetched and the size below shows that none was fetched twice.
    EXPECT_EQ(std::set<std::string>(fetched.begin(), fetched.end()), changed);
    EXPECT_EQ(fetched.size(), 3u);
    int found = 0;
    // The byte total is not worked out here, so the beginning is compared. The space after the 3
    // keeps counts such as 30 from matching, and each match adds 1.
    for (const std::string& e : events)
        found += e.rfind("FoundUpdateFiles 3 ", 0) == 0;
    EXPECT_EQ(found, 1);
    // A pass without missing files sends no message at all, not one with zeros.
    EXPECT_EQ(Count("FoundUpdateFiles 0 0"), 0);
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Found total 3 files that need download ！"));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Not found any download files !"));

    EXPECT_EQ(SavedVersion("MainPackage"), "v2");
    EXPECT_EQ(LoadText("Assets/Res/hello.txt"), "hello v2");
    EXPECT_EQ(LoadRaw("MainPackage", "Assets/Data/f3.bytes"), "data 3 v2");
    // f4 was not edited, so version 2 lists it under its old name and reads the copy that the
    // first install fetched.
    EXPECT_EQ(LoadRaw("MainPackage", "Assets/Data/f4.bytes"), "data 4 v1");
    // A pass that downloads does not clear the cache: v1's files are still there.
    for (const ManifestFile& f : v1.manifest.files)
        EXPECT_TRUE(fs::exists(CacheFiles("MainPackage") / f.name)) << f.name;
}

TEST_F(PatchFlowTest, NothingToDownloadGoesThroughDownloadOverAndClearCache) {
    PackResult v1 = Publish("MainPackage", "v1");
    Publish("RawPackage", "v1");
    Install();
    // Neither name is listed in a manifest, so the clearing has something to remove in each
    // package. Both are placed while no application is running.
    Write(CacheFiles("MainPackage") / "stale.bundle", "old");
    Write(CacheFiles("RawPackage") / "stale.rawfile", "old");

    StartApp();
    ASSERT_TRUE(RunToEnd()) << Current();
    EXPECT_EQ(states, Road(kPassWithout, kPassWithout));
    for (const std::string& e : events)
        EXPECT_EQ(e.rfind("FoundUpdateFiles", 0), std::string::npos) << e;
    // An up-to-date start may ask for versions and the like, but it must fetch no package file.
    EXPECT_TRUE(FileRequests().empty());
    EXPECT_EQ(doneCount, 1);
    // One line for each pass.
    EXPECT_EQ(LogCount(LogLevel::Info, "Not found any download files !"), 2);
    // Only what the active manifests no longer list is removed.
    EXPECT_FALSE(fs::exists(CacheFiles("MainPackage") / "stale.bundle"));
    EXPECT_FALSE(fs::exists(CacheFiles("RawPackage") / "stale.rawfile"));
    for (const ManifestFile& f : v1.manifest.files)
        EXPECT_TRUE(fs::exists(CacheFiles("MainPackage") / f.name)) << f.name;
    EXPECT_EQ(LoadText("Assets/Res/hello.txt"), "hello v1");
}

// Each failing request: its message, a warning with the error, the machine waiting in that state; the
// user event retries it to the end once the fault is lifted.
TEST_F(PatchFlowTest, EachFailureWaitsInItsStateAndItsUserEventRetriesIt) {
    PackResult v1 = Publish("MainPackage", "v1");
    Publish("RawPackage", "v1");
    // Hides the function of the same name inside this test. Each entry says how to cause a
    // failure, how to lift it, which message and state to expect and which user event retries it.
    struct Road {
        const char* name;
        std::function<void()> inject;
        std::function<void()> lift;
        std::string message;
        std::string state;
        std::function<void()> retry;
        std::string warning;  // a piece of the logged error
    };
    const std::string file = "/PC/vesko_old/" + v1.manifest.files[5].name;
    // A built-in version file naming v9, with no v9 files beside it. The initialisation fails over
    // the missing MainPackage_v9 files until this one is removed.
    const fs::path badBuildin = dir / "app/MainPackage/MainPackage.version";
    // The lambdas hold references to the locals above and to the fixture, which is fine because
    // the list does not outlive the test body.
    const std::vector<Road> roads = {
        {"initialise", [&] { Write(badBuildin, "v9"); }, [&] { fs::remove(badBuildin); }, "InitializeFailed",
         "FsmInitialize", [] { UserEventDefine::UserTryInitialize::SendEventMessage(); }, "MainPackage_v9"},
        {"version", [&] { server->SetFault("/PC/vesko_old/MainPackage.version", {FaultKind::NotFound}); },
         [&] { server->ClearFaults(); }, "PackageVersionUpdateFailed", "FsmUpdateVersion",
         [] { UserEventDefine::UserTryUpdatePackageVersion::SendEventMessage(); }, "HTTP 404"},
        {"manifest",
         [&] { server->SetFault("/PC/vesko_old/MainPackage_v1.manifest", {FaultKind::ServerError}); },
         [&] { server->ClearFaults(); }, "PatchManifestUpdateFailed", "FsmUpdateManifest",
         [] { UserEventDefine::UserTryUpdatePatchManifest::SendEventMessage(); }, "HTTP 500"},
        {"file", [&] { server->SetFault(file, {FaultKind::NotFound}); }, [&] { server->ClearFaults(); },
         "WebFileDownloadFailed " + v1.manifest.files[5].name, "FsmDownloadFiles",
         [] { UserEventDefine::UserTryDownloadWebFiles::SendEventMessage(); }, ""},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Each road must begin as a first install. With version 1 left in the cache from the road
        // before, the file would not be requested and its failure would not occur.
        fs::remove_all(dir / "persist");
        road.inject();
        StartApp();
        // Stops at the first message. The frames after it show that the machine does not retry by
        // itself, which would send the message again or change the state.
        ASSERT_TRUE(RunUntil([&] { return Count(road.message) > 0; })) << Current();
        Settle();
        EXPECT_EQ(Current(), road.state);
        EXPECT_EQ(Count(road.message), 1);
        // The file road gives no piece of text to look for, so the log is checked for the other
        // three.
        if (!road.warning.empty()) {
            bool warned = false;
            for (const std::string& text : log().Texts(LogLevel::Warning))
                warned |= text.find(road.warning) != std::string::npos;
            EXPECT_TRUE(warned) << road.warning;
        }
        EXPECT_EQ(doneCount, 0);
        // Holds for the file road as well, where the manifest has already arrived: the version is
        // not saved while a file is still missing.
        EXPECT_EQ(SavedVersion("MainPackage"), "");
        EXPECT_FALSE(AnyTempFile());

        // Lifted before the retry; otherwise the same request would fail once more and raise the
        // count checked below.
        road.lift();
        road.retry();
        ASSERT_TRUE(RunToEnd()) << Current();
        EXPECT_EQ(doneCount, 1);
        EXPECT_EQ(Count(road.message), 1);
        EXPECT_EQ(SavedVersion("MainPackage"), "v1");
        EXPECT_EQ(LoadText("Assets/Res/hello.txt"), "hello v1");
        // One "url-" line per pass, whatever was retried.
        int urls = 0;
        for (const std::string& text : log().Texts(LogLevel::Warning))
            urls += text.rfind("url-", 0) == 0;
        EXPECT_EQ(urls, 2);
        Restart();
    }
}

TEST_F(PatchFlowTest, WrongBytesAreTriedFourTimesReportedAndTheVersionInUseStillLoads) {
    PackResult v1 = Publish("MainPackage", "v1");
    Publish("RawPackage", "v1");
    Install();
    Write(dir / "src/MainPackage/Assets/Res/hello.txt", "hello v2");
    Write(RawSource(3), "data 3 v2");
    Write(RawSource(7), "data 7 v2");
    PackResult v2 = Publish("MainPackage", "v2");
    std::string bad;
    for (const ManifestFile& f : v2.manifest.files) {
        // Picks the changed bundle, the one that holds hello.txt. The text loaded later then tells
        // directly which version is in use.
        if (f.kind == PackageFileKind::Bundle && NewNames(v1, v2).count(f.name)) bad = f.name;
    }
    ASSERT_FALSE(bad.empty());
    // The server answers normally but with altered content, so the failure has to come from
    // checking the bytes and not from an HTTP status.
    server->SetFault("/PC/vesko_old/" + bad, {FaultKind::FlipBytes});

    StartApp();
    ASSERT_TRUE(RunUntil([&] { return !failedFiles.empty(); })) << Current();
    Settle();
    EXPECT_EQ(failedFiles, std::vector<std::string>{bad});
    EXPECT_EQ(server->RequestCount("/PC/vesko_old/" + bad), 4);  // one try and three more
    EXPECT_EQ(Current(), "FsmDownloadFiles");
    // Content that failed the check must not appear in the cache under its final name, or the next
    // start would take it for a finished file.
    EXPECT_FALSE(fs::exists(CacheFiles("MainPackage") / bad));
    EXPECT_FALSE(AnyTempFile());
    // The other two changed files have arrived by now, but the saved version waits for the
    // complete set.
    EXPECT_EQ(SavedVersion("MainPackage"), "v1");
    EXPECT_EQ(manager->Downloader()->Status(), EOperationStatus::Failed);
    EXPECT_NE(manager->Downloader()->Error().find(bad), std::string::npos);

    // A restart now begins from v1, whose files are all intact.
    Restart();
    // A start by hand, without the patch flow, so that nothing can update the package before it is
    // examined.
    AssetSystem::SetPersistentRoot(dir / "persist");
    AssetSystem::Initialize();
    auto package = AssetSystem::CreatePackage("MainPackage");
    HostPlayModeParameters host;
    host.DecryptionServices = std::make_shared<FsmInitialize::FileStreamDecryption>();
    host.BuildinQueryServices = std::make_shared<GameQueryServices>();
    // No server in this test listens on this address, so everything read below has to come from
    // the cache on disk.
    host.RemoteServices =
        std::make_shared<FsmInitialize::RemoteServices>("http://127.0.0.1:1", "http://127.0.0.1:1");
    auto init = package->InitializeAsync(host);
    Frames(1);
    ASSERT_EQ(init->Status(), EOperationStatus::Succeed) << init->Error();
    EXPECT_EQ(package->GetPackageVersion(), "v1");
    EXPECT_EQ(LoadText("Assets/Res/hello.txt"), "hello v1");
    // The new f3 is already in the cache too. The manifest of version 1 still names the old file,
    // and both can lie side by side because their names differ.
    EXPECT_EQ(LoadRaw("MainPackage", "Assets/Data/f3.bytes"), "data 3 v1");
    // StartApp initialises the asset system itself, so the one started by hand has to be taken
    // down first.
    AssetSystem::Destroy();

    // Once the server serves the right bytes, the next run completes the update.
    server->ClearFaults();
    StartApp();
    ASSERT_TRUE(RunToEnd()) << Current();
    // The two good files from the interrupted run were kept, so the bad one is all that is left to
    // fetch.
    EXPECT_EQ(FileRequests(), std::multiset<std::string>{bad});
    EXPECT_EQ(SavedVersion("MainPackage"), "v2");
    EXPECT_EQ(LoadText("Assets/Res/hello.txt"), "hello v2");
}

TEST_F(PatchFlowTest, AServerKilledMidDownloadLeavesTheVersionInUseAndTheNextRunCompletes) {
    PackResult v1 = Publish("MainPackage", "v1");
    Publish("RawPackage", "v1");
    Install();
    Write(RawSource(3), "data 3 v2");
    Write(RawSource(7), "data 7 v2");
    Write(RawSource(9), "data 9 v2");
    PackResult v2 = Publish("MainPackage", "v2");
    const std::set<std::string> changed = NewNames(v1, v2);
    // The set is sorted, so the first name is a fixed choice for the given contents.
    const std::string stalled = *changed.begin();
    server->SetFault("/PC/vesko_old/" + stalled, {FaultKind::Stall, 0, 30});

    StartApp();
    // The other two files land while the third hangs; then the server goes away.
    ASSERT_TRUE(RunUntil([&] {
        // Counts files under their final names. Two cached and one request open is the moment
        // wanted: the update is partly done and one transfer is hanging.
        int cached = 0;
        for (const std::string& name : changed)
            cached += fs::exists(CacheFiles("MainPackage") / name);
        return cached == 2 && server->InFlight() == 1;
    })) << Current();
    // Breaks the hanging request, and further tries find no server, so the file ends up reported
    // as failed.
    server->Stop();
    ASSERT_TRUE(RunUntil([&] { return !failedFiles.empty(); })) << Current();
    EXPECT_EQ(failedFiles, std::vector<std::string>{stalled});
    EXPECT_EQ(Current(), "FsmDownloadFiles");
    EXPECT_EQ(SavedVersion("MainPackage"), "v1");
    // The broken transfer must not leave its partial file behind.
    EXPECT_FALSE(AnyTempFile());
    for (const ManifestFile& f : v1.manifest.files) {
        ASSERT_TRUE(fs::exists(CacheFiles("MainPackage") / f.name)) << f.name;
        // Hashes the content instead of checking existence alone, so a file of the version in use
        // that was overwritten or cut short would be noticed.
        EXPECT_EQ(Sha256Hex(ReadFileBytes(CacheFiles("MainPackage") / f.name)), f.sha256) << f.name;
    }

    // Comes before StartServer because it resets the statistics of the existing server object. The
    // new server starts with an empty request log and without the stall.
    Restart();
    StartServer();
    StartApp();
    ASSERT_TRUE(RunToEnd()) << Current();
    // Two of the three files landed before the stop and are used again, so the next run asks for
    // the stalled one alone.
    EXPECT_EQ(FileRequests(), std::multiset<std::string>{stalled});
    EXPECT_EQ(SavedVersion("MainPackage"), "v2");
    EXPECT_EQ(LoadRaw("MainPackage", "Assets/Data/f9.bytes"), "data 9 v2");
}

TEST_F(PatchFlowTest, AManifestNamingAParentPathIsRefusedBeforeAnyRequestForIt) {
    Publish("MainPackage", "v1");
    Publish("RawPackage", "v1");
    // A server answer with a file name that climbs out of the cache folder.
    std::string json = Text(Published() / "MainPackage_v1.manifest");
    // Parsed to learn a real file name. The edit itself is made on the text, so the rest of the
    // manifest stays as it was packed.
    PackageManifest manifest = ParseManifest(json);
    const std::string victim = manifest.files[0].name;
    json.replace(json.find(victim), victim.size(), "../x");
    // The version inside is changed to match the new file names; the search text with its quotes
    // is 4 characters long.
    json.replace(json.find("\"v1\""), 4, "\"v2\"");
    Write(Published() / "MainPackage_v2.manifest", json);
    // The hash is computed from the edited text and therefore fits. The manifest passes that
    // comparison, and the file name is what gets it refused.
    Write(Published() / "MainPackage_v2.hash", Sha256Hex(AsBytes(json)));
    Write(Published() / "MainPackage.version", "v2");

    StartApp();
    ASSERT_TRUE(RunUntil([&] { return Count("PatchManifestUpdateFailed") > 0; })) << Current();
    Settle();
    EXPECT_EQ(Current(), "FsmUpdateManifest");
    bool warned = false;
    // Ties the failure to the file name, since other manifest errors send the same message.
    for (const std::string& text : log().Texts(LogLevel::Warning))
        warned |= text.find("unsafe file name '../x'") != std::string::npos;
    EXPECT_TRUE(warned);
    for (const std::string& path : server->RequestLog()) {
        // Both forms are looked for, because a client may shorten "/a/../x" to "/x" before sending
        // it.
        EXPECT_FALSE(path.ends_with("/x")) << path;
        EXPECT_EQ(path.find(".."), std::string::npos) << path;
    }
    EXPECT_TRUE(FileRequests().empty());
    // Where "../x" would lead from the package's files folder.
    EXPECT_FALSE(fs::exists(dir / "persist/Packages/MainPackage/x"));
    // A refused manifest is not stored either, so the next start cannot pick it up from the disk.
    EXPECT_FALSE(fs::exists(dir / "persist/Packages/MainPackage/manifests/MainPackage_v2.manifest"));
}

// Two download-failure boxes answered one after the other: the second retry replaces the first retry's
// downloader while it runs; the old one is cancelled and the machine stays on one road.
TEST_F(PatchFlowTest, ASupersededDownloaderIsCancelledAndTheFlowEndsOnce) {
    PackResult v1 = Publish("MainPackage", "v1");
    Publish("RawPackage", "v1");
    const std::string bad = v1.manifest.files[2].name;
    server->SetFault("/PC/vesko_old/" + bad, {FaultKind::NotFound, 4});
    StartApp();
    ASSERT_TRUE(RunUntil([&] { return !failedFiles.empty(); })) << Current();

    // The first box: a new downloader is made and confirmed. The second box, answered while it downloads.
    server->SetFault("/PC/vesko_old/" + bad, {FaultKind::Stall, 0, 30});
    UserEventDefine::UserTryDownloadWebFiles::SendEventMessage();
    // Waits for an open request, so that the downloader about to be replaced is really at work and
    // not just created.
    ASSERT_TRUE(RunUntil([&] { return Current() == "FsmDownloadFiles" && server->InFlight() > 0; }));
    // Keeps a share in the first retry's downloader, to read its result after the manager has
    // moved on to another one.
    auto superseded = manager->Downloader();
    // Lifted before the second retry, so that the new downloader gets the file while the old one
    // is still held up.
    server->ClearFaults();
    UserEventDefine::UserTryDownloadWebFiles::SendEventMessage();
    // No frame has run since the event, so the cancellation happens within the retry itself.
    EXPECT_EQ(superseded->Status(), EOperationStatus::Failed);
    EXPECT_EQ(superseded->Error(), "The download was cancelled");

    ASSERT_TRUE(RunToEnd()) << Current();
    Settle();
    EXPECT_EQ(doneCount, 1);
    // Still the one failure from the beginning: a cancelled downloader must not report its
    // unfinished file as failed.
    EXPECT_EQ(failedFiles.size(), 1u);
    EXPECT_EQ(std::count(states.begin(), states.end(), "FsmPatchDone"), 2);
    // One for the first attempt, two for the retries and one for RawPackage make 4. A stale
    // downloader that moved the machine would change this count or that of FsmPatchDone above.
    EXPECT_EQ(std::count(states.begin(), states.end(), "FsmCreateDownloader"), 4);
    EXPECT_EQ(SavedVersion("MainPackage"), "v1");
    EXPECT_FALSE(AnyTempFile());
    for (const ManifestFile& f : v1.manifest.files)
        EXPECT_EQ(Sha256Hex(ReadFileBytes(CacheFiles("MainPackage") / f.name)), f.sha256) << f.name;
}

// Two failed files answered one after the other leave two "new version" boxes: the second confirmation
// re-enters FsmDownloadFiles while it downloads, and the download goes on to the end.
TEST_F(PatchFlowTest, ASecondConfirmationWhileDownloadingKeepsTheDownload) {
    PackResult v1 = Publish("MainPackage", "v1");
    Publish("RawPackage", "v1");
    for (int i : {2, 3})
        server->SetFault("/PC/vesko_old/" + v1.manifest.files[i].name, {FaultKind::NotFound, 4});
    StartApp();
    ASSERT_TRUE(RunUntil([&] { return failedFiles.size() == 2; })) << Current();

    // From here on the test confirms by hand, so that two "new version" messages can stand open
    // together.
    autoConfirm = false;
    const auto found = [&] {
        int n = 0;
        for (const std::string& e : events)
            n += e.rfind("FoundUpdateFiles", 0) == 0;
        return n;
    };
    // The message of the first attempt was confirmed automatically and is already in the list, so
    // later counts are taken relative to it.
    const int before = found();
    UserEventDefine::UserTryDownloadWebFiles::SendEventMessage();
    ASSERT_TRUE(RunUntil([&] { return found() == before + 1; }));
    UserEventDefine::UserTryDownloadWebFiles::SendEventMessage();
    ASSERT_TRUE(RunUntil([&] { return found() == before + 2; }));
    // Held for a moment, so that the second confirmation comes while it downloads.
    server->SetFault("/PC/vesko_old/" + v1.manifest.files[2].name, {FaultKind::Stall, 0, 1});
    // Answers the first of the two open messages and starts the download.
    UserEventDefine::UserBeginDownloadWebFiles::SendEventMessage();
    ASSERT_TRUE(RunUntil([&] { return server->InFlight() > 0; }));
    auto downloading = manager->Downloader();
    server->ClearFaults();
    UserEventDefine::UserBeginDownloadWebFiles::SendEventMessage();
    EXPECT_EQ(Current(), "FsmDownloadFiles");
    // The second confirmation enters the same state again. It has to carry on with the running
    // downloader; starting another would lose the progress made.
    EXPECT_FALSE(downloading->IsDone());
    EXPECT_EQ(manager->Downloader(), downloading);

    // RawPackage still has a file to fetch. With automatic confirmation left off, the flow would
    // wait at its message until the time limit.
    autoConfirm = true;
    ASSERT_TRUE(RunToEnd()) << Current();
    EXPECT_EQ(downloading->Status(), EOperationStatus::Succeed);
    EXPECT_EQ(doneCount, 1);
    EXPECT_EQ(failedFiles.size(), 2u);
    EXPECT_EQ(SavedVersion("MainPackage"), "v1");
}

// A user event during a state's wait re-enters the state: the earlier entry's routine never resumes.
TEST_F(PatchFlowTest, ARoutineOfAStateThatWasLeftNeverMovesTheMachine) {
    Publish("MainPackage", "v1");
    Publish("RawPackage", "v1");
    autoConfirm = true;
    StartApp();
    // No frame has run yet, so the routine of this first entry is still at the start of its wait.
    ASSERT_EQ(Current(), "FsmInitialize");
    Frames(5);  // half of the initial wait
    UserEventDefine::UserTryInitialize::SendEventMessage();
    Frames(5);  // the first entry's wait would have ended here
    EXPECT_EQ(Current(), "FsmInitialize");
    // Logging the server root follows the wait, so its absence shows that the first entry's
    // routine did not resume.
    EXPECT_FALSE(log().Contains(LogLevel::Warning,
                                "url-______________________________" + FsmInitialize::GetHostServerURL()));
    ASSERT_TRUE(RunToEnd()) << Current();
    // One line for each pass. The entry that was abandoned adds none.
    EXPECT_EQ(log().Count(LogLevel::Warning), 2);
    EXPECT_EQ(states, [] {
        // The normal road with FsmInitialize once more at index 1: FsmPatchPrepare, FsmInitialize,
        // FsmInitialize, FsmUpdateVersion and so on.
        auto road = Road(kPassWithFiles, kPassWithFiles);
        road.insert(road.begin() + 1, "FsmInitialize");
        return road;
    }());
}

// The cache clearing of an entry that was left (a box answered meanwhile) does not move the machine.
TEST_F(PatchFlowTest, ACacheClearingActsOnlyWhileItsEntryIsCurrent) {
    Publish("MainPackage", "v1");
    Publish("RawPackage", "v1");
    // With everything installed the next run has nothing to download, which is the road that leads
    // through FsmClearCache.
    Install();
    auto packages = std::make_shared<ScriptedClearPackages>();
    StartApp(EPlayMode::Host, packages);
    ASSERT_TRUE(RunUntil([&] { return Current() == "FsmClearCache"; }));
    ASSERT_EQ(packages->clears.size(), 1u);
    // Leaves FsmClearCache while its operation is still open. The machine goes back to the version
    // request and comes round to a second entry with an operation of its own.
    UserEventDefine::UserTryUpdatePackageVersion::SendEventMessage();
    ASSERT_TRUE(RunUntil([&] { return packages->clears.size() == 2; }));
    // The machine is in FsmClearCache again at this point, so comparing the name of the state
    // would not be enough. The completion has to be matched to the entry that asked for it.
    packages->clears[0]->Complete();  // the stale one
    Settle(3);
    EXPECT_EQ(Current(), "FsmClearCache");
    EXPECT_EQ(std::count(states.begin(), states.end(), "FsmPatchDone"), 0);
    packages->clears[1]->Complete();
    // The third clearing belongs to RawPackage, as the check on IsRes confirms. It shows that the
    // second completion did move the flow on.
    ASSERT_TRUE(RunUntil([&] { return packages->clears.size() == 3; }));
    EXPECT_TRUE(packages->IsRes() == false);
    packages->clears[2]->Complete();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(doneCount, 1);
}

TEST_F(PatchFlowTest, EditorSimulationSimulatesThePackageOfEachPass) {
    // Nothing is published in this test. The packages are made from the source folder set in
    // StartApp, so neither pass has anything to download.
    StartApp(EPlayMode::EditorSimulate);
    ASSERT_TRUE(RunToEnd()) << Current();
    EXPECT_EQ(states, Road(kPassWithout, kPassWithout));
    EXPECT_TRUE(server->RequestLog().empty());
    EXPECT_EQ(LoadText("Assets/Res/hello.txt"), "hello v1");
    EXPECT_EQ(LoadRaw("RawPackage", "Assets/DllBytes/HotUpdate.dll"), "module v1");
    // Each simulated package holds its own source folder. A location of MainPackage must not be
    // found in the second one.
    EXPECT_FALSE(AssetSystem::GetPackage("RawPackage")->CheckLocationValid("Assets/Res/hello.txt"));
}

TEST_F(PatchFlowTest, AnUnknownPlayModeFailsTheInitialisation) {
    // The cast gives a value that the initialisation has no branch for.
    StartApp(static_cast<EPlayMode>(7));
    ASSERT_TRUE(RunUntil([&] { return Count("InitializeFailed") > 0; }));
    // Handled as any other failed initialisation: a message, a warning with the value, and the
    // machine waiting in the state.
    EXPECT_EQ(Current(), "FsmInitialize");
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Unknown play mode 7"));
}

TEST_F(PatchFlowTest, OfflinePlaysFromTheBuiltInPackagesAndStillLogsTheServerRoot) {
    for (const char* package : {"MainPackage", "RawPackage"}) {
        PackOptions options;
        options.sourceFolder = dir / "src" / package;
        // BuildPackage is given an output folder here as well, but this test plays from the copy
        // in the built-in folder.
        options.outputFolder = dir / "unused";
        options.packageName = package;
        options.packageVersion = "b1";
        options.buildinFolder = dir / "app";
        BuildPackage(options);
    }
    StartApp(EPlayMode::Offline);
    ASSERT_TRUE(RunToEnd()) << Current();
    EXPECT_EQ(states, Road(kPassWithout, kPassWithout));
    EXPECT_TRUE(server->RequestLog().empty());
    // Both passes log the address, even though the request log shows that it was not used.
    EXPECT_EQ(LogCount(LogLevel::Warning,
                       "url-______________________________" + server->BaseUrl() + "/PC/vesko_old"),
              2);
    EXPECT_EQ(LoadText("Assets/Res/hello.txt"), "hello v1");
}

// The boot fills in the packages; without them the initialisation is an error of its own, not a crash.
TEST_F(PatchFlowTest, APackageTheBootDidNotSetIsAnErrorNotACrash) {
    // StartApp is not used because it fills in the packages, and their absence is what this test
    // is about.
    AssetSystem::Initialize();
    EventBus::Initialize();
    SingletonDriver::Initialize();
    Record();
    manager = &SingletonDriver::CreateSingleton<PatchManager>(0);
    manager->Run(EPlayMode::Host);
    // There is no fetcher in this test, so these frames run without waiting for the network.
    Settle();
    EXPECT_EQ(Current(), "FsmInitialize");
    // Exactly one error over all those frames, so the failed routine is not started again on each
    // of them.
    ASSERT_EQ(log().Count(LogLevel::Error), 1);
    EXPECT_NE(log().Texts(LogLevel::Error)[0].find("The current package is not set"), std::string::npos)
        << log().Texts(LogLevel::Error)[0];
    EXPECT_EQ(doneCount, 0);
}

TEST(MainStringTest, TextsByTypeAndNothingOutside) {
    // The {0} and {1} in these texts are placeholders that come back as they are; filling them in
    // is left to the caller.
    EXPECT_EQ(MainString::GetStringByType(MainStringType::initFailed), "初始化包失败 !");
    EXPECT_EQ(MainString::GetStringByType(MainStringType::newversionFailed),
              "发现新版本, 需要更新{0}个文件，共计{1}MB");
    EXPECT_EQ(MainString::GetStringByType(MainStringType::downloadFailed), "下载文件失败 : {0}");
    EXPECT_EQ(MainString::GetStringByType(MainStringType::createGet), "创建角色获得");
    // A cast can produce values that are not in the enumeration. One below and one above are
    // tried, and both give no text instead of reading outside the table.
    EXPECT_EQ(MainString::GetStringByType(static_cast<MainStringType>(-1)), "");
    EXPECT_EQ(MainString::GetStringByType(static_cast<MainStringType>(14)), "");
}

TEST_F(PatchFlowTest, AnyOtherMessageIsNotImplemented) {
    // This mode needs nothing published: the manager is created and running, and the flow gets no
    // further than its initialisation.
    StartApp(static_cast<EPlayMode>(7));
    try {
        // Passed straight to the handler. This message goes from the flow to the window, so the
        // manager has no branch for it and throws, unlike GameManager, which ignores a message it
        // does not know.
        manager->OnHandleEventMessage(PatchEventDefine::InitializeFailed{});
        FAIL() << "no error";
    } catch (const NotImplementedError& e) {
        // The error text is the full name of the message type with its namespaces, so moving or
        // renaming that type changes what is expected here.
        EXPECT_EQ(std::string(e.what()), "kavo::PatchEventDefine::InitializeFailed");
    }
}

}  // namespace patch_flow_test
}  // namespace
}  // namespace kavo
