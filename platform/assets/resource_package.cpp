/*
 * Initialises a package, updates its manifest and loads its assets, raw files and scenes.
 * ResourcePackage owns one PackageState, which operations and providers hold weakly: InitOp fills
 * it, ManifestOp replaces its manifest, and providers look locations up in it. An asset load goes
 * from a shared provider to a reference-counted bundle record and its BundleLoader, which checks
 * the data against the manifest. In the remote modes a new version becomes the starting one only
 * when none of its files is missing. Version, manifest and clean-up operations need a successful
 * initialisation first.
 */
#include "platform/assets/resource_package.h"

#include <chrono>

#include "platform/assets/asset_system.h"
#include "platform/assets/detail/package_state.h"
#include "platform/assets/names.h"
#include "platform/assets/source_scan.h"
#include "platform/core/errors.h"
#include "platform/core/safe_names.h"
#include "platform/engine/log.h"

namespace kavo::platform::assets {

namespace fs = std::filesystem;
using detail::BundleLoader;
using detail::BundleRecord;
using detail::PackageState;
using detail::ProviderBase;

namespace {

// The one version EditorSimulate has: InitOp writes it into the manifest, VersionOp reports it and
// ManifestOp accepts no other.
constexpr const char* kSimulateVersion = "Simulate";

std::string Quote(const std::string& text) {
    return QuoteForMessage(text);
}

// Reads "<package>_<version>.manifest" from `folder` and checks it against its ".hash" file.
std::shared_ptr<const PackageManifest> ReadManifest(const fs::path& folder, const std::string& packageName,
                                                    const std::string& version) {
    Bytes text = ReadFileBytes(folder / ManifestFileName(packageName, version));
    std::string hash = ReadFileText(folder / HashFileName(packageName, version));
    // Trailing line ends and spaces are not part of the hash, so "ab12\r\n" is compared as "ab12".
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r' || hash.back() == ' '))
        hash.pop_back();
    // The hash covers the file's bytes as stored, so it is compared before the text is parsed.
    if (Sha256Hex(text) != hash) {
        throw FormatError("The manifest of package " + Quote(packageName) + " version " + Quote(version) +
                          " does not match its hash");
    }
    auto manifest = std::make_shared<PackageManifest>(ParseManifest(AsText(text)));
    // A matching hash only shows that the two files belong together. This catches a pair stored
    // under the wrong package or version name.
    if (manifest->packageName != packageName || manifest->packageVersion != version) {
        throw FormatError("The manifest of package " + Quote(packageName) + " version " + Quote(version) +
                          " names another package or version");
    }
    return manifest;
}

std::string ReadVersionFile(const fs::path& path) {
    return ParseVersionText(ReadFileText(path));
}

// With the error_code overload, a path that cannot be examined counts as missing instead of
// throwing.
bool FileExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// A completed operation of type Base, for answers known at once.
template <class Base>
class Done final : public Base {
  public:
    // An empty error text means success; any other text becomes the failure message.
    explicit Done(std::string error = {}) : m_error(std::move(error)) {}

  protected:
    void OnStart() override {
        if (m_error.empty()) {
            this->Succeed();
        } else {
            this->Fail(m_error);
        }
    }
    // OnStart ends the operation on both of its paths, so there is nothing to poll.
    void OnUpdate() override {}

  private:
    std::string m_error;
};

template <class Base>
std::shared_ptr<Base> StartDone(std::string error = {}) {
    auto op = std::make_shared<Done<Base>>(std::move(error));
    OperationSystem::StartOperation(op);
    return op;
}

}  // namespace

// Replaces the requested location by the manifest's key for it, so that the lookups in the
// simulated map, the manifest and the bundle all use one spelling. When nothing resolves, the
// location stays as given and the failure message quotes the caller's text.
void ProviderBase::ResolveAddress(const PackageState& state) {
    if (!state.manifest) return;
    if (const std::string* key = state.manifest->ResolveLocation(m_location)) m_location = *key;
}

namespace {

// The returned pointer also keeps the state alive for the caller's scope, even if the package is
// destroyed meanwhile.
std::shared_ptr<PackageState> LockOrFail(const std::weak_ptr<PackageState>& weak) {
    auto state = weak.lock();
    if (!state) throw InvalidOperationError("The package no longer exists");
    return state;
}

// ---------------------------------------------------------------------------------------------------------
// Loads

class AssetProvider final : public ProviderBase {
  public:
    using ProviderBase::ProviderBase;

  protected:
    // Only finds out where the asset comes from; the loading is left to OnUpdate or
    // OnWaitForAsyncComplete.
    void OnStart() override {
        auto state = LockOrFail(m_package);
        ResolveAddress(*state);
        if (state->mode == EPlayMode::EditorSimulate) {
            auto it = state->simulated.find(m_location);
            if (it == state->simulated.end()) return Fail(NotFound(*state));
            if (it->second.kind == AssetKind::Raw) return Fail(IsRaw());
            // Copied, because Shutdown may clear the map before the load runs.
            m_simulated = it->second;
            m_isSimulated = true;
            return;
        }
        if (!state->manifest) return Fail("The package " + Quote(state->name) + " has no active manifest");
        AssetKind kind{};
        const ManifestFile* file = state->manifest->FindLocation(m_location, &kind);
        if (!file) return Fail(NotFound(*state));
        // Refused before AcquireBundle, so no bundle reference is taken for a raw file.
        if (file->kind == PackageFileKind::Raw) return Fail(IsRaw());
        // Takes one reference, which OnAllReleased gives back. Assets in the same bundle share its
        // record and loader.
        m_record = state->AcquireBundle(*file);
        m_fileName = file->name;
    }

    void OnUpdate() override {
        if (m_isSimulated) return LoadSimulated();
        if (m_record->loader->IsDone()) Finish();
    }

    // Drives the shared loader to its end first, because Finish reads the loader's result.
    void OnWaitForAsyncComplete() override {
        if (m_isSimulated) return LoadSimulated();
        m_record->loader->WaitForAsyncComplete();
        Finish();
    }

