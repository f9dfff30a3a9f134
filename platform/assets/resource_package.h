// A named package of assets and raw files: its play mode, its active manifest, its loads and its patch
// operations.
//
// Where the files come from:
//   EditorSimulate  the loose source folder (no bundles, no decryption); version "Simulate".
//   Offline         <built-in root>/<package>/ only.
//   Host, Web       <cache root>/<package>/files/ first, then the built-in folder for files the
//                   built-in query service reports; version and manifest requests go through the
//                   remote fetcher.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/handles.h"
#include "platform/assets/manifest.h"
#include "platform/assets/package_operations.h"
#include "platform/assets/play_mode.h"
#include "platform/assets/resource_downloader.h"

namespace kavo::platform::assets {

namespace detail {
struct PackageState;
}

class ResourcePackage : public RefObject {
  public:
    explicit ResourcePackage(std::string packageName);
    ~ResourcePackage() override;

    const std::string& PackageName() const;
    EPlayMode PlayMode() const;
    EOperationStatus InitializeStatus() const;
    bool IsInitialized() const { return InitializeStatus() == EOperationStatus::Succeed; }

    // Starts initialisation. While it runs, or once it has succeeded, the same operation is returned; a
    // failed one can be retried with new parameters.
    std::shared_ptr<InitializationOperation> InitializeAsync(const InitializeParameters& parameters);

    // The active manifest's version ("" before one is active).
    std::string GetPackageVersion() const;
    // The active manifest (null before one is active).
    std::shared_ptr<const PackageManifest> ActiveManifest() const;

    // Simulate: "Simulate". Offline: the built-in version file. Host/Web: "<package>.version" from the
    // server (with "?t=<ticks>" when asked), validated with IsSafeVersion.
    std::shared_ptr<RequestPackageVersionOperation> RequestPackageVersionAsync(bool appendTimeTicks = true,
                                                                               int timeoutSeconds = 60);
    // Makes `packageVersion`'s manifest the active one: the cached, then the built-in copy (hash-checked);
    // Host/Web fetch it (with its hash) when neither exists and store it in the cache. With
    // `autoSaveVersion` the version is recorded as the one to start from next time.
    std::shared_ptr<UpdatePackageManifestOperation> UpdatePackageManifestAsync(
        const std::string& packageVersion, bool autoSaveVersion = true, int timeoutSeconds = 60);
    // Removes cached files the active manifest does not list (only inside this package's cache folder).
    std::shared_ptr<ClearUnusedCacheFilesOperation> ClearUnusedCacheFilesAsync();

    // Files of the active manifest that are neither cached (size and CRC checked) nor built in: what a
    // downloader has to fetch. Empty in EditorSimulate and Offline.
    std::vector<ManifestFile> GetFilesToDownload();
    // A downloader of GetFilesToDownload(): `downloadingMaxNumber` files at once, `failedTryAgain` more
    // tries per file, a try failing after `timeoutSeconds` without progress or past its deadline from
    // AssetSystem::GetDownloadLimits(). Not started (BeginDownload).
    std::shared_ptr<ResourceDownloaderOperation> CreateResourceDownloader(int downloadingMaxNumber,
                                                                          int failedTryAgain,
                                                                          int timeoutSeconds = 60);
    // For a check the caller makes itself (the module's signature): the cached copy of `location`'s file
    // failed it, so it leaves the cache and the recorded version is no longer complete; the next patch
    // pass downloads it again. False when the location is unknown or its file is not cached (a built-in
    // file stays). Failed bundle and raw-file checks of the package's own loads do this by themselves.
    bool DiscardCachedFile(const std::string& location);
    // Where a file of the active manifest lives once downloaded, and the cache folders.
    std::filesystem::path CacheFilePath(const ManifestFile& file) const;
    std::filesystem::path CacheRoot() const;

    // True when `location` is a key of the active manifest (or of the simulated source folder).
    bool CheckLocationValid(const std::string& location) const;

    // Asset loads by exact location. The handle is never null; a missing location gives a failed handle.
    std::shared_ptr<AssetHandle> LoadAssetSync(const std::string& location, AssetType type);
    std::shared_ptr<AssetHandle> LoadAssetAsync(const std::string& location, AssetType type);
    template <class T>
    std::shared_ptr<AssetHandle> LoadAssetSync(const std::string& location) {
        return LoadAssetSync(location, AssetTypeOf<T>());
    }
    template <class T>
    std::shared_ptr<AssetHandle> LoadAssetAsync(const std::string& location) {
        return LoadAssetAsync(location, AssetTypeOf<T>());
    }
    std::shared_ptr<RawFileHandle> LoadRawFileSync(const std::string& location);
    std::shared_ptr<RawFileHandle> LoadRawFileAsync(const std::string& location);
    // Loads the scene document, then hands it to the scene loader (AssetSystem::SetSceneLoader).
    std::shared_ptr<SceneHandle> LoadSceneAsync(const std::string& location,
                                                LoadSceneMode mode = LoadSceneMode::Single,
                                                bool suspendLoad = false, int priority = 0);

    // Unloads the bundles that no handle holds any more; their assets read as destroyed.
    void UnloadUnusedAssets();
    // How many bundles are loaded or loading (tests and diagnostics).
    std::size_t LoadedBundleCount() const;

    // Ends every load and forgets the manifest (AssetSystem::Destroy).
    void Shutdown();

  private:
    std::shared_ptr<detail::PackageState> m_state;
};

}  // namespace kavo::platform::assets
