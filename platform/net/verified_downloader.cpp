/*
 * Downloads a list of files through the HTTP client into temporary files, checks size and digests,
 * and renames the good ones into place. Start() fills a queue of file indexes and Pump() starts
 * tries while slots are free; the client then feeds File::Accept() with body bytes and reports the
 * end to OnTryDone(), which publishes the file or calls FailTry(), then pumps again. Bodies of
 * large files are written and hashed by a BackgroundWriter, which must be drained before the main
 * thread touches the file's output or digests. The first failure that is not retried stops new
 * starts, and Finish() runs once the tries in flight have ended.
 */
#include "platform/net/verified_downloader.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/errors.h"

namespace kavo::platform::net {

namespace {

using Digest = std::array<unsigned char, 32>;

// Destinations being written by some downloader of this process.
class DestinationClaims {
  public:
    // One registry serves the whole process, so two separate downloaders cannot claim the same
    // destination at once.
    static DestinationClaims& Instance() {
        static DestinationClaims claims;
        return claims;
    }
    // Does not wait: false means the key is already held, and the caller must then not release it.
    bool TryClaim(const std::string& key) {
        std::lock_guard lock(m_mutex);
        return m_keys.insert(key).second;
    }
    void Release(const std::string& key) {
        std::lock_guard lock(m_mutex);
        m_keys.erase(key);
    }

  private:
    std::mutex m_mutex;
    std::set<std::string> m_keys;
};

// Makes different spellings of one path compare equal, so "a/../b.bin" and "b.bin" give the same
// key. The work is purely lexical, so symbolic links are not resolved; if no absolute path can be
// formed, the path as given is normalised instead.
std::string ClaimKey(const std::filesystem::path& destination) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(destination, ec);
    return (ec ? destination : absolute).lexically_normal().string();
}

// Accepts exactly 64 hex digits in either case, two per byte: "9f" gives 9 << 4 | 15 = 159. On
// failure `out` may be partly filled.
bool ParseSha256(const std::string& hex, Digest& out) {
    if (hex.size() != 64) return false;
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = nibble(hex[2 * i]);
        const int lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return true;
}

}  // namespace

// Writes and hashes the bodies of large files on a helper thread, so that the main thread only copies
// bytes out of libcurl while the digest work runs beside it. A downloader keeps a few of these; each
// file's try uses one, so its chunks stay in order. Every callback still runs on the main thread,
// which waits only when a writer's backlog is full and for a file's last chunks when its try ends.
class VerifiedDownloader::BackgroundWriter {
  public:
    // The producer waits above the high mark until the backlog drains to the low one, so the two
    // threads do not wake each other for every chunk.
    static constexpr std::size_t kHighBacklogBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kLowBacklogBytes = 1 * 1024 * 1024;

    BackgroundWriter() : m_thread([this] { Run(); }) {}
    // Run() looks at m_stop only when no jobs are left, so queued chunks are still written before
    // the join returns. Setting the flag under the mutex keeps the writer from missing it between
    // testing its condition and going to sleep.
    ~BackgroundWriter() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_one();
        m_thread.join();
    }

    // Hands a copy of the bytes over; waits while the backlog is full.
    void Submit(File& file, std::span<const std::byte> data);
    // Returns once every chunk handed over for `file` has been written and hashed.
    void Drain(File& file);

  private:
    // The file is not owned: it must stay alive until its chunks are done, which
    // File::CloseOutput() ensures by draining.
    struct Job {
        File* file;
        std::vector<std::byte> data;
    };

    void Run();

    std::mutex m_mutex;
    std::condition_variable m_work;  // the writer waits here for jobs
    std::condition_variable m_done;  // the main thread waits here for room or for a drained file
    std::deque<Job> m_jobs;
    // Emptied chunk buffers, kept so that later submits can reuse their capacity.
    std::vector<std::vector<std::byte>> m_free;
    // Bytes queued plus those of the chunk being written, since Run() subtracts a chunk only after
    // consuming it.
    std::size_t m_backlog = 0;
    // This flag and m_producer_waiting are changed under the mutex and let the other side skip a
    // notification nobody is waiting for.
    bool m_writer_idle = false;
    bool m_producer_waiting = false;
    // The file Drain() is waiting for. One pointer is enough because only the main thread drains.
    File* m_draining = nullptr;
    bool m_stop = false;
    std::thread m_thread;  // last: starts once the rest is ready
};

