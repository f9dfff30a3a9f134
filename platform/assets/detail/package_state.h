// Internals shared by the package, its handles and its loaders. Not for use outside platform/assets.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/assets/bundle.h"
#include "platform/assets/manifest.h"
#include "platform/assets/package_operations.h"
#include "platform/assets/play_mode.h"
#include "platform/assets/services.h"

namespace kavo::platform::assets::detail {

class BundleLoader;
class ProviderBase;

struct SimulatedAsset {
    std::filesystem::path path;
    AssetKind kind = AssetKind::Text;
};

// A bundle file in use: the handles' references and the loader that holds the bundle.
struct BundleRecord {
    ManifestFile file;
    int refCount = 0;
    std::shared_ptr<BundleLoader> loader;
};

struct PackageState : std::enable_shared_from_this<PackageState> {
    std::string name;
    EPlayMode mode = EPlayMode::Offline;
    std::shared_ptr<InitializationOperation> initOp;
    std::shared_ptr<IDecryptionServices> decryption;
    std::shared_ptr<IBuildinQueryServices> query;
    std::shared_ptr<IRemoteServices> remote;
    std::shared_ptr<const PackageManifest> manifest;
    std::map<std::string, SimulatedAsset> simulated;
    std::map<std::string, std::shared_ptr<BundleRecord>> bundles;
    std::map<std::string, std::weak_ptr<ProviderBase>> providers;
    // A version to record as the one to start from once every file of its manifest is in place.
    std::string pendingSaveVersion;
    // Cached files whose size and CRC were checked in this session (file names are content hashes). That
    // check finds files that are missing, cut short or damaged by accident; a deliberate change is found
    // where the file is used (bundle length and content CRC, the module's signature), which discards it.
    std::set<std::string, std::less<>> verified;

    std::filesystem::path BuildinFolder() const;
    std::filesystem::path CacheFolder() const;
    std::filesystem::path CacheFilesFolder() const { return CacheFolder() / "files"; }
    std::filesystem::path CacheManifestFolder() const { return CacheFolder() / "manifests"; }
    bool IsRemoteMode() const { return mode == EPlayMode::Host || mode == EPlayMode::Web; }

    // Files of the active manifest that are neither cached nor built in. When none is missing, a pending
    // saved version is recorded.
    std::vector<ManifestFile> FilesToDownload();
    // Records `version` as the one to start from next time (remote modes only).
    void SaveVersion(const std::string& version);

    // A cached copy of `file` that failed a check when used: it leaves the cache and the recorded version
    // stops claiming to be complete, so the next patch pass downloads the file again. False when there was
    // no cached copy (built-in files stay).
    bool DiscardCachedFile(const ManifestFile& file, const std::string& why);

    // Where `file` can be read now; empty with `error` set when nowhere.
    std::filesystem::path LocateFile(const ManifestFile& file, std::string& error) const;
    // One more reference to the bundle of `file`; starts its loader when none is running or loaded.
    std::shared_ptr<BundleRecord> AcquireBundle(const ManifestFile& file);
    void ReleaseBundle(const std::string& fileName);
};

// Loads one bundle file: asynchronously from the operation loop, or at once from WaitForAsyncComplete.
class BundleLoader : public AsyncOperationBase {
  public:
    BundleLoader(std::weak_ptr<PackageState> package, ManifestFile file);
    const std::shared_ptr<AssetBundle>& Bundle() const { return m_bundle; }
    void Unload();

  protected:
    void OnUpdate() override;
    void OnWaitForAsyncComplete() override;
    void OnAbort() override { Unload(); }

  private:
    bool Prepare(std::filesystem::path& path, DecryptFileInfo& info);
    void StartAsync();
    void LoadSync();
    void Finish(std::shared_ptr<AssetBundle> bundle, const std::string& error);

    std::weak_ptr<PackageState> m_package;
    ManifestFile m_file;
    std::shared_ptr<AssetBundle> m_bundle;
    std::unique_ptr<Stream> m_managedStream;
    std::shared_ptr<AssetBundleCreateRequest> m_request;
};

// What a handle refers to: one load of a location, shared by the handles of the same location.
class ProviderBase : public AsyncOperationBase {
  public:
    ProviderBase(std::weak_ptr<PackageState> package, std::string location)
        : m_package(std::move(package)), m_location(std::move(location)) {}
    const std::string& Location() const { return m_location; }
    // The key under which the package shares this load (empty when not shared).
    std::string sharedKey;
    void AddRef() { ++m_refCount; }
    void ReleaseRef();

    std::shared_ptr<Asset> asset;  // asset and scene loads
    Bytes rawData;                 // raw-file loads
    std::string rawPath;
    LoadSceneMode sceneMode = LoadSceneMode::Single;
    virtual bool UnSuspend() { return false; }

  protected:
    virtual void OnAllReleased() {}
    // Replaces an address (manifest.h) by the location it stands for.
    void ResolveAddress(const PackageState& state);
    std::weak_ptr<PackageState> m_package;
    std::string m_location;

  private:
    int m_refCount = 0;
};

}  // namespace kavo::platform::assets::detail
