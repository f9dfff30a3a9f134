/*
 * Downloads a list of manifest files into a package's cache as one operation. OnStart turns the
 * list into download items and starts a VerifiedDownloader, whose callbacks only set flags or
 * queue errors. OnUpdate hands these on to the user's callbacks and ends the operation through
 * End. On success End marks the files as verified and may record the version as the one to start
 * from. The package is held weakly, so the operation does not keep it alive.
 */
#include "platform/assets/resource_downloader.h"

#include <algorithm>

#include "platform/assets/asset_system.h"
#include "platform/assets/detail/package_state.h"
#include "platform/assets/names.h"
#include "platform/core/safe_names.h"
#include "platform/net/http_client.h"
#include "platform/net/verified_downloader.h"

namespace kavo::platform::assets {

namespace {
constexpr const char* kCancelled = "The download was cancelled";
}

// The version is taken now, so that End can tell whether the package has since moved to another
// manifest. Limits are raised to usable values: 0 transfers and -1 retries become 1 and 0. A
// time-out of zero or less is kept and leaves the downloader's own time-outs in force.
ResourceDownloaderOperation::ResourceDownloaderOperation(std::shared_ptr<detail::PackageState> package,
                                                         std::vector<ManifestFile> files,
                                                         int downloadingMaxNumber, int failedTryAgain,
                                                         int timeoutSeconds)
    : m_package(package),
      m_version(package && package->manifest ? package->manifest->packageVersion : std::string()),
      m_files(std::move(files)),
      m_maxConcurrent(std::max(1, downloadingMaxNumber)),
      m_retries(std::max(0, failedTryAgain)),
      m_timeoutSeconds(timeoutSeconds) {
    for (const ManifestFile& file : m_files)
        m_totalBytes += static_cast<std::int64_t>(file.size);
}

ResourceDownloaderOperation::~ResourceDownloaderOperation() = default;

int ResourceDownloaderOperation::CurrentDownloadCount() const {
    if (m_downloader) return m_downloader->CurrentCount();
    return Status() == EOperationStatus::Succeed ? TotalDownloadCount() : 0;
}

std::int64_t ResourceDownloaderOperation::CurrentDownloadBytes() const {
    if (m_downloader) return m_downloader->CurrentBytes();
    return Status() == EOperationStatus::Succeed ? m_totalBytes : 0;
}

void ResourceDownloaderOperation::BeginDownload() {
    OperationSystem::StartOperation(SharedAs<AsyncOperationBase>());
}

// An operation that was not begun is started just so that OnStart can fail it; a running one stops
// its transfers and fails here. The flag is set first because OnStart and the error callback both
// read it.
void ResourceDownloaderOperation::CancelDownload() {
    if (IsDone()) return;
    m_cancelled = true;
    if (Status() == EOperationStatus::None) {
        OperationSystem::StartOperation(SharedAs<AsyncOperationBase>());  // OnStart fails it
        return;
    }
    if (m_downloader) m_downloader->Cancel();
    Fail(kCancelled);
}

void ResourceDownloaderOperation::OnStart() {
    if (m_cancelled) return Fail(kCancelled);
    auto state = m_package.lock();
    if (!state) return Fail("The package no longer exists");
    // An empty list also goes through End, so a pending version is saved and the over callback
    // runs.
    if (m_files.empty()) return End(true);
    auto fetcher = AssetSystem::RemoteFetcher();
    auto client = fetcher ? fetcher->DownloadClient() : nullptr;
    if (!client) return Fail("No download client is installed: the resource server cannot be reached");
    if (!state->remote)
        return Fail("The package " + QuoteForMessage(state->name) + " has no remote services");

    std::vector<net::DownloadItem> items;
    items.reserve(m_files.size());
    for (const ManifestFile& file : m_files) {
        // Manifests are validated when parsed; a name is checked again before it becomes a path or a URL.
        if (!IsSafeFileName(file.name)) return Fail("Unsafe package file name " + QuoteForMessage(file.name));
        net::DownloadItem item;
        item.name = file.name;
        item.url = state->remote->GetRemoteMainURL(file.name);
        item.fallback_url = state->remote->GetRemoteFallbackURL(file.name);
        item.destination = state->CacheFilesFolder() / file.name;
        item.size = static_cast<std::int64_t>(file.size);
        item.sha256 = file.sha256;
        item.crc32 = file.crc;
        items.push_back(std::move(item));
    }
    net::DownloaderOptions options;
    options.max_concurrent = m_maxConcurrent;
    options.max_retries = m_retries;
    if (m_timeoutSeconds > 0) {
        // A try fails once it has made no progress for this long...
        options.low_speed_seconds = m_timeoutSeconds;
        // The connect time-out is only ever shortened: if the option stood at 10, a time-out of 5
        // would give 5 and one of 60 would leave 10.
        options.connect_timeout_seconds = std::min<double>(m_timeoutSeconds, options.connect_timeout_seconds);
    }
    // ...and, moving or not, once its deadline from the file's size has passed.
    const DownloadLimits limits = AssetSystem::GetDownloadLimits();
    options.min_average_bytes_per_second = limits.minAverageBytesPerSecond;
    options.deadline_base_seconds = limits.graceSeconds;
    m_downloader = net::VerifiedDownloader::Create(std::move(client), std::move(items), options);

    // The downloader calls back from the network poll; what it reports is handed on from OnUpdate, inside
    // the operation loop, so that a callback may cancel or replace this downloader safely.
    std::weak_ptr<ResourceDownloaderOperation> weak = SharedAs<ResourceDownloaderOperation>();
    // The callbacks capture a weak pointer because this operation owns the downloader that holds
    // them; a strong one would form a cycle.
    m_downloader->SetProgressCallback([weak](int, int, std::int64_t, std::int64_t) {
        if (auto self = weak.lock()) self->m_progressChanged = true;
    });
    m_downloader->SetErrorCallback([weak](const std::string& name, const std::string& error) {
        if (auto self = weak.lock(); self && !self->m_cancelled) self->m_errors.emplace_back(name, error);
    });
    m_downloader->SetFinishedCallback([weak](bool succeeded) {
        if (auto self = weak.lock()) {
            self->m_finished = true;
            self->m_succeeded = succeeded;
        }
    });
    m_downloader->Start();
}

// Progress goes out first, then errors, then the end, so the over callback comes last. Each user
// callback may cancel the operation, hence the IsDone checks after them.
void ResourceDownloaderOperation::OnUpdate() {
    if (m_progressChanged) {
        // Cleared before the call, so a change that arrives during it is reported by the next
        // update.
        m_progressChanged = false;
        if (OnDownloadProgressCallback) {
            OnDownloadProgressCallback(TotalDownloadCount(), m_downloader->CurrentCount(), m_totalBytes,
                                       m_downloader->CurrentBytes());
        }
        if (IsDone()) return;
    }
    // 250 of 1000 bytes gives 0.25; a total of zero gives 0 instead of a division by zero.
    SetProgress(m_totalBytes > 0 ? static_cast<float>(static_cast<double>(m_downloader->CurrentBytes()) /
                                                      static_cast<double>(m_totalBytes))
                                 : 0.0f);
    while (!m_errors.empty()) {
        auto [name, error] = std::move(m_errors.front());
        m_errors.erase(m_errors.begin());
        if (OnDownloadErrorCallback) OnDownloadErrorCallback(name, error);
        if (IsDone()) return;
    }
    if (m_finished) End(m_succeeded);
}

// Sets the flag before cancelling, so errors reported while the transfers stop are not queued. No
// user callback is run from here.
void ResourceDownloaderOperation::OnAbort() {
    m_cancelled = true;
    if (m_downloader) m_downloader->Cancel();
}

void ResourceDownloaderOperation::End(bool succeeded) {
    if (succeeded) {
        // The version is saved only if it is the pending one and still the active manifest's. If
        // the package moved from 1.0 to 1.1 meanwhile, finishing 1.0 records nothing.
        if (auto state = m_package.lock()) {
            for (const ManifestFile& file : m_files)
                state->verified.insert(file.name);
            // Every file of the version is in place: it becomes the one to start from.
            if (!m_version.empty() && state->pendingSaveVersion == m_version && state->manifest &&
                state->manifest->packageVersion == m_version) {
                state->SaveVersion(m_version);
                state->pendingSaveVersion.clear();
            }
        }
    }
    // Runs while the operation is still unfinished. If the callback cancels it, the check below
    // keeps that result.
    if (OnDownloadOverCallback) OnDownloadOverCallback(succeeded);
    if (IsDone()) return;
    if (succeeded) return Succeed();
    Fail(m_downloader && !m_downloader->Error().empty() ? m_downloader->Error() : "The download failed");
}

}  // namespace kavo::platform::assets
