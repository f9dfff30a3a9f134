// HTTP GET client on libcurl's multi interface, driven from the main thread: Poll() / Update(budget) do
// non-blocking work and deliver callbacks on the caller's stack; nothing here starts a thread.
//
// Units: time-outs and budgets are seconds of real time (double; low_speed_seconds whole seconds, as libcurl
// takes it), except Wait's timeout_ms, which is libcurl's milliseconds and says so in its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavo::platform::net {

using RequestId = std::uint64_t;  // never 0

enum class HttpErrorKind {
    None,        // a 2xx response, body complete
    HttpStatus,  // the server answered with a status outside 2xx (see HttpResponse::status_code)
    Timeout,     // total or low-speed time-out
    Transport,   // connection refused, reset, closed early, empty reply, ...
    TooLarge,    // the body grew past HttpRequest::max_bytes
    Output,      // the body could not be stored (file error, or the data sink refused it)
    Rejected,    // the URL was refused before any traffic (scheme other than http/https, bad characters)
};

std::string_view ToText(HttpErrorKind kind);

struct HttpResponse {
    RequestId id = 0;
    HttpErrorKind error_kind = HttpErrorKind::None;
    long status_code = 0;    // HTTP status, 0 when no response line arrived
    int curl_code = 0;       // CURLcode of the transfer (0 = CURLE_OK)
    std::string error;       // readable error text, empty on success
    std::int64_t bytes = 0;  // body bytes received (and stored)
    std::string body;        // the body, for requests to memory

    bool Ok() const { return error_kind == HttpErrorKind::None; }
};

struct HttpRequest {
    std::string url;  // http:// or https:// only

    // Where the body goes: memory (default), a file (`to_file`, created or truncated when the transfer
    // starts; the client never deletes it), or a sink. The sink runs inside the transfer and must not
    // call back into the client; returning false aborts the transfer with HttpErrorKind::Output.
    // Bodies of non-2xx responses are never stored.
    std::filesystem::path to_file;
    std::function<bool(std::span<const std::byte>)> sink;

    double timeout_seconds = 0;           // whole transfer, 0 = none
    double connect_timeout_seconds = 0;   // 0 = libcurl's default
    long low_speed_bytes_per_second = 0;  // with low_speed_seconds: fail when slower than this...
    long low_speed_seconds = 0;           // ...for this many whole seconds
    std::int64_t max_bytes = 0;           // refuse bodies larger than this, 0 = no limit
    bool follow_redirects = false;        // off by default; when on, at most 5, http/https only

    // Called from Poll() when the received byte count changed; total is -1 while unknown.
    std::function<void(std::int64_t received, std::int64_t total)> on_progress;
    // Called from Poll() exactly once, unless the request was cancelled.
    std::function<void(HttpResponse&)> on_complete;
};

struct HttpClientOptions {
    int max_concurrent = 10;  // transfers running at once; the rest wait in order
    std::string user_agent = "kavo";
    std::size_t receive_buffer_bytes = 64 * 1024;
};

class HttpClient {
  public:
    explicit HttpClient(HttpClientOptions options = {});
    ~HttpClient();  // drops every request without calling its callbacks
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues a request; it starts at the next Poll() when a slot is free. A refused URL completes with
    // HttpErrorKind::Rejected at the next Poll(), never inside Send().
    RequestId Send(HttpRequest request);

    // Stops a queued or running request at once (its file is closed); none of its callbacks runs
    // afterwards. False when the id is unknown or already completed.
    bool Cancel(RequestId id);

    // One non-blocking pass: starts queued requests, moves running transfers on, and delivers
    // progress and completion callbacks. A Poll() from inside a callback does nothing.
    void Poll();
    // Polls repeatedly while sockets have data ready and the budget (seconds) lasts; at least once.
    void Update(double budget_seconds);
    // Blocks up to timeout_ms until a socket is ready or a libcurl timer is due (tools, tests and
    // benchmarks; never call it from a frame).
    void Wait(int timeout_ms);

    int QueuedCount() const { return static_cast<int>(m_queue.size()); }
    int RunningCount() const { return static_cast<int>(m_running.size()); }
    bool Idle() const { return m_queue.empty() && m_running.empty() && m_rejected.empty(); }
    const HttpClientOptions& Options() const { return m_options; }

    struct Transfer;

  private:
    void StartQueued();
    bool StartTransfer(std::unique_ptr<Transfer>& transfer);
    void ReleaseEasy(void* easy);

    HttpClientOptions m_options;
    void* m_multi = nullptr;  // CURLM*
    RequestId m_next_id = 1;
    bool m_polling = false;
    std::deque<std::unique_ptr<Transfer>> m_queue;  // in order of Send
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> m_running;
    std::vector<std::unique_ptr<Transfer>> m_rejected;   // refused or failed to start; told next Poll()
    std::vector<std::unique_ptr<Transfer>> m_completed;  // being told in this Poll()
    std::vector<void*> m_free_easy;                      // CURL* handles kept for reuse
};

}  // namespace kavo::platform::net