std::string_view ToText(DownloaderStatus status) {
    switch (status) {
        case DownloaderStatus::Idle:
            return "Idle";
        case DownloaderStatus::Running:
            return "Running";
        case DownloaderStatus::Succeeded:
            return "Succeeded";
        case DownloaderStatus::Failed:
            return "Failed";
        case DownloaderStatus::Cancelled:
            return "Cancelled";
    }
    return "Unknown";
}

// Picks the tighter of the fixed time-out and a limit that grows with the size; 0 means no
// deadline. With a time-out of 60 s, a base of 10 s and 100000 bytes/s, a file of 2000000 bytes
// gets min(60, 10 + 20) = 30 s. With no minimum rate it gets the full 60 s.
double TryDeadlineSeconds(const DownloaderOptions& options, std::int64_t size) {
    double deadline = options.timeout_seconds > 0 ? options.timeout_seconds : 0;
    if (options.min_average_bytes_per_second > 0) {
        const double bySize =
            std::max(0.0, options.deadline_base_seconds) +
            static_cast<double>(std::max<std::int64_t>(0, size)) / options.min_average_bytes_per_second;
        deadline = deadline > 0 ? std::min(deadline, bySize) : bySize;
    }
    return deadline;
}

// "data/a.pak" becomes "data/.a.pak.tmp". Staying in the destination's folder lets the final
// rename work within one directory instead of across file systems.
std::filesystem::path TempPathFor(const std::filesystem::path& destination) {
    return destination.parent_path() / ("." + destination.filename().string() + ".tmp");
}

// One item together with the state of its current try. StartTry() resets the per-try fields, while
// the claim, the try count and the digest context carry over to the next try.
struct VerifiedDownloader::File {
    DownloadItem item;
    std::size_t index = 0;  // in m_files
    Digest expected{};
    std::filesystem::path temp;
    std::string claim_key;
    bool claimed = false;
    int tries = 0;
    RequestId request = 0;  // 0 when no try is in flight
    std::FILE* out = nullptr;
    EVP_MD_CTX* sha = nullptr;
    uLong crc = 0;
    std::int64_t received = 0;  // bytes of the try in flight
    // Lets a failed try take back exactly what it added to m_flight_bytes.
    std::int64_t counted = 0;   // of those, the bytes already in the downloader's progress
    std::string write_error;
    // Set while a try hands its bytes to the background writer, which alone touches out, sha, crc
    // and write_error until Drain() returns.
    BackgroundWriter* background = nullptr;
    int queued_chunks = 0;  // guarded by the writer's mutex
    std::atomic<bool> write_failed{false};
    bool oversize = false;  // the try sent more bytes than expected

    ~File() {
        CloseOutput();
        if (sha != nullptr) EVP_MD_CTX_free(sha);
    }

    // The drain has to come first, or the writer could still be using `out` during fclose. The
    // result matters because buffered bytes may fail to reach the disk only at this point. A
    // repeated call returns true, so only the first call for a try reports such a failure.
    bool CloseOutput() {
        if (background != nullptr) {
            background->Drain(*this);
            background = nullptr;
        }
        if (out == nullptr) return true;
        const bool ok = std::fclose(out) == 0;
        out = nullptr;
        return ok;
    }

    // The try's sink, on the main thread inside libcurl.
    bool Accept(std::span<const std::byte> data) {
        // Counted before the limit is tested, so the chunk that crosses it is not stored at all:
        // with 1000 bytes expected and 900 received, a chunk of 200 makes 1100 and aborts the
        // transfer.
        received += static_cast<std::int64_t>(data.size());
        if (received > item.size) {  // stop at once: never store more than the manifest promised
            oversize = true;
            return false;
        }
        if (background == nullptr) return Consume(data);
        // Only a hint to abort early, so relaxed order is enough; the message in write_error is
        // read after a drain.
        if (write_failed.load(std::memory_order_relaxed)) return false;
        background->Submit(*this, data);
        // True means queued, not written. A later write failure shows at the next chunk or, after
        // the last one, in OnTryDone().
        return true;
    }

    void RemoveTemp() {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
    }