    // A load that acquired no bundle, because it was simulated or failed its lookup, has nothing
    // to give back. Dropping the record also makes a later Finish fail instead of using a bundle
    // whose reference is gone.
    void OnAllReleased() override {
        if (!m_record) return;
        if (auto state = m_package.lock()) state->ReleaseBundle(m_fileName);
        m_record.reset();
    }

  private:
    std::string NotFound(const PackageState& state) const {
        return "The location " + Quote(m_location) + " is not in package " + Quote(state.name);
    }
    std::string IsRaw() const {
        return "The location " + Quote(m_location) + " is a raw file; load it as a raw file";
    }

    void LoadSimulated() {
        asset = CreateAsset(m_simulated.kind, m_location, ReadFileBytes(m_simulated.path));
        Succeed();
    }

    void Finish() {
        if (!m_record) return Fail("The load was released");
        const auto& loader = m_record->loader;
        if (loader->Status() == EOperationStatus::Failed) return Fail(loader->Error());
        asset = loader->Bundle()->LoadAsset(m_location);
        if (!asset) return Fail("The bundle of " + Quote(m_location) + " does not hold it");
        Succeed();
    }

    bool m_isSimulated = false;
    detail::SimulatedAsset m_simulated;
    std::shared_ptr<BundleRecord> m_record;
    std::string m_fileName;
};

class RawFileProvider final : public ProviderBase {
  public:
    using ProviderBase::ProviderBase;

  protected:
    // Finds the file and, outside EditorSimulate, keeps its manifest entry for the check in
    // OnUpdate.
    void OnStart() override {
        auto state = LockOrFail(m_package);
        ResolveAddress(*state);
        if (state->mode == EPlayMode::EditorSimulate) {
            auto it = state->simulated.find(m_location);
            if (it == state->simulated.end()) return Fail(NotFound(*state));
            if (it->second.kind != AssetKind::Raw) return Fail(NotRaw());
            // Loose files are not checked: m_checked stays false, so a source file may change
            // between initialisation and load.
            m_path = it->second.path;
            return;
        }
        if (!state->manifest) return Fail("The package " + Quote(state->name) + " has no active manifest");
        const ManifestFile* file = state->manifest->FindLocation(m_location);
        if (!file) return Fail(NotFound(*state));
        if (file->kind != PackageFileKind::Raw) return Fail(NotRaw());
        if (file->encrypted)
            return Fail("The raw file " + Quote(m_location) + " is encrypted; raw files are stored plain");
        std::string error;
        m_path = state->LocateFile(*file, error);
        if (m_path.empty()) return Fail(error);
        // Copied, since the package may switch to another manifest before OnUpdate runs and the
        // pointer leads into the current one.
        m_file = *file;
        m_checked = true;
    }

    // Reads the whole file in one step and checks the same bytes that are handed to the caller.
    void OnUpdate() override {
        Bytes data = ReadFileBytes(m_path);
        if (m_checked && (data.size() != m_file.size || Crc32(data) != m_file.crc)) {
            const std::string error =
                "The raw file " + Quote(m_location) + " does not match its manifest entry (size or CRC)";
            // This removes a cached copy only. For a built-in file nothing is deleted and the load
            // just fails.
            if (auto state = m_package.lock()) state->DiscardCachedFile(m_file, error);
            return Fail(error);
        }
        rawData = std::move(data);
        rawPath = m_path.string();
        Succeed();
    }

  private:
    std::string NotFound(const PackageState& state) const {
        return "The location " + Quote(m_location) + " is not in package " + Quote(state.name);
    }
    std::string NotRaw() const { return "The location " + Quote(m_location) + " is not a raw file"; }

    fs::path m_path;
    ManifestFile m_file;
    bool m_checked = false;
};

class SceneProvider final : public ProviderBase {
  public:
    // A scene loads in two stages: a private AssetProvider loads the document, then the installed
    // scene loader takes over. Suspension holds the load between the two, so the document can load
    // while the scene waits.
    SceneProvider(std::weak_ptr<PackageState> package, std::string location, LoadSceneMode mode, bool suspend,
                  int priority)
        : ProviderBase(std::move(package), std::move(location)), m_suspended(suspend), m_priority(priority) {
        sceneMode = mode;
    }

    // Only clears the flag; the scene begins in the next update that finds the document done. True
    // is returned once at most, for the call that lifts the suspension.
    bool UnSuspend() override {
        if (!m_suspended) return false;
        m_suspended = false;
        return true;
    }

  protected:
    void OnStart() override {
        m_document = std::make_shared<AssetProvider>(m_package, m_location);
        // This reference keeps the document's bundle acquired until the last reference to the
        // scene provider is released.
        m_document->AddRef();
        OperationSystem::StartOperation(m_document);
    }

    void OnUpdate() override {
        if (!m_sceneOp) {
            if (!m_document->IsDone()) return;
            // The document is checked before the suspension, so a failed load or a document that
            // is no scene ends the operation even while it is suspended.
            if (!CheckDocument() || m_suspended) return;
            BeginScene();
            // BeginScene may have ended the operation, and m_sceneOp can then be null.
            if (IsDone()) return;
        }
        if (m_sceneOp->IsDone()) EndScene();
    }

    void OnWaitForAsyncComplete() override {
        if (!m_sceneOp) {
            m_document->WaitForAsyncComplete();
            if (!CheckDocument()) return;
            // Nothing within this call could lift the suspension, so it fails rather than wait.
            if (m_suspended) return Fail("A suspended scene load cannot complete synchronously");
            BeginScene();
            if (IsDone()) return;
        }
        m_sceneOp->WaitForAsyncComplete();
        EndScene();
    }

    void OnAllReleased() override {
        if (m_document) m_document->ReleaseRef();
    }

  private:
    // On false the operation has already been failed and the caller only has to return. On success
    // the document is stored in asset, which lets BeginScene use a static cast.
    bool CheckDocument() {
        if (m_document->Status() == EOperationStatus::Failed) {
            Fail(m_document->Error());
            return false;
        }
        auto document = std::dynamic_pointer_cast<DocumentAsset>(m_document->asset);
        if (!document || !document->IsScene()) {
            Fail("The location " + Quote(m_location) + " is not a scene");
            return false;
        }
        asset = document;
        return true;
    }

