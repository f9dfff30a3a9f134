// The resource downloader of a package: fetches the files of the active manifest that are neither cached
// nor built in, up to N at once with M more tries each. Every file goes to a temporary file beside its
// cache path, is checked (size, SHA-256, CRC-32) and only then renamed into the cache; cache file names are
// content hashes, so a file in use is never written over. Two downloaders never write the same file at
// once: a file another downloader is fetching fails at once in the second. A try fails when it makes no
// progress for the time-out, and when it passes its deadline from the file's size and
// AssetSystem::GetDownloadLimits(); when a file's tries are spent, the error callback reports it.
//
//   auto downloader = package->CreateResourceDownloader(10, 3);
//   if (downloader->TotalDownloadCount() > 0) {
//       downloader->OnDownloadErrorCallback = [](const std::string& file, const std::string& error) {...};
//       downloader->BeginDownload();
//       // wait until downloader->IsDone(); Status() tells how it ended
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/manifest.h"
#include "platform/assets/operation.h"

namespace kavo::platform::net {
class VerifiedDownloader;
}

namespace kavo::platform::assets {

namespace detail {
struct PackageState;
}

class ResourceDownloaderOperation : public AsyncOperationBase {
  public:
    using DownloadError = std::function<void(const std::string& fileName, const std::string& error)>;
    using DownloadProgress =
        std::function<void(int totalDownloadCount, int currentDownloadCount, std::int64_t totalDownloadBytes,
                           std::int64_t currentDownloadBytes)>;
    using DownloadOver = std::function<void(bool succeed)>;

    // Made by ResourcePackage::CreateResourceDownloader.
    ResourceDownloaderOperation(std::shared_ptr<detail::PackageState> package,
                                std::vector<ManifestFile> files, int downloadingMaxNumber, int failedTryAgain,
                                int timeoutSeconds);
    ~ResourceDownloaderOperation() override;

    // Once per file that failed for good (never after CancelDownload).
    DownloadError OnDownloadErrorCallback;
    // After every change of the counts.
    DownloadProgress OnDownloadProgressCallback;
    // Once, when the download ends: true when every file is in place.
    DownloadOver OnDownloadOverCallback;

    int TotalDownloadCount() const { return static_cast<int>(m_files.size()); }
    std::int64_t TotalDownloadBytes() const { return m_totalBytes; }
    int CurrentDownloadCount() const;
    std::int64_t CurrentDownloadBytes() const;
    const std::vector<ManifestFile>& Files() const { return m_files; }

    // Starts the download; later calls do nothing. With nothing to download it succeeds at once.
    void BeginDownload();
    // Stops every transfer and fails the operation with "The download was cancelled"; no error callback
    // follows. Does nothing once done.
    void CancelDownload();

  protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnAbort() override;

  private:
    void End(bool succeeded);

    std::weak_ptr<detail::PackageState> m_package;
    std::string m_version;
    std::vector<ManifestFile> m_files;
    std::int64_t m_totalBytes = 0;
    int m_maxConcurrent;
    int m_retries;
    int m_timeoutSeconds;
    bool m_cancelled = false;
    bool m_progressChanged = false;
    std::vector<std::pair<std::string, std::string>> m_errors;  // reported, not yet handed on
    bool m_finished = false;
    bool m_succeeded = false;
    std::shared_ptr<net::VerifiedDownloader> m_downloader;
};

}  // namespace kavo::platform::assets