    // Runs on the main thread for small files and on the writer thread for large ones. After the
    // first failed write the remaining chunks are dropped, so the digests never cover bytes beyond
    // a gap.
    bool Consume(std::span<const std::byte> data) {
        if (!write_error.empty()) return false;
        if (std::fwrite(data.data(), 1, data.size(), out) != data.size()) {
            write_error = "cannot write " + temp.string();
            write_failed = true;
            return false;
        }
        EVP_DigestUpdate(sha, data.data(), data.size());
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
        return true;
    }

    // Empty when the finished try holds exactly the expected bytes.
    std::string Verify() {
        // The output must be closed, and so drained, before this runs. The digest can be finalised
        // only once per try; StartTry() initialises it again.
        if (received != item.size) {
            return "size mismatch: expected " + std::to_string(item.size) + " bytes, received " +
                   std::to_string(received);
        }
        Digest actual{};
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(sha, actual.data(), &length) != 1 || length != actual.size() ||
            actual != expected) {
            return "SHA-256 mismatch";
        }
        // The CRC is optional and is compared only when the item carries one.
        if (item.crc32 && static_cast<std::uint32_t>(crc) != *item.crc32) return "CRC-32 mismatch";
        return {};
    }
};

void VerifiedDownloader::BackgroundWriter::Submit(File& file, std::span<const std::byte> data) {
    std::vector<std::byte> buffer;
    {
        std::unique_lock lock(m_mutex);
        // The test comes before the new chunk is added, so the backlog can pass the high mark by
        // up to one chunk. Once stalled, the producer resumes at 1 MiB rather than just under 4
        // MiB.
        if (m_backlog >= kHighBacklogBytes) {
            m_producer_waiting = true;
            m_done.wait(lock, [&] { return m_backlog <= kLowBacklogBytes; });
            m_producer_waiting = false;
        }
        if (!m_free.empty()) {
            buffer = std::move(m_free.back());
            m_free.pop_back();
        }
    }
    // The copy is needed because libcurl's buffer is valid only during its callback.
    buffer.assign(data.begin(), data.end());  // outside the lock: the writer keeps going meanwhile
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_backlog += buffer.size();
        ++file.queued_chunks;
        m_jobs.push_back({&file, std::move(buffer)});
        // Read under the same lock as the push: a writer that is not idle will see the new job
        // before it sleeps, so it needs no wake-up.
        wake = m_writer_idle;
    }
    if (wake) m_work.notify_one();
}

void VerifiedDownloader::BackgroundWriter::Drain(File& file) {
    std::unique_lock lock(m_mutex);
    // Run() lowers this count under the mutex after consuming the chunk, so seeing 0 here also
    // makes the writer's changes to the file's output and digests visible to the main thread.
    if (file.queued_chunks == 0) return;
    m_draining = &file;
    m_done.wait(lock, [&] { return file.queued_chunks == 0; });
    m_draining = nullptr;
}

void VerifiedDownloader::BackgroundWriter::Run() {
    std::unique_lock lock(m_mutex);
    while (true) {
        if (m_jobs.empty()) {
            if (m_stop) return;
            m_writer_idle = true;
            m_work.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            m_writer_idle = false;
            // Goes back to the empty test, so jobs that arrived together with the stop flag are
            // still handled.
            continue;
        }
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Disk and digest work happens without the lock, so the main thread can keep submitting
        // meanwhile.
        lock.unlock();
        // The result can be ignored: a failure stays recorded in the file, and its later chunks
        // return at once.
        job.file->Consume(job.data);
        lock.lock();
        m_backlog -= job.data.size();
        // The decrement must stay on the left of the && so that it happens for every job, not only
        // while a drain is waiting.
        const bool drained = --job.file->queued_chunks == 0 && m_draining == job.file;
        // Capping the pool at 16 buffers bounds the memory kept after a burst.
        if (m_free.size() < 16) m_free.push_back(std::move(job.data));
        if (drained || (m_producer_waiting && m_backlog <= kLowBacklogBytes)) m_done.notify_one();
    }
}

std::shared_ptr<VerifiedDownloader> VerifiedDownloader::Create(std::shared_ptr<HttpClient> client,
                                                               std::vector<DownloadItem> items,
                                                               DownloaderOptions options) {
    // Start() and Cancel() call shared_from_this(), so an instance has to be owned by a
    // shared_ptr.
    return std::shared_ptr<VerifiedDownloader>(
        new VerifiedDownloader(std::move(client), std::move(items), std::move(options)));
}