    void BeginScene() {
        auto state = LockOrFail(m_package);
        SceneLoadRequest request{state->name, m_location, sceneMode, m_priority,
                                 std::static_pointer_cast<DocumentAsset>(asset)};
        auto loader = AssetSystem::SceneLoader();
        // Without a scene loader, or when the loader returns no operation, there is nothing to
        // wait for and the load succeeds with the document alone.
        m_sceneOp = loader ? loader->LoadScene(request) : nullptr;
        if (!m_sceneOp) return Succeed();
        OperationSystem::StartOperation(m_sceneOp);
    }

    void EndScene() {
        if (m_sceneOp->Status() == EOperationStatus::Failed) return Fail(m_sceneOp->Error());
        Succeed();
    }

    bool m_suspended;
    int m_priority;
    std::shared_ptr<AssetProvider> m_document;
    std::shared_ptr<AsyncOperationBase> m_sceneOp;
};

// ---------------------------------------------------------------------------------------------------------
// Patch-flow operations

class InitOp final : public InitializationOperation {
  public:
    // Copies out what each parameter type carries, since the caller's object may be gone when
    // OnUpdate runs. The Web parameters derive from the Host ones, so the second cast serves both
    // modes.
    InitOp(std::weak_ptr<PackageState> package, const InitializeParameters& p)
        : m_package(std::move(package)) {
        m_mode = p.PlayMode();
        m_decryption = p.DecryptionServices;
        if (auto sim = dynamic_cast<const EditorSimulateModeParameters*>(&p))
            m_simulateFolder = sim->SimulateSourceFolder;
        if (auto host = dynamic_cast<const HostPlayModeParameters*>(&p)) {
            m_query = host->BuildinQueryServices;
            m_remote = host->RemoteServices;
        }
    }

  protected:
    // Builds the manifest and the simulated map in locals and assigns the state only at the end. A
    // failure on the way therefore leaves the state as it was, and InitializeAsync can be called
    // again.
    void OnUpdate() override {
        auto state = LockOrFail(m_package);
        std::map<std::string, detail::SimulatedAsset> simulated;
        std::shared_ptr<const PackageManifest> manifest;
        switch (m_mode) {
            case EPlayMode::EditorSimulate: {
                if (m_simulateFolder.empty()) return Fail("EditorSimulate needs a simulation source folder");
                auto m = std::make_shared<PackageManifest>();
                m->packageName = state->name;
                m->packageVersion = kSimulateVersion;
                // One entry per loose file, so the simulated manifest lists every location; nothing is
                // downloaded or decrypted in this mode.
                for (auto& f : ScanSourceFolder(m_simulateFolder)) {
                    ManifestFile file;
                    // Hashing the location gives a file name of fixed form whatever characters the
                    // location has. The real path is kept in the simulated map.
                    file.name = Sha256Hex(AsBytes(f.location)) + ".simulated";
                    file.kind = f.kind == AssetKind::Raw ? PackageFileKind::Raw : PackageFileKind::Bundle;
                    file.bundleName = f.location;
                    std::error_code ec;
                    file.size = file.contentSize = fs::file_size(f.path, ec);
                    file.assets.push_back({f.location, f.kind});
                    m->files.push_back(std::move(file));
                    simulated[f.location] = {f.path, f.kind};
                }
                // Called after the last entry is added, while the manifest can still be changed;
                // from here on it is shared as const.
                m->Index();
                manifest = m;
                break;
            }
            case EPlayMode::Offline: {
                // Only the built-in folder is read. A manifest that does not match its hash
                // throws, as there is no second copy to turn to.
                fs::path folder = state->BuildinFolder();
                std::string version = ReadVersionFile(folder / VersionFileName(state->name));
                manifest = ReadManifest(folder, state->name, version);
                break;
            }
            case EPlayMode::Host:
            case EPlayMode::Web: {
                if (!m_remote)
                    return Fail(std::string(PlayModeName(m_mode)) + " play mode needs the remote services");
                if (!m_query)
                    return Fail(std::string(PlayModeName(m_mode)) +
                                " play mode needs the built-in query services");
                // May be null on a first start. Initialisation still succeeds, but loads fail
                // until ManifestOp has activated a manifest.
                manifest = StartingManifest(*state);
                break;
            }
            default:
                return Fail("Unknown play mode " + std::to_string(static_cast<int>(m_mode)));
        }
        state->mode = m_mode;
        state->decryption = m_decryption;
        state->query = m_query;
        state->remote = m_remote;
        state->simulated = std::move(simulated);
        state->manifest = std::move(manifest);
        Succeed();
    }

  private:
    // The saved version's cached manifest, else the built-in one, else none yet (first start).
    std::shared_ptr<const PackageManifest> StartingManifest(const PackageState& state) {
        fs::path saved = state.CacheFolder() / VersionFileName(state.name);
        if (FileExists(saved)) {
            // The version text is read inside the try as well, so a bad version file and a bad
            // manifest both lead to the built-in copy.
            try {
                return ReadManifest(state.CacheManifestFolder(), state.name, ReadVersionFile(saved));
            } catch (const std::exception&) {
                // A damaged cache falls back to what the application ships.
            }
        }
        fs::path buildin = state.BuildinFolder() / VersionFileName(state.name);
        // No exception is caught here: a built-in manifest that fails its checks makes the
        // initialisation throw.
        if (FileExists(buildin))
            return ReadManifest(state.BuildinFolder(), state.name, ReadVersionFile(buildin));
        return nullptr;
    }

