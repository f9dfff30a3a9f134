// Verified download of a set of files over HttpClient: each file goes to a temporary file beside the
// destination, is checked (size, SHA-256, CRC-32 when given) and only then renamed over the destination.
// A failed, cancelled or abandoned file never touches the destination and leaves no temporary file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/http_client.h"

namespace kavo::platform::net {

struct DownloadItem {
    std::string name;                    // reported to the callbacks (e.g. the manifest's file name)
    std::string url;                     // tries 1, 3, 5, ...
    std::string fallback_url;            // tries 2, 4, ... when not empty
    std::filesystem::path destination;   // its folder is created when missing
    std::int64_t size = -1;              // expected size in bytes, required
    std::string sha256;                  // expected SHA-256, 64 hex digits (any case), required
    std::optional<std::uint32_t> crc32;  // checked too when given
};

struct DownloaderOptions {
    int max_concurrent = 10;     // files downloading at once
    int max_retries = 3;         // tries again after a failed try of a file: up to 1 + max_retries tries
    double timeout_seconds = 0;  // per try, whole transfer; 0 = none
    double connect_timeout_seconds = 15;  // per try
    long low_speed_bytes_per_second = 1;  // a try fails when slower than this...
    long low_speed_seconds = 30;          // ...for this long (0 = never)
    // A deadline per try that grows with the file: deadline_base_seconds + size / min_average_bytes_per_
    // second, so a transfer that moves, but too slowly to ever finish, fails too (0 = no such deadline;
    // timeout_seconds, when set, still caps it).
    double min_average_bytes_per_second = 0;
    double deadline_base_seconds = 10;
};

// The whole-transfer time-out of one try of a `size`-byte file under `options` (0 = none).
double TryDeadlineSeconds(const DownloaderOptions& options, std::int64_t size);

enum class DownloaderStatus { Idle, Running, Succeeded, Failed, Cancelled };

std::string_view ToText(DownloaderStatus status);

// The temporary file of a destination: ".<name>.tmp" in the same folder, so the final rename is atomic.
// The leading "." is one the safe-name rule refuses, so no file a server names can be another's
// temporary file; distinct destinations have distinct temporary files.
std::filesystem::path TempPathFor(const std::filesystem::path& destination);

// Downloads a set of files through an HttpClient that the caller polls (HttpClient::Poll/Update); every
// callback runs from that poll, on the caller's thread. Create with VerifiedDownloader::Create.
//
// Failures: a try that fails (HTTP error, time-out, transport, size or hash mismatch) is queued again
// at the back until the file's tries are spent; then the error callback reports the file once and no
// new file is started; files already in flight finish (and may still fail and be reported), then the
// finished callback reports false. Local file errors (cannot create the folder or the temporary file,
// cannot rename) are not retried.
//
// Destinations are claimed process-wide while a file is in flight: a file whose destination another
// downloader is still fetching fails at once (no tries spent) with an error naming the conflict.
class VerifiedDownloader : public std::enable_shared_from_this<VerifiedDownloader> {
  public:
    using ProgressCallback = std::function<void(int files_done, int total_files, std::int64_t bytes_done,
                                                std::int64_t total_bytes)>;
    using ErrorCallback = std::function<void(const std::string& file_name, const std::string& error)>;
    using FinishedCallback = std::function<void(bool succeeded)>;

    // Throws ArgumentError for an item without name, url, destination, size or a well-formed SHA-256,
    // for two items with the same destination, for a destination that is another item's temporary file,
    // and for max_concurrent < 1 or max_retries < 0.
    static std::shared_ptr<VerifiedDownloader> Create(std::shared_ptr<HttpClient> client,
                                                      std::vector<DownloadItem> items,
                                                      DownloaderOptions options = {});
    ~VerifiedDownloader();  // cancels what is in flight, without callbacks
    VerifiedDownloader(const VerifiedDownloader&) = delete;
    VerifiedDownloader& operator=(const VerifiedDownloader&) = delete;

    // Progress: after every change (bytes arrived, file done, a try failed and its bytes were taken
    // back). bytes_done counts finished files and the bytes of tries in flight.
    void SetProgressCallback(ProgressCallback callback) { m_on_progress = std::move(callback); }
    // Error: once per file that failed for good.
    void SetErrorCallback(ErrorCallback callback) { m_on_error = std::move(callback); }
    // Finished: exactly once per Start(): true when every file is in place, false on failure or Cancel().
    void SetFinishedCallback(FinishedCallback callback) { m_on_finished = std::move(callback); }

    // Begins; only from Idle (otherwise InvalidOperationError). With no items it finishes at once,
    // inside Start().
    void Start();
    // Stops every transfer, removes the temporary files and finishes with false. No error callback
    // follows. Does nothing unless Running.
    void Cancel();

    DownloaderStatus Status() const { return m_status; }
    bool IsDone() const;
    int TotalCount() const { return static_cast<int>(m_files.size()); }
    std::int64_t TotalBytes() const { return m_total_bytes; }
    int CurrentCount() const { return m_files_done; }
    std::int64_t CurrentBytes() const;
    // The first file error ("<name>: <error>"), empty when none.
    const std::string& Error() const { return m_error; }
    const DownloaderOptions& Options() const { return m_options; }

  private:
    struct File;
    class BackgroundWriter;
    // Files at least this large are written and hashed on helper threads, at most this many.
    static constexpr std::int64_t kBackgroundBytes = 512 * 1024;
    static constexpr int kBackgroundWriters = 4;
    VerifiedDownloader(std::shared_ptr<HttpClient> client, std::vector<DownloadItem> items,
                       DownloaderOptions options);

    void Pump();
    void StartTry(File& file);
    void OnTryDone(std::size_t index, HttpResponse& response);
    void FailTry(File& file, const std::string& error, bool retry);
    void EndTry(File& file);
    void Finish(DownloaderStatus status);
    void ReportProgress();

    std::shared_ptr<HttpClient> m_client;
    DownloaderOptions m_options;
    std::vector<std::unique_ptr<BackgroundWriter>> m_writers;  // before m_files: outlive every File
    std::size_t m_next_writer = 0;
    std::vector<std::unique_ptr<File>> m_files;
    std::vector<std::size_t> m_pending;  // indexes waiting for a try, front first
    std::size_t m_pending_head = 0;
    int m_in_flight = 0;
    int m_files_done = 0;
    std::int64_t m_total_bytes = 0;
    std::int64_t m_done_bytes = 0;    // of finished files
    std::int64_t m_flight_bytes = 0;  // received by the tries in flight
    bool m_stop_starting = false;
    bool m_pumping = false;
    DownloaderStatus m_status = DownloaderStatus::Idle;
    std::string m_error;
    ProgressCallback m_on_progress;
    ErrorCallback m_on_error;
    FinishedCallback m_on_finished;
};

}  // namespace kavo::platform::net