VerifiedDownloader::VerifiedDownloader(std::shared_ptr<HttpClient> client, std::vector<DownloadItem> items,
                                       DownloaderOptions options)
    : m_client(std::move(client)), m_options(options) {
    if (!m_client) throw ArgumentError("VerifiedDownloader: no HTTP client");
    if (m_options.max_concurrent < 1)
        throw ArgumentError("VerifiedDownloader: max_concurrent must be at least 1");
    if (m_options.max_retries < 0)
        throw ArgumentError("VerifiedDownloader: max_retries must not be negative");
    // Written as a negated >= so that NaN is rejected too.
    if (!(m_options.min_average_bytes_per_second >= 0) || !(m_options.deadline_base_seconds >= 0))
        throw ArgumentError(
            "VerifiedDownloader: the minimum rate and the deadline base must not be negative");
    std::set<std::string> keys;
    std::set<std::string> temps;
    for (DownloadItem& item : items) {
        auto file = std::make_unique<File>();
        const std::string label = "VerifiedDownloader: item \"" + item.name + "\"";
        if (item.name.empty()) throw ArgumentError("VerifiedDownloader: item without a name");
        if (item.url.empty()) throw ArgumentError(label + " has no URL");
        if (item.destination.empty() || !item.destination.has_filename()) {
            throw ArgumentError(label + " has no destination file");
        }
        if (item.size < 0) throw ArgumentError(label + " has no expected size");
        if (!ParseSha256(item.sha256, file->expected)) throw ArgumentError(label + " has no valid SHA-256");
        file->claim_key = ClaimKey(item.destination);
        if (!keys.insert(file->claim_key).second) throw ArgumentError(label + " repeats a destination");
        file->temp = TempPathFor(item.destination);
        temps.insert(ClaimKey(file->temp));
        file->index = m_files.size();
        m_total_bytes += item.size;
        // The item is moved only after the label, the key and the temporary path have been taken
        // from it.
        file->item = std::move(item);
        m_files.push_back(std::move(file));
    }
    // A second pass is needed because the clash may be with an item later in the list: "a" writes
    // to ".a.tmp", which another item could name as its destination.
    for (const auto& file : m_files) {
        if (temps.count(file->claim_key))
            throw ArgumentError("VerifiedDownloader: item \"" + file->item.name +
                                "\" would be written over by another item's temporary file");
    }
}

VerifiedDownloader::~VerifiedDownloader() {
    for (auto& file : m_files) {
        if (file->request != 0) {
            // Cancelling first guarantees that the sink, which holds a plain pointer to this File,
            // is not called once the output is closed. No callback of the downloader runs from
            // here.
            m_client->Cancel(file->request);
            file->CloseOutput();
            file->RemoveTemp();
        }
        if (file->claimed) DestinationClaims::Instance().Release(file->claim_key);
    }
}

bool VerifiedDownloader::IsDone() const {
    return m_status == DownloaderStatus::Succeeded || m_status == DownloaderStatus::Failed ||
           m_status == DownloaderStatus::Cancelled;
}

std::int64_t VerifiedDownloader::CurrentBytes() const {
    // Can go down, because a failed try gives its counted bytes back.
    return m_done_bytes + m_flight_bytes;
}

void VerifiedDownloader::Start() {
    if (m_status != DownloaderStatus::Idle)
        throw InvalidOperationError("VerifiedDownloader: already started");
    m_status = DownloaderStatus::Running;
    // The queue is read through m_pending_head and never shrinks; retries are appended behind the
    // files not yet started.
    m_pending.reserve(m_files.size());
    for (std::size_t i = 0; i < m_files.size(); ++i)
        m_pending.push_back(i);
    auto self = shared_from_this();  // a callback may drop the caller's reference
    // With no items, or when the first file fails at once, the finished callback runs inside this
    // call.
    Pump();
}

void VerifiedDownloader::Cancel() {
    if (m_status != DownloaderStatus::Running) return;
    // The finished callback may drop the last outside reference while this method is still
    // running.
    auto self = shared_from_this();
    for (auto& file : m_files) {
        if (file->request != 0) {
            m_client->Cancel(file->request);
            file->request = 0;
            file->CloseOutput();
            file->RemoveTemp();
        }
        if (file->claimed) {
            DestinationClaims::Instance().Release(file->claim_key);
            file->claimed = false;
        }
    }
    m_in_flight = 0;
    m_flight_bytes = 0;
    Finish(DownloaderStatus::Cancelled);
}