    std::weak_ptr<PackageState> m_package;
    EPlayMode m_mode;
    fs::path m_simulateFolder;
    std::shared_ptr<IDecryptionServices> m_decryption;
    std::shared_ptr<IBuildinQueryServices> m_query;
    std::shared_ptr<IRemoteServices> m_remote;
};

std::string NeedsFetcher() {
    return "No remote fetcher is installed: the resource server cannot be reached";
}

// Fetches "<file>" from the server (main address, then fallback).
std::shared_ptr<FetchOperation> StartFetch(PackageState& state, const std::string& fileName,
                                           const std::string& query, int timeoutSeconds,
                                           std::uint64_t maxBytes) {
    // Uses state.remote without a check. Callers get here only in Host or Web mode after a
    // successful initialisation, and InitOp refuses those modes without remote services.
    auto fetcher = AssetSystem::RemoteFetcher();
    if (!fetcher) throw InvalidOperationError(NeedsFetcher());
    FetchRequest request{state.remote->GetRemoteMainURL(fileName) + query,
                         state.remote->GetRemoteFallbackURL(fileName) + query, timeoutSeconds, maxBytes};
    auto op = fetcher->Fetch(request);
    if (!op) throw InvalidOperationError("The remote fetcher started nothing");
    OperationSystem::StartOperation(op);
    return op;
}

class VersionOp final : public RequestPackageVersionOperation {
  public:
    VersionOp(std::weak_ptr<PackageState> package, bool appendTimeTicks, int timeout)
        : m_package(std::move(package)), m_appendTimeTicks(appendTimeTicks), m_timeout(timeout) {}

  protected:
    // EditorSimulate and Offline answer at once, from the constant or the built-in version file;
    // the remote modes go on to a fetch.
    void OnStart() override {
        auto state = LockOrFail(m_package);
        if (state->mode == EPlayMode::EditorSimulate) {
            m_packageVersion = kSimulateVersion;
            return Succeed();
        }
        if (state->mode == EPlayMode::Offline) {
            m_packageVersion = ReadVersionFile(state->BuildinFolder() / VersionFileName(state->name));
            return Succeed();
        }
        std::string query;
        // A query that changes with the time, such as "?t=1700000000000", keeps an HTTP cache from
        // answering with an older copy of the version file.
        if (m_appendTimeTicks) {
            auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
            query = "?t=" + std::to_string(ticks);
        }
        // The last argument limits the reply to 256 bytes, as a version file holds one short text.
        m_fetch = StartFetch(*state, VersionFileName(state->name), query, m_timeout, 256);
    }

    void OnUpdate() override {
        if (!m_fetch->IsDone()) return;
        if (m_fetch->Status() == EOperationStatus::Failed) return Fail(m_fetch->Error());
        // The version is only reported. The active manifest stays the same until ManifestOp runs
        // with it.
        m_packageVersion = ParseVersionText(AsText(m_fetch->Data()));
        Succeed();
    }

  private:
    std::weak_ptr<PackageState> m_package;
    bool m_appendTimeTicks;
    int m_timeout;
    std::shared_ptr<FetchOperation> m_fetch;
};

class ManifestOp final : public UpdatePackageManifestOperation {
  public:
    ManifestOp(std::weak_ptr<PackageState> package, std::string version, bool save, int timeout)
        : m_package(std::move(package)), m_version(std::move(version)), m_save(save), m_timeout(timeout) {}

  protected:
    // Tries the nearest copy first: the cache, then the built-in folder, then the server. Only in
    // the last case is the operation still running when this returns.
    void OnStart() override {
        auto state = LockOrFail(m_package);
        // The version becomes part of file names and addresses, so it is checked before any of
        // them is built.
        if (!IsSafeVersion(m_version)) return Fail("Invalid package version " + Quote(m_version));
        if (state->mode == EPlayMode::EditorSimulate) {
            if (m_version != kSimulateVersion)
                return Fail("EditorSimulate has only the version \"Simulate\"");
            // InitOp has already installed the only manifest this mode has, so there is nothing to
            // activate.
            return Succeed();
        }
        if (state->mode == EPlayMode::Offline) {
            return Activate(*state, ReadManifest(state->BuildinFolder(), state->name, m_version));
        }
        fs::path cached = state->CacheManifestFolder() / ManifestFileName(state->name, m_version);
        if (FileExists(cached)) {
            try {
                return Activate(*state, ReadManifest(state->CacheManifestFolder(), state->name, m_version));
            } catch (const std::exception&) {
                // A damaged cached copy is fetched again.
            }
        }
        if (FileExists(state->BuildinFolder() / ManifestFileName(state->name, m_version))) {
            return Activate(*state, ReadManifest(state->BuildinFolder(), state->name, m_version));
        }
        // The small hash file is fetched first; OnUpdate asks for the manifest only once the hash
        // has arrived.
        m_hashFetch = StartFetch(*state, HashFileName(state->name, m_version), "", m_timeout, 256);
    }

    // Runs the two fetches one after the other; a null m_manifestFetch marks the first stage.
    void OnUpdate() override {
        auto state = LockOrFail(m_package);
        if (!m_manifestFetch) {
            if (!m_hashFetch->IsDone()) return;
            if (m_hashFetch->Status() == EOperationStatus::Failed) return Fail(m_hashFetch->Error());
            // 64u << 20 limits the manifest to 67,108,864 bytes.
            m_manifestFetch =
                StartFetch(*state, ManifestFileName(state->name, m_version), "", m_timeout, 64u << 20);
            return;
        }
        if (!m_manifestFetch->IsDone()) return;
        if (m_manifestFetch->Status() == EOperationStatus::Failed) return Fail(m_manifestFetch->Error());
        // Trimmed as in ReadManifest, but on a copy, since the downloaded bytes are written to the
        // cache below.
        std::string hash(AsText(m_hashFetch->Data()));
        while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r' || hash.back() == ' '))
            hash.pop_back();
        const Bytes& text = m_manifestFetch->Data();
        // All checks come before the first write, so a manifest that fails one leaves the cache
        // and the active manifest unchanged.
        if (Sha256Hex(text) != hash) return Fail("The downloaded manifest does not match its hash");
        auto manifest = std::make_shared<PackageManifest>(ParseManifest(AsText(text)));
        if (manifest->packageName != state->name || manifest->packageVersion != m_version) {
            return Fail("The downloaded manifest names another package or version");
        }
        // The hash goes last: a manifest without its hash is never trusted.
        WriteFileAtomic(state->CacheManifestFolder() / ManifestFileName(state->name, m_version), text);
        // Stored as downloaded, with any trailing line end; ReadManifest trims it again when it
        // reads the file.
        WriteFileAtomic(state->CacheManifestFolder() / HashFileName(state->name, m_version),
                        m_hashFetch->Data());
        Activate(*state, manifest);
    }

