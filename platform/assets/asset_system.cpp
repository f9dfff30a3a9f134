/*
 * Holds the asset system's process-wide state and drives it frame by frame. The static methods
 * work on one State object and take no lock. Initialize posts a work item that calls Update and
 * posts itself again until Destroy clears the initialized flag. Destroy ends operations and
 * packages but leaves folders, limits and services in place; Forget, which is registered with the
 * host, resets those as well.
 */
#include "platform/assets/asset_system.h"

#include <cmath>
#include <map>

#include "platform/assets/names.h"
#include "platform/core/errors.h"
#include "platform/core/safe_names.h"
#include "platform/runtime/host.h"
#include "platform/runtime/world.h"

namespace kavo::platform::assets {

namespace {
struct State {
    bool initialized = false;
    std::map<std::string, std::shared_ptr<ResourcePackage>> packages;
    std::shared_ptr<ResourcePackage> defaultPackage;
    std::filesystem::path buildinRoot;
    std::filesystem::path persistentRoot;
    std::filesystem::path editorSourceRoot;
    std::shared_ptr<IRemoteFetcher> fetcher;
    DownloadLimits downloadLimits;
    std::shared_ptr<ISceneLoader> sceneLoader = std::make_shared<RecordingSceneLoader>();
    // The per-frame update: one work item that re-posts itself, so that a frame allocates nothing.
    struct UpdateWork final : LoopWork {
        bool queued = false;  // on a world's loop; a world reset drops it
        void Run() override;
        // Without this, a dropped item would still look queued, and the next Initialize would not
        // post it again.
        void Drop() noexcept override { queued = false; }
    } update;
};

State& S() {
    static auto* state = new State();  // leaky: packages may be touched while statics are torn down
    return *state;
}

void State::UpdateWork::Run() {
    // Destroy does not take the item off the loop; this run notices the cleared flag and lets the
    // chain end. If Initialize is called again before then, queued is still true and the same item
    // simply carries on.
    if (!S().initialized) {
        queued = false;
        return;
    }
    AssetSystem::Update();
    CurrentLoop().Post(Phase::Update, *this);
}
}  // namespace

void AssetSystem::Initialize() {
    State& s = S();
    s.initialized = true;
    // Guards against a second post: with two items in the loop, Update would run twice a frame.
    if (!s.update.queued) {
        s.update.queued = true;
        CurrentLoop().Post(Phase::Update, s.update);
    }
}

bool AssetSystem::IsInitialized() {
    return S().initialized;
}

void AssetSystem::Destroy() {
    State& s = S();
    s.initialized = false;
    // Operations are ended while their packages are still in the table and not yet shut down.
    OperationSystem::AbortAll("The asset system was destroyed");
    // Shutdown runs over a local map, so code it calls can look up or create packages without
    // disturbing this loop. The clear that follows is needed because a moved-from map has
    // unspecified contents.
    auto packages = std::move(s.packages);
    s.packages.clear();
    s.defaultPackage.reset();
    for (auto& [name, package] : packages)
        package->Shutdown();
}

// The local shared_ptr keeps the fetcher alive through Poll, even if a callback replaces it with
// SetRemoteFetcher.
void AssetSystem::Update() {
    // Network callbacks first, so the operations see this frame's responses.
    if (auto fetcher = S().fetcher) fetcher->Poll();
    OperationSystem::Update();
}

void AssetSystem::SetOperationSystemMaxTimeSlice(int milliseconds) {
    OperationSystem::SetTimeSliceMs(milliseconds);
}

int AssetSystem::OperationSystemMaxTimeSlice() {
    return OperationSystem::TimeSliceMs();
}

void AssetSystem::SetDownloadLimits(DownloadLimits limits) {
    // The comparisons are negated so that NaN, for which every comparison is false, is rejected
    // too. Infinity passes them and is caught by isfinite.
    if (!(limits.minAverageBytesPerSecond > 0) || !(limits.graceSeconds >= 0) ||
        !std::isfinite(limits.minAverageBytesPerSecond) || !std::isfinite(limits.graceSeconds)) {
        throw ArgumentError("Download limits need a positive minimum rate and a grace of 0 or more seconds");
    }
    S().downloadLimits = limits;
}

DownloadLimits AssetSystem::GetDownloadLimits() {
    return S().downloadLimits;
}

std::shared_ptr<ResourcePackage> AssetSystem::CreatePackage(const std::string& packageName) {
    if (!IsSafeFileName(packageName))
        throw ArgumentError("Unsafe package name " + QuoteForMessage(packageName));
    // operator[] inserts a null slot for a new name, and the reference serves both the check and
    // the assignment. A null slot counts as no package, here and in TryGetPackage.
    auto& slot = S().packages[packageName];
    if (slot) throw InvalidOperationError("The package " + QuoteForMessage(packageName) + " already exists");
    slot = std::make_shared<ResourcePackage>(packageName);
    return slot;
}

std::shared_ptr<ResourcePackage> AssetSystem::GetPackage(const std::string& packageName) {
    auto package = TryGetPackage(packageName);
    if (!package) throw InvalidOperationError("There is no package " + QuoteForMessage(packageName));
    return package;
}

std::shared_ptr<ResourcePackage> AssetSystem::TryGetPackage(const std::string& packageName) {
    auto it = S().packages.find(packageName);
    return it == S().packages.end() ? nullptr : it->second;
}

bool AssetSystem::ContainsPackage(const std::string& packageName) {
    return TryGetPackage(packageName) != nullptr;
}

// The package is not looked up in the table. Null clears the default, after which
// GetDefaultPackage throws.
void AssetSystem::SetDefaultPackage(const std::shared_ptr<ResourcePackage>& package) {
    S().defaultPackage = package;
}

std::shared_ptr<ResourcePackage> AssetSystem::GetDefaultPackage() {
    if (!S().defaultPackage) throw InvalidOperationError("No default package is set");
    return S().defaultPackage;
}

std::shared_ptr<ResourceDownloaderOperation> AssetSystem::CreateResourceDownloader(int downloadingMaxNumber,
                                                                                   int failedTryAgain,
                                                                                   int timeoutSeconds) {
    return GetDefaultPackage()->CreateResourceDownloader(downloadingMaxNumber, failedTryAgain,
                                                         timeoutSeconds);
}

void AssetSystem::SetBuildinRoot(std::filesystem::path root) {
    S().buildinRoot = std::move(root);
}
const std::filesystem::path& AssetSystem::BuildinRoot() {
    // The reference points into the shared state, so a caller that keeps it sees later
    // SetBuildinRoot calls; copy the path to hold on to a value. The other two roots work alike.
    return S().buildinRoot;
}
void AssetSystem::SetPersistentRoot(std::filesystem::path root) {
    S().persistentRoot = std::move(root);
}
const std::filesystem::path& AssetSystem::PersistentRoot() {
    return S().persistentRoot;
}
void AssetSystem::SetEditorSourceRoot(std::filesystem::path root) {
    S().editorSourceRoot = std::move(root);
}
const std::filesystem::path& AssetSystem::EditorSourceRoot() {
    return S().editorSourceRoot;
}

void AssetSystem::SetRemoteFetcher(std::shared_ptr<IRemoteFetcher> fetcher) {
    S().fetcher = std::move(fetcher);
}
std::shared_ptr<IRemoteFetcher> AssetSystem::RemoteFetcher() {
    return S().fetcher;
}

void AssetSystem::SetSceneLoader(std::shared_ptr<ISceneLoader> loader) {
    // The condition is evaluated before the move. Together with the initial value and the reset in
    // Forget, this keeps sceneLoader from ever being null.
    S().sceneLoader = loader ? std::move(loader) : std::make_shared<RecordingSceneLoader>();
}
std::shared_ptr<ISceneLoader> AssetSystem::SceneLoader() {
    return S().sceneLoader;
}

namespace {
// Packages, seams and folders are the host's: each start begins with none.
void Forget() {
    // Comes first, so packages shut down while the folders and the fetcher are still set.
    AssetSystem::Destroy();
    State& s = S();
    s.buildinRoot.clear();
    s.persistentRoot.clear();
    s.editorSourceRoot.clear();
    s.fetcher.reset();
    s.downloadLimits = {};
    s.sceneLoader = std::make_shared<RecordingSceneLoader>();
    // The time slice is kept by OperationSystem, not in State, so it needs its own reset.
    OperationSystem::SetTimeSliceMs(30);
}

// Constructing this object during static initialisation hands Forget to the host; nothing here
// calls it directly.
const HostRegistration kAssets({"assets", {}, nullptr, &Forget});
}  // namespace

}  // namespace kavo::platform::assets