void VerifiedDownloader::Pump() {
    if (m_pumping) return;  // a callback of this loop asked again; the loop goes on anyway
    m_pumping = true;
    // The status is tested on each round because an error callback fired by a failed start may
    // have cancelled the downloader.
    while (m_status == DownloaderStatus::Running && !m_stop_starting &&
           m_in_flight < m_options.max_concurrent && m_pending_head < m_pending.size()) {
        File& file = *m_files[m_pending[m_pending_head++]];
        // The claim is taken at the first try and kept through retries, so no other downloader can
        // take the destination between tries.
        if (!file.claimed) {
            if (!DestinationClaims::Instance().TryClaim(file.claim_key)) {
                FailTry(file, "another download is writing " + file.item.destination.string(), false);
                continue;
            }
            file.claimed = true;
        }
        StartTry(file);
    }
    m_pumping = false;
    // After a final failure the tries still in flight are allowed to end, and their files can
    // still be published, before the downloader finishes as Failed.
    if (m_status == DownloaderStatus::Running && m_in_flight == 0 &&
        (m_stop_starting || m_pending_head == m_pending.size())) {
        Finish(m_error.empty() ? DownloaderStatus::Succeeded : DownloaderStatus::Failed);
    }
}

void VerifiedDownloader::StartTry(File& file) {
    const std::size_t slot = file.index;
    // Counted before anything can fail, since both the retry limit and the choice of URL depend on
    // it.
    ++file.tries;
    std::error_code ec;
    const auto folder = file.item.destination.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    file.out = ec ? nullptr : std::fopen(file.temp.c_str(), "wb");
    if (file.out == nullptr) {
        FailTry(file, "cannot create " + file.temp.string(), false);
        return;
    }
    if (file.sha == nullptr) file.sha = EVP_MD_CTX_new();
    if (file.sha == nullptr || EVP_DigestInit_ex(file.sha, EVP_sha256(), nullptr) != 1) {
        file.CloseOutput();
        file.RemoveTemp();
        FailTry(file, "SHA-256 unavailable", false);
        return;
    }
    file.crc = crc32_z(0, nullptr, 0);
    file.received = 0;
    file.counted = 0;
    file.write_error.clear();
    file.write_failed = false;
    file.oversize = false;
    if (file.item.size >= kBackgroundBytes) {
        // Writers are made as large files need them, up to kBackgroundWriters, then shared in turn.
        if (static_cast<int>(m_writers.size()) < kBackgroundWriters) {
            m_writers.push_back(std::make_unique<BackgroundWriter>());
        }
        // Takes turns: while writers are still being added, each new large try gets the newest
        // one, and afterwards they are shared, so one writer may serve several files.
        file.background = m_writers[m_next_writer++ % m_writers.size()].get();
    }

    // Even tries use the fallback: try 1 goes to the main URL, 2 to the fallback, 3 to the main
    // one again.
    const bool fallback = !file.item.fallback_url.empty() && file.tries % 2 == 0;
    HttpRequest request;
    request.url = fallback ? file.item.fallback_url : file.item.url;
    request.sink = [f = &file](std::span<const std::byte> data) { return f->Accept(data); };
    request.timeout_seconds = TryDeadlineSeconds(m_options, file.item.size);
    request.connect_timeout_seconds = m_options.connect_timeout_seconds;
    request.low_speed_bytes_per_second = m_options.low_speed_bytes_per_second;
    request.low_speed_seconds = m_options.low_speed_seconds;
    // The client holds these callbacks, so a weak pointer keeps a pending request from prolonging
    // the downloader's life.
    std::weak_ptr<VerifiedDownloader> weak = weak_from_this();
    request.on_progress = [weak, slot](std::int64_t, std::int64_t) {
        auto self = weak.lock();
        if (!self) return;
        File& f = *self->m_files[slot];
        // Adds only what is new since the last report: 5000 received with 3000 already counted
        // adds 2000.
        self->m_flight_bytes += f.received - f.counted;
        f.counted = f.received;
        self->ReportProgress();
    };
    request.on_complete = [weak, slot](HttpResponse& response) {
        if (auto self = weak.lock()) self->OnTryDone(slot, response);
    };
    ++m_in_flight;
    // Send() never completes a request from inside the call, so the id is stored before
    // OnTryDone() compares it.
    file.request = m_client->Send(std::move(request));
}