  private:
    // Makes the manifest active and, if the version is to be saved, marks it as pending. The order
    // matters: FilesToDownload, called last, works on state.manifest and compares its version with
    // pendingSaveVersion.
    void Activate(PackageState& state, std::shared_ptr<const PackageManifest> manifest) {
        if (m_save && state.IsRemoteMode()) {
            // The saved version must always have its manifest in the cache.
            fs::path folder = state.CacheManifestFolder();
            // A downloaded manifest is already in the cache, while one from the built-in folder
            // may not be. StartingManifest looks for the saved version's manifest in the cache
            // folder, so it is copied there, hash last.
            if (!FileExists(folder / ManifestFileName(state.name, m_version))) {
                fs::path buildin = state.BuildinFolder();
                WriteFileAtomic(folder / ManifestFileName(state.name, m_version),
                                ReadFileBytes(buildin / ManifestFileName(state.name, m_version)));
                WriteFileAtomic(folder / HashFileName(state.name, m_version),
                                ReadFileBytes(buildin / HashFileName(state.name, m_version)));
            }
        }
        state.manifest = std::move(manifest);
        // A version left pending by an earlier update is dropped even when this one is not to be
        // saved, because its manifest is no longer active.
        state.pendingSaveVersion.clear();
        if (m_save && state.IsRemoteMode()) {
            // The version to start from moves on only once all of its files are in place, so a failed or
            // interrupted download leaves the next start on the version that was complete.
            state.pendingSaveVersion = m_version;
            // Called for its side effect, and the list is ignored: if no file is missing, the
            // version is saved at once and no downloader is needed.
            state.FilesToDownload();
        }
        Succeed();
    }

    std::weak_ptr<PackageState> m_package;
    std::string m_version;
    bool m_save;
    int m_timeout;
    std::shared_ptr<FetchOperation> m_hashFetch;
    std::shared_ptr<FetchOperation> m_manifestFetch;
};

class ClearCacheOp final : public ClearUnusedCacheFilesOperation {
  public:
    explicit ClearCacheOp(std::weak_ptr<PackageState> package) : m_package(std::move(package)) {}

  protected:
    // Collects the cached files whose names the active manifest does not list; OnUpdate then
    // deletes them. The other modes have no cache to clear and succeed at once.
    void OnStart() override {
        auto state = LockOrFail(m_package);
        if (!state->IsRemoteMode()) return Succeed();
        // Without a manifest every cached file would look unused, so this must fail before the
        // scan.
        if (!state->manifest) return Fail("The package " + Quote(state->name) + " has no active manifest");
        std::error_code ec;
        fs::directory_iterator it(state->CacheFilesFolder(), ec), end;
        // A folder that cannot be opened sets ec and ends the loop at once, and the operation
        // succeeds with nothing removed.
        for (; !ec && it != end; it.increment(ec)) {
            // Folders and links are left alone.
            if (!it->is_regular_file() || it->is_symlink()) continue;
            std::string name = it->path().filename().string();
            if (!state->manifest->FindFile(name)) m_unused.push_back(it->path());
        }
        if (m_unused.empty()) Succeed();
    }

    // Removes at least one file per update and goes on until the operation system is busy, so the
    // work is spread over frames but still moves on. OnStart has already ended the operation for
    // an empty list, which keeps the first index and the division valid.
    void OnUpdate() override {
        do {
            std::error_code ec;
            // A file that cannot be removed is not counted, but m_next still moves past it, so the
            // operation comes to an end.
            if (fs::remove(m_unused[m_next], ec)) ++m_removed;
            ++m_next;
            // Counts the files tried, not those removed: after 3 of 4 it is 0.75.
            SetProgress(static_cast<float>(m_next) / static_cast<float>(m_unused.size()));
        } while (m_next < m_unused.size() && !OperationSystem::IsBusy());
        if (m_next == m_unused.size()) Succeed();
    }

