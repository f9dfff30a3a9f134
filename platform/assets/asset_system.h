// The asset system: packages by name, the default package, the per-frame update of operations within the
// time slice, the folders it works in, and the seams of later layers.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/assets/resource_package.h"
#include "platform/assets/services.h"

namespace kavo::platform::assets {

// What one try of a resource download must achieve (AssetSystem::SetDownloadLimits). The defaults let a
// 10 MB bundle take 40 minutes, yet stop a file served at a few bytes a second, or not at all.
struct DownloadLimits {
    double minAverageBytesPerSecond = 4096;
    double graceSeconds = 15;  // added to every try's deadline: connecting and the first bytes
};

class AssetSystem {
  public:
    // Idempotent. Posts the per-frame Update on the current world's loop (Update phase).
    static void Initialize();
    static bool IsInitialized();
    // Ends every operation, shuts every package down and forgets them; settings are kept (the application's
    // quit does this). The host's shutdown destroys it too and forgets the folders and seams as well.
    static void Destroy();
    // Advances the running operations within the time slice (called once per frame once initialised).
    static void Update();

    // The per-frame time budget of operations, in milliseconds (the boot sets 30).
    static void SetOperationSystemMaxTimeSlice(int milliseconds);
    static int OperationSystemMaxTimeSlice();

    // How long one try of a resource download may take: graceSeconds + size / minAverageBytesPerSecond.
    // A slow but moving transfer fails at that deadline and is retried, then reported, like any other
    // failure. Throws ArgumentError for a rate that is not positive or a negative grace.
    static void SetDownloadLimits(DownloadLimits limits);
    static DownloadLimits GetDownloadLimits();

    // Throws InvalidOperationError when the name is taken, ArgumentError when it is not IsSafeFileName.
    static std::shared_ptr<ResourcePackage> CreatePackage(const std::string& packageName);
    // Throws InvalidOperationError when there is no such package.
    static std::shared_ptr<ResourcePackage> GetPackage(const std::string& packageName);
    static std::shared_ptr<ResourcePackage> TryGetPackage(const std::string& packageName);
    static bool ContainsPackage(const std::string& packageName);
    static void SetDefaultPackage(const std::shared_ptr<ResourcePackage>& package);
    // Throws InvalidOperationError when none is set.
    static std::shared_ptr<ResourcePackage> GetDefaultPackage();
    // The default package's resource downloader (ResourcePackage::CreateResourceDownloader).
    static std::shared_ptr<ResourceDownloaderOperation> CreateResourceDownloader(int downloadingMaxNumber,
                                                                                 int failedTryAgain,
                                                                                 int timeoutSeconds = 60);

    // Folders. The built-in root holds one folder per package shipped with the application; the persistent
    // root holds the cache (<root>/Packages/<package>/); the editor source root holds one loose folder per
    // package for EditorSimulate.
    static void SetBuildinRoot(std::filesystem::path root);
    static const std::filesystem::path& BuildinRoot();
    static void SetPersistentRoot(std::filesystem::path root);
    static const std::filesystem::path& PersistentRoot();
    static void SetEditorSourceRoot(std::filesystem::path root);
    static const std::filesystem::path& EditorSourceRoot();

    // Seams. The fetcher serves Host/Web version and manifest requests; null leaves those requests failing.
    static void SetRemoteFetcher(std::shared_ptr<IRemoteFetcher> fetcher);
    static std::shared_ptr<IRemoteFetcher> RemoteFetcher();
    // Null restores a RecordingSceneLoader.
    static void SetSceneLoader(std::shared_ptr<ISceneLoader> loader);
    static std::shared_ptr<ISceneLoader> SceneLoader();
};

}  // namespace kavo::platform::assets