void VerifiedDownloader::OnTryDone(std::size_t index, HttpResponse& response) {
    File& file = *m_files[index];
    if (file.request != response.id) return;  // a try this downloader no longer waits for
    file.request = 0;
    --m_in_flight;
    // Closing drains the writer, which must happen before write_error is read or Verify() runs.
    const bool closed = file.CloseOutput();

    // Tested first because refusing the excess bytes also makes the client report an Output error,
    // which would otherwise be taken for a local fault and not retried.
    if (file.oversize) {
        FailTry(file, "size mismatch: more than the expected " + std::to_string(file.item.size) + " bytes",
                true);
    } else if (!response.Ok()) {
        const bool local = response.error_kind == HttpErrorKind::Output;
        // Local storage errors are final, since another try would meet the same disk; other
        // transfer errors may be retried.
        FailTry(file, local && !file.write_error.empty() ? file.write_error : response.error, !local);
    } else if (!closed || !file.write_error.empty()) {
        // The response was fine, but a chunk still queued at its end or the final flush could not
        // be written.
        FailTry(file, file.write_error.empty() ? "cannot write " + file.temp.string() : file.write_error,
                false);
    } else if (std::string mismatch = file.Verify(); !mismatch.empty()) {
        FailTry(file, mismatch, true);
    } else {
        std::error_code ec;
        // Reached only after verification, so an existing destination is replaced only by a
        // complete file with the expected digest.
        std::filesystem::rename(file.temp, file.item.destination, ec);
        if (ec) {
            file.RemoveTemp();
            FailTry(file, "cannot move the download into place: " + ec.message(), false);
        } else {
            DestinationClaims::Instance().Release(file.claim_key);
            file.claimed = false;
            // Moves the file from flight to done before reporting: with 800 of 1000 bytes counted,
            // flight drops by 800 and done grows by 1000.
            m_flight_bytes -= file.counted;
            file.counted = 0;
            m_done_bytes += file.item.size;
            ++m_files_done;
            ReportProgress();
        }
    }
    Pump();
}

void VerifiedDownloader::FailTry(File& file, const std::string& error, bool retry) {
    file.CloseOutput();
    file.RemoveTemp();
    const bool had_bytes = file.counted != 0;
    m_flight_bytes -= file.counted;
    file.counted = 0;
    // The first try is included in the count, so max_retries = 2 allows three tries. Once another
    // file has failed for good, no retry is queued.
    if (retry && file.tries <= m_options.max_retries && !m_stop_starting) {
        m_pending.push_back(file.index);
        if (had_bytes) ReportProgress();
        return;
    }
    if (file.claimed) {
        DestinationClaims::Instance().Release(file.claim_key);
        file.claimed = false;
    }
    m_stop_starting = true;
    const std::string reported = error.empty() ? "download failed" : error;
    // Only the first final error is kept; its presence also makes Pump() finish as Failed.
    if (m_error.empty()) m_error = file.item.name + ": " + reported;
    if (had_bytes) ReportProgress();
    // The progress callback just above may have cancelled the downloader, so the status is tested
    // again.
    if (m_status == DownloaderStatus::Running && m_on_error) {
        // Called through a copy because the callback may cancel, and Finish() then clears
        // m_on_error while it is still executing.
        auto callback = m_on_error;
        callback(file.item.name, reported);
    }
}

void VerifiedDownloader::ReportProgress() {
    if (m_status != DownloaderStatus::Running || !m_on_progress) return;
    auto callback = m_on_progress;
    callback(m_files_done, TotalCount(), CurrentBytes(), m_total_bytes);
}

void VerifiedDownloader::Finish(DownloaderStatus status) {
    // Set before the callback runs, so IsDone() is already true inside it.
    m_status = status;
    FinishedCallback finished = std::move(m_on_finished);
    // Callbacks often hold their owner; drop them so nothing keeps a cycle alive.
    m_on_finished = nullptr;
    m_on_progress = nullptr;
    m_on_error = nullptr;
    if (finished) finished(status == DownloaderStatus::Succeeded);
}

}  // namespace kavo::platform::net