  private:
    std::weak_ptr<PackageState> m_package;
    std::vector<fs::path> m_unused;
    std::size_t m_next = 0;
};

}  // namespace

// -------------------------------------------------------------------------------------------------------------
// detail

namespace detail {

fs::path PackageState::BuildinFolder() const {
    return AssetSystem::BuildinRoot() / name;
}

fs::path PackageState::CacheFolder() const {
    return AssetSystem::PersistentRoot() / "Packages" / name;
}

// Lists the active manifest's files that are neither intact in the cache nor built in. It also
// changes state: checked names go into verified, and a pending version is saved when nothing is
// missing.
std::vector<ManifestFile> PackageState::FilesToDownload() {
    std::vector<ManifestFile> files;
    if (!IsRemoteMode() || !manifest) return files;
    for (const ManifestFile& f : manifest->files) {
        fs::path cached = CacheFilesFolder() / f.name;
        if (FileExists(cached)) {
            // A name checked earlier is not read again, so the first call may read every cached
            // file in full while later ones are cheap.
            if (verified.count(f.name)) continue;
            try {
                Bytes data = ReadFileBytes(cached);
                // A file with the wrong size or CRC, or one that cannot be read, does not count as
                // cached.
                if (data.size() == f.size && Crc32(data) == f.crc) {
                    verified.insert(f.name);
                    continue;
                }
            } catch (const std::exception&) {
            }
        }
        if (query && query->Query(name, f.name, std::to_string(f.crc))) continue;
        files.push_back(f);
    }
    // The pending version must be the active manifest's, because only that manifest's files have
    // just been checked.
    if (files.empty() && !pendingSaveVersion.empty() && pendingSaveVersion == manifest->packageVersion) {
        SaveVersion(pendingSaveVersion);
        pendingSaveVersion.clear();
    }
    return files;
}

// Writes the version file that StartingManifest reads at the next start, so it must be called only
// when the version's files are all present.
void PackageState::SaveVersion(const std::string& version) {
    if (!IsRemoteMode()) return;
    WriteFileAtomic(CacheFolder() / VersionFileName(name), AsBytes(version));
}

// Returns true only if a cached file was really removed. Outside the remote modes, for an unsafe
// name or when the cache does not hold the file, it returns false and changes nothing.
bool PackageState::DiscardCachedFile(const ManifestFile& file, const std::string& why) {
    if (!IsRemoteMode() || !IsSafeFileName(file.name)) return false;
    std::error_code ec;
    if (!fs::remove(CacheFilesFolder() / file.name, ec)) return false;
    // Forgets the earlier check, so that a new copy under the same name is read and compared by
    // FilesToDownload.
    verified.erase(file.name);
    // A file that belongs only to some other manifest does not affect the recorded version.
    if (manifest && manifest->FindFile(file.name)) {
        // The recorded version names a file that is no longer there; it is recorded again once the
        // file has been downloaded again.
        const fs::path saved = CacheFolder() / VersionFileName(name);
        std::string savedVersion;
        // If the version file is missing or unreadable, savedVersion stays empty and there is no
        // record to withdraw.
        try {
            savedVersion = ReadVersionFile(saved);
        } catch (const std::exception&) {
        }
        if (savedVersion == manifest->packageVersion) {
            fs::remove(saved, ec);
            // A version that is already pending is kept. Otherwise the withdrawn one becomes
            // pending: with 1.2 active and saved, the version file goes and 1.2 waits until its
            // files are complete again.
            if (pendingSaveVersion.empty()) pendingSaveVersion = savedVersion;
        }
    }
    Log::Warning("The cached file " + Quote(file.name) + " of package " + Quote(name) +
                 " failed its check and was removed; the next update downloads it again: " + why);
    return true;
}

// Only finds the file; its size and content are for the caller to check. An empty path means
// failure, with the reason in error. In the remote modes the cache comes first, and the query
// service's word is taken for built-in files without looking at the disk.
fs::path PackageState::LocateFile(const ManifestFile& file, std::string& error) const {
    if (IsRemoteMode()) {
        fs::path cached = CacheFilesFolder() / file.name;
        if (FileExists(cached)) return cached;
        if (query && query->Query(name, file.name, std::to_string(file.crc)))
            return BuildinFolder() / file.name;
        error =
            "The file " + Quote(file.name) + " of package " + Quote(name) + " is neither cached nor built in";
        return {};
    }
    fs::path buildin = BuildinFolder() / file.name;
    if (FileExists(buildin)) return buildin;
    error = "The file " + Quote(file.name) + " of package " + Quote(name) + " is not built in";
    return {};
}

// Keeps one record per file name and adds one reference per call; each call needs its own
// ReleaseBundle.
std::shared_ptr<BundleRecord> PackageState::AcquireBundle(const ManifestFile& file) {
    auto& record = bundles[file.name];
    if (!record) {
        record = std::make_shared<BundleRecord>();
        record->file = file;
    }
    // A failed loader is replaced within the same record, so a new request tries again while the
    // references of earlier ones still count.
    if (!record->loader || record->loader->Status() == EOperationStatus::Failed) {
        // The loader gets a weak pointer to the state, because the state owns the record that owns
        // the loader.
        record->loader = std::make_shared<BundleLoader>(weak_from_this(), file);
        OperationSystem::StartOperation(record->loader);
    }
    ++record->refCount;
    return record;
}

// Reaching zero does not unload a good bundle: with two assets the count goes 2, 1, 0 and the
// record stays for reuse until UnloadUnusedAssets. Only a failed one is dropped here. After
// Shutdown the name is no longer found and nothing happens.
void PackageState::ReleaseBundle(const std::string& fileName) {
    auto it = bundles.find(fileName);
    if (it == bundles.end()) return;
    if (--it->second->refCount <= 0 && it->second->loader->Status() == EOperationStatus::Failed)
        bundles.erase(it);
}

void ProviderBase::ReleaseRef() {
    // Releases beyond the last reference are ignored, so OnAllReleased does not run again for
    // them.
    if (m_refCount <= 0) return;
    if (--m_refCount == 0) {
        if (auto state = m_package.lock()) {
            auto it = state->providers.find(sharedKey);
            // SharedProvider may have put a newer provider under the same key after this one
            // failed, so the entry is erased only if it still refers to this object.
            if (it != state->providers.end() && it->second.lock().get() == this) state->providers.erase(it);
        }
        OnAllReleased();
    }
}

BundleLoader::BundleLoader(std::weak_ptr<PackageState> package, ManifestFile file)
    : m_package(std::move(package)), m_file(std::move(file)) {}

// The part that StartAsync and LoadSync share: finds the file, compares its size on disk and fills
// in the decryption details. On false the operation has already been failed and the caller just
// returns.
bool BundleLoader::Prepare(fs::path& path, DecryptFileInfo& info) {
    auto state = LockOrFail(m_package);
    std::string error;
    path = state->LocateFile(m_file, error);
    if (path.empty()) {
        Fail(error);
        return false;
    }
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // Compares the stored length before any data is read: 900 bytes on disk against 1000 in the
    // manifest fails here. The length after decryption is a separate value, checked in Finish.
    if (ec || size != m_file.size) {
        const std::string error = "The bundle file " + Quote(m_file.name) + " has " +
                                  (ec ? std::string("no readable") : std::to_string(size)) +
                                  " bytes, the manifest says " + std::to_string(m_file.size);
        state->DiscardCachedFile(m_file, error);
        Fail(error);
        return false;
    }
    // A missing service says nothing about the file, so the cached copy is kept.
    if (m_file.encrypted && !state->decryption) {
        Fail("The bundle " + Quote(m_file.bundleName) +
             " is encrypted and the package has no decryption service");
        return false;
    }
    info = DecryptFileInfo{m_file.bundleName, path.string(), m_file.contentCrc};
    return true;
}

void BundleLoader::StartAsync() {
    fs::path path;
    DecryptFileInfo info;
    if (!Prepare(path, info)) return;
    if (m_file.encrypted) {
        auto result = LockOrFail(m_package)->decryption->LoadAssetBundleAsync(info);
        // The stream is kept in a member so that it outlives this call; Finish closes it if the
        // load fails, otherwise Unload does.
        m_managedStream = std::move(result.ManagedStream);
        m_request = std::move(result.CreateRequest);
        // Without a request OnUpdate would call StartAsync again on every update, so the load is
        // ended here.
        if (!m_request) Finish(nullptr, "the decryption service started no load");
        return;
    }
    // The request is given the stream by reference, so the stream is stored in the member before
    // the load starts.
    m_managedStream = std::make_unique<FileStream>(path);
    m_request = AssetBundle::LoadFromStreamAsync(*m_managedStream, m_file.contentCrc, m_file.bundleName);
}

// Does the whole load within the call, for a caller that waits before any asynchronous request
// exists.
void BundleLoader::LoadSync() {
    fs::path path;
    DecryptFileInfo info;
    if (!Prepare(path, info)) return;
    if (m_file.encrypted) {
        auto result = LockOrFail(m_package)->decryption->LoadAssetBundle(info);
        m_managedStream = std::move(result.ManagedStream);
        return Finish(std::move(result.Result), result.Error);
    }
    auto result = AssetBundle::LoadFromFile(path, m_file.contentCrc, m_file.bundleName);
    Finish(std::move(result.bundle), result.error);
}

// A null m_request means the load has not begun, so file access starts with the first update and
// not in the call that created the loader.
void BundleLoader::OnUpdate() {
    if (!m_request) {
        StartAsync();
        return;
    }
    if (m_request->IsDone()) Finish(m_request->GetAssetBundle(), m_request->Error());
}

// A request already under way is completed, so the file is not loaded a second time.
void BundleLoader::OnWaitForAsyncComplete() {
    if (!m_request) return LoadSync();
    m_request->WaitForAsyncComplete();
    Finish(m_request->GetAssetBundle(), m_request->Error());
}

// Both load paths end here. The bundle is accepted only if its length, CRC and listed assets agree
// with the manifest; the first mismatch gives the message.
void BundleLoader::Finish(std::shared_ptr<AssetBundle> bundle, const std::string& error) {
    std::string prefix = "The bundle " + Quote(m_file.bundleName) + " cannot be loaded: ";
    std::string problem;
    if (!bundle) {
        problem = error.empty() ? "no bundle was made from its data" : error;
    } else if (bundle->ContentSize() != m_file.contentSize) {
        problem = "the decrypted length " + std::to_string(bundle->ContentSize()) +
                  " does not match the manifest's " + std::to_string(m_file.contentSize);
    } else if (bundle->ContentCrc() != m_file.contentCrc) {
        problem = "the content CRC does not match the manifest";
    } else {
        // One asset of the wrong kind rejects the whole bundle now, before a provider asks for it.
        for (const ManifestAsset& a : m_file.assets) {
            if (bundle->KindOf(a.location) != a.kind) {
                problem = "it does not hold " + Quote(a.location) + " as the manifest says";
                break;
            }
        }
    }
    if (!problem.empty()) {
        // The bundle is unloaded before the stream it was made from is closed.
        if (bundle) bundle->Unload();
        if (m_managedStream) m_managedStream->Close();
        m_managedStream.reset();
        // With the damaged copy gone from the cache, the next update lists the file again, so
        // later loads do not keep failing on it.
        if (auto state = m_package.lock()) state->DiscardCachedFile(m_file, prefix + problem);
        return Fail(prefix + problem);
    }
    m_bundle = std::move(bundle);
    Succeed();
}

// Uses the same order as a failed Finish: first the bundle, then its stream. A second call finds
// both pointers empty and does nothing.
void BundleLoader::Unload() {
    if (m_bundle) m_bundle->Unload();
    m_bundle.reset();
    if (m_managedStream) m_managedStream->Close();
    m_managedStream.reset();
}

}  // namespace detail

// -------------------------------------------------------------------------------------------------------------
// ResourcePackage

ResourcePackage::ResourcePackage(std::string packageName) : m_state(std::make_shared<PackageState>()) {
    m_state->name = std::move(packageName);
}

ResourcePackage::~ResourcePackage() {
    Shutdown();
}

const std::string& ResourcePackage::PackageName() const {
    return m_state->name;
}

EPlayMode ResourcePackage::PlayMode() const {
    return m_state->mode;
}

EOperationStatus ResourcePackage::InitializeStatus() const {
    // None until InitializeAsync has been called, and again after Shutdown.
    return m_state->initOp ? m_state->initOp->Status() : EOperationStatus::None;
}

// A running or succeeded initialisation is returned as it is and the new parameters are ignored.
// Only a failed one is replaced; to change the mode of a working package, call Shutdown first.
std::shared_ptr<InitializationOperation> ResourcePackage::InitializeAsync(
    const InitializeParameters& parameters) {
    auto& op = m_state->initOp;
    if (op && op->Status() != EOperationStatus::Failed) return op;
    op = std::make_shared<InitOp>(m_state, parameters);
    OperationSystem::StartOperation(op);
    return op;
}

std::string ResourcePackage::GetPackageVersion() const {
    return m_state->manifest ? m_state->manifest->packageVersion : std::string();
}

std::shared_ptr<const PackageManifest> ResourcePackage::ActiveManifest() const {
    return m_state->manifest;
}

namespace {
// An uninitialised package gets an operation that fails, not an exception or a null pointer, so
// callers find the reason where they look for other failures.
template <class Base, class Op, class... Args>
std::shared_ptr<Base> StartIfInitialized(const std::shared_ptr<PackageState>& state, Args&&... args) {
    if (!state->initOp || state->initOp->Status() != EOperationStatus::Succeed) {
        return StartDone<Base>("The package " + QuoteForMessage(state->name) + " is not initialised");
    }
    auto op = std::make_shared<Op>(state, std::forward<Args>(args)...);
    OperationSystem::StartOperation(op);
    return op;
}
}  // namespace

std::shared_ptr<RequestPackageVersionOperation> ResourcePackage::RequestPackageVersionAsync(
    bool appendTimeTicks, int timeoutSeconds) {
    return StartIfInitialized<RequestPackageVersionOperation, VersionOp>(m_state, appendTimeTicks,
                                                                         timeoutSeconds);
}

std::shared_ptr<UpdatePackageManifestOperation> ResourcePackage::UpdatePackageManifestAsync(
    const std::string& packageVersion, bool autoSaveVersion, int timeoutSeconds) {
    return StartIfInitialized<UpdatePackageManifestOperation, ManifestOp>(m_state, packageVersion,
                                                                          autoSaveVersion, timeoutSeconds);
}

std::shared_ptr<ClearUnusedCacheFilesOperation> ResourcePackage::ClearUnusedCacheFilesAsync() {
    return StartIfInitialized<ClearUnusedCacheFilesOperation, ClearCacheOp>(m_state);
}

std::vector<ManifestFile> ResourcePackage::GetFilesToDownload() {
    return m_state->FilesToDownload();
}

// The file list is settled here, so creating a downloader may read cached files in full, and a
// manifest activated later does not change what it fetches.
std::shared_ptr<ResourceDownloaderOperation> ResourcePackage::CreateResourceDownloader(
    int downloadingMaxNumber, int failedTryAgain, int timeoutSeconds) {
    return std::make_shared<ResourceDownloaderOperation>(
        m_state, m_state->FilesToDownload(), downloadingMaxNumber, failedTryAgain, timeoutSeconds);
}

// Only builds the path; the file need not exist. The name is checked because it becomes part of
// that path.
fs::path ResourcePackage::CacheFilePath(const ManifestFile& file) const {
    if (!IsSafeFileName(file.name))
        throw ArgumentError("Unsafe package file name " + QuoteForMessage(file.name));
    return m_state->CacheFilesFolder() / file.name;
}

// For callers that reject the data by a check of their own. An unknown location, or a file that is
// not in the cache, gives false.
bool ResourcePackage::DiscardCachedFile(const std::string& location) {
    if (!m_state->manifest) return false;
    const ManifestFile* file = m_state->manifest->FindLocation(location);
    return file && m_state->DiscardCachedFile(*file, "its user's own check failed");
}

fs::path ResourcePackage::CacheRoot() const {
    return m_state->CacheFolder();
}

// Resolves the location as a load would, but does not look at its kind: a raw file's location is
// valid here although LoadAssetAsync fails for it.
bool ResourcePackage::CheckLocationValid(const std::string& location) const {
    if (m_state->mode == EPlayMode::EditorSimulate && m_state->initOp) {
        const std::string* key = m_state->manifest ? m_state->manifest->ResolveLocation(location) : nullptr;
        return m_state->simulated.count(key ? *key : location) > 0;
    }
    return m_state->manifest && m_state->manifest->FindLocation(location) != nullptr;
}

namespace {
// Returns the live provider under the key with one more reference, or starts a new one. The map
// holds weak pointers, so an entry does not keep its provider alive, and an expired or failed one
// is replaced.
template <class Provider, class... Args>
std::shared_ptr<ProviderBase> SharedProvider(const std::shared_ptr<PackageState>& state,
                                             const std::string& key, Args&&... args) {
    auto it = state->providers.find(key);
    if (it != state->providers.end()) {
        auto existing = it->second.lock();
        if (existing && existing->Status() != EOperationStatus::Failed) {
            existing->AddRef();
            return existing;
        }
    }
    auto provider = std::make_shared<Provider>(state, std::forward<Args>(args)...);
    provider->AddRef();
    // Only loads that did not fail at once are shared, so a later request can try again.
    OperationSystem::StartOperation(provider);
    if (provider->Status() != EOperationStatus::Failed) {
        // Set together with the map entry, because ReleaseRef uses this key to find and erase it.
        provider->sharedKey = key;
        state->providers[key] = provider;
    }
    return provider;
}
}  // namespace

// Goes through the asynchronous path and then waits, so it joins a load of the same location that
// is already under way.
std::shared_ptr<AssetHandle> ResourcePackage::LoadAssetSync(const std::string& location, AssetType type) {
    auto handle = LoadAssetAsync(location, type);
    handle->WaitForAsyncComplete();
    return handle;
}

std::shared_ptr<AssetHandle> ResourcePackage::LoadAssetAsync(const std::string& location, AssetType type) {
    // The prefix keeps an asset load and a raw load of one location apart, as their providers
    // differ in type. The key uses the location as the caller wrote it, so two spellings of one
    // asset get two providers but still share the bundle record. The asset type belongs to the
    // handle and is not part of the key.
    return std::make_shared<AssetHandle>(
        SharedProvider<AssetProvider>(m_state, "asset:" + location, location), type);
}

std::shared_ptr<RawFileHandle> ResourcePackage::LoadRawFileSync(const std::string& location) {
    auto handle = LoadRawFileAsync(location);
    handle->WaitForAsyncComplete();
    return handle;
}

std::shared_ptr<RawFileHandle> ResourcePackage::LoadRawFileAsync(const std::string& location) {
    return std::make_shared<RawFileHandle>(
        SharedProvider<RawFileProvider>(m_state, "raw:" + location, location));
}

// Scene loads are not shared: mode, suspension and priority belong to the single request, so each
// call gets its own provider.
std::shared_ptr<SceneHandle> ResourcePackage::LoadSceneAsync(const std::string& location, LoadSceneMode mode,
                                                             bool suspendLoad, int priority) {
    auto provider = std::make_shared<SceneProvider>(m_state, location, mode, suspendLoad, priority);
    provider->AddRef();
    OperationSystem::StartOperation(provider);
    return std::make_shared<SceneHandle>(provider);
}

// Frees the bundles that ReleaseBundle left at zero references. One that is still loading is
// passed over and can go in a later call.
void ResourcePackage::UnloadUnusedAssets() {
    for (auto it = m_state->bundles.begin(); it != m_state->bundles.end();) {
        auto& record = *it->second;
        if (record.refCount <= 0 && record.loader->IsDone()) {
            record.loader->Unload();
            it = m_state->bundles.erase(it);
        } else {
            ++it;
        }
    }
}

// Counts records, so bundles that are still loading, or unused but not yet unloaded, are included.
std::size_t ResourcePackage::LoadedBundleCount() const {
    return m_state->bundles.size();
}

// Unloads every bundle whatever its reference count, so handles still held lose the data behind
// them. Clearing initOp lets InitializeAsync start afresh. The cached files and the saved version
// stay on disk for the next start.
void ResourcePackage::Shutdown() {
    for (auto& [name, record] : m_state->bundles) {
        if (record->loader) record->loader->Unload();
    }
    m_state->bundles.clear();
    m_state->providers.clear();
    m_state->pendingSaveVersion.clear();
    m_state->verified.clear();
    m_state->manifest.reset();
    m_state->simulated.clear();
    m_state->initOp.reset();
}

}  // namespace kavo::platform::assets
