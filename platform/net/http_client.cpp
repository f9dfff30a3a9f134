/*
 * Runs HTTP GET requests side by side on a libcurl multi handle, which moves only while the caller
 * is in Poll or Update. Send puts a request in m_queue, or in m_rejected if its URL is refused;
 * StartQueued moves queued ones to m_running while slots are free. Poll collects finished ones in
 * m_completed and only then runs the progress and completion callbacks, which may therefore call
 * Send and Cancel. The client's members are not locked, so calls to one client must not overlap
 * between threads.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/core/errors.h"
#include "platform/net/url.h"

namespace kavo::platform::net {

namespace {

// libcurl's global state is set up once per process and kept until exit.
void EnsureCurlGlobal() {
    // The result is kept, so after a failed set-up each later client throws too instead of trying
    // again.
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        throw Error(std::string("curl_global_init failed: ") + curl_easy_strerror(result));
}

// Refuses bytes 0x00 to 0x20 and 0x7F. Bytes from 0x80 up pass, which needs the cast: where char
// is signed, 0xC3 would be negative and fall under 0x20.
bool HasOnlyUrlCharacters(std::string_view url) {
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

// libcurl takes 0 as "not set", so a small positive time must not round down to it: 0.0004 s is
// cut to 0 and raised to 1, while 2.5 s gives 2500. Zero and negative times give 0.
long ToMilliseconds(double seconds) {
    return seconds > 0 ? std::max(1L, static_cast<long>(seconds * 1000.0)) : 0;
}

}  // namespace

std::string_view ToText(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::None:
            return "None";
        case HttpErrorKind::HttpStatus:
            return "HttpStatus";
        case HttpErrorKind::Timeout:
            return "Timeout";
        case HttpErrorKind::Transport:
            return "Transport";
        case HttpErrorKind::TooLarge:
            return "TooLarge";
        case HttpErrorKind::Output:
            return "Output";
        case HttpErrorKind::Rejected:
            return "Rejected";
    }
    return "Unknown";
}

// One request from Send to its completion callback. It lives on the heap, so its address, which
// libcurl holds while it runs, survives moves between the lists. The destructor closes the file
// but not the easy handle; the client must detach and release that first.
struct HttpClient::Transfer {
    RequestId id = 0;
    HttpRequest request;
    CURL* easy = nullptr;
    std::FILE* file = nullptr;
    HttpResponse response;
    std::int64_t reported = 0;  // received count at the last progress callback
    bool checked_status = false;
    bool refused_status = false;  // non-2xx: the body is not stored
    bool too_large = false;
    bool output_failed = false;
    std::string output_error;
    char error_buffer[CURL_ERROR_SIZE] = {};

    ~Transfer() { CloseFile(); }

    // fclose writes out what is still buffered, so a full disk may show only here. With no file
    // open it reports success.
    bool CloseFile() {
        if (file == nullptr) return true;
        const bool ok = std::fclose(file) == 0;
        file = nullptr;
        return ok;
    }

    // Receives the body piece by piece. Returning 0 makes libcurl abort with a plain write error,
    // so a flag is set first to tell Poll the real cause. The status is judged once, at the first
    // piece, when the headers are known.
    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        if (!self->checked_status) {
            self->checked_status = true;
            long code = 0;
            curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &code);
            self->refused_status = code < 200 || code > 299;
        }
        if (self->refused_status) return 0;  // stop: an error page is of no use to anyone
        const auto& req = self->request;
        // Checked before storing, so no byte past the limit reaches the sink, file or body. With
        // max_bytes 100 and 90 received, a piece of 10 passes and one of 11 is refused; 0 sets no
        // limit.
        if (req.max_bytes > 0 && self->response.bytes + static_cast<std::int64_t>(n) > req.max_bytes) {
            self->too_large = true;
            return 0;
        }
        if (req.sink) {
            if (!req.sink(std::span<const std::byte>(reinterpret_cast<const std::byte*>(data), n))) {
                self->output_failed = true;
                self->output_error = "the receiver refused the data";
                return 0;
            }
        } else if (self->file != nullptr) {
            if (std::fwrite(data, 1, n, self->file) != n) {
                self->output_failed = true;
                self->output_error = "cannot write " + req.to_file.string();
                return 0;
            }
        } else {
            self->response.body.append(data, n);
        }
        self->response.bytes += static_cast<std::int64_t>(n);
        return n;
    }
};

HttpClient::HttpClient(HttpClientOptions options) : m_options(std::move(options)) {
    if (m_options.max_concurrent < 1) throw ArgumentError("HttpClient: max_concurrent must be at least 1");
    EnsureCurlGlobal();
    m_multi = curl_multi_init();
    if (m_multi == nullptr) throw Error("curl_multi_init failed");
}

// Easy handles must leave the multi handle before either is cleaned up. Unfinished requests are
// dropped without a callback.
HttpClient::~HttpClient() {
    auto* multi = static_cast<CURLM*>(m_multi);
    for (auto& [id, transfer] : m_running) {
        curl_multi_remove_handle(multi, transfer->easy);
        curl_easy_cleanup(transfer->easy);
    }
    m_running.clear();
    for (void* easy : m_free_easy)
        curl_easy_cleanup(static_cast<CURL*>(easy));
    curl_multi_cleanup(multi);
}

// Starts nothing itself. A refused URL still gets an id, and its error arrives through on_complete
// in a later Poll, so no callback runs inside Send.
RequestId HttpClient::Send(HttpRequest request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = m_next_id++;
    transfer->response.id = transfer->id;
    transfer->request = std::move(request);
    const RequestId id = transfer->id;
    const std::string& url = transfer->request.url;
    if (!HasHttpScheme(url) || !HasOnlyUrlCharacters(url)) {
        transfer->response.error_kind = HttpErrorKind::Rejected;
        transfer->response.curl_code = CURLE_UNSUPPORTED_PROTOCOL;
        transfer->response.error = "refused URL (only http and https, no blanks or control characters)";
        m_rejected.push_back(std::move(transfer));
    } else {
        m_queue.push_back(std::move(transfer));
    }
    return id;
}

// Looks through each list a transfer can be in. False means the id is unknown, already told, or
// the one whose on_complete is running.
bool HttpClient::Cancel(RequestId id) {
    if (auto it = m_running.find(id); it != m_running.end()) {
        curl_multi_remove_handle(static_cast<CURLM*>(m_multi), it->second->easy);
        ReleaseEasy(it->second->easy);
        m_running.erase(it);
        return true;
    }
    const auto erase_from = [id](auto& list) {
        auto it = std::find_if(list.begin(), list.end(), [id](const auto& t) { return t->id == id; });
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    };
    if (erase_from(m_queue) || erase_from(m_rejected)) return true;
    // Completed in this Poll() but not yet told: drop it, so a cancel is never followed by a callback.
    for (auto& transfer : m_completed) {
        if (transfer && transfer->id == id) {
            // Emptied, not erased: Poll walks this vector by index, and erasing would shift the
            // entries after it.
            transfer.reset();
            return true;
        }
    }
    return false;
}

// Keeps up to max_concurrent idle handles for reuse. The reset also clears the pointers into the
// old Transfer. The handle must not be on the multi handle at this point.
void HttpClient::ReleaseEasy(void* easy) {
    if (static_cast<int>(m_free_easy.size()) < m_options.max_concurrent) {
        curl_easy_reset(static_cast<CURL*>(easy));
        m_free_easy.push_back(easy);
    } else {
        curl_easy_cleanup(static_cast<CURL*>(easy));
    }
}

// On failure the cause is in the response, no easy handle is attached, and the caller still owns
// the transfer.
bool HttpClient::StartTransfer(std::unique_ptr<Transfer>& transfer) {
    const HttpRequest& req = transfer->request;
    // A sink takes precedence over to_file. Opening with "wb" empties an existing file before
    // anything of the response is known.
    if (!req.sink && !req.to_file.empty()) {
        transfer->file = std::fopen(req.to_file.c_str(), "wb");
        if (transfer->file == nullptr) {
            transfer->response.error_kind = HttpErrorKind::Output;
            transfer->response.error = "cannot create " + req.to_file.string();
            return false;
        }
    }
    CURL* easy = nullptr;
    if (!m_free_easy.empty()) {
        easy = static_cast<CURL*>(m_free_easy.back());
        m_free_easy.pop_back();
    } else {
        easy = curl_easy_init();
        if (easy == nullptr) {
            transfer->response.error_kind = HttpErrorKind::Transport;
            transfer->response.error = "curl_easy_init failed";
            return false;
        }
    }
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
    // Send checks only the first URL, so redirect targets need their own limit to http and https.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    // Peer and host verification stay on for HTTPS, always.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, req.follow_redirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, req.follow_redirects ? 5L : 0L);
    // Keeps libcurl from using signals for timeouts, which do not mix with threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, m_options.user_agent.c_str());
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(m_options.receive_buffer_bytes));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ToMilliseconds(req.timeout_seconds));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ToMilliseconds(req.connect_timeout_seconds));
    // Both values are needed. A transfer that stays too slow for that long ends as timed out, so
    // Poll reports Timeout.
    if (req.low_speed_bytes_per_second > 0 && req.low_speed_seconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, req.low_speed_bytes_per_second);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, req.low_speed_seconds);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error_buffer);
    // Leads from a finished handle back to its Transfer in Poll.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    if (curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy) != CURLM_OK) {
        ReleaseEasy(easy);
        transfer->easy = nullptr;
        transfer->response.error_kind = HttpErrorKind::Transport;
        transfer->response.error = "curl_multi_add_handle failed";
        return false;
    }
    return true;
}

void HttpClient::StartQueued() {
    // A failed start takes no slot. With 3 of 4 slots in use and two requests queued, the first
    // failing, both leave the queue and 4 run.
    while (!m_queue.empty() && static_cast<int>(m_running.size()) < m_options.max_concurrent) {
        auto transfer = std::move(m_queue.front());
        m_queue.pop_front();
        if (StartTransfer(transfer)) {
            const RequestId id = transfer->id;
            m_running.emplace(id, std::move(transfer));
        } else {
            m_rejected.push_back(std::move(transfer));  // completes with its error in this Poll()
        }
    }
}

// One step: start, transfer, collect, then call back. A nested call from a callback returns at
// once, and Reset clears the flag even if a callback throws.
void HttpClient::Poll() {
    if (m_polling) return;
    m_polling = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_polling};

    auto* multi = static_cast<CURLM*>(m_multi);
    StartQueued();
    int still_running = 0;
    curl_multi_perform(multi, &still_running);

    std::vector<std::unique_ptr<Transfer>>& done = m_completed;
    // Takes requests refused by Send and those that just failed to start. One refused during a
    // callback lands in the emptied m_rejected and waits for the next Poll.
    done = std::move(m_rejected);
    m_rejected.clear();
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        auto it = m_running.find(raw->id);
        if (it == m_running.end()) continue;
        auto transfer = std::move(it->second);
        m_running.erase(it);

        // Copied now, because the message is no longer valid once the handle is removed; the
        // status too must be read before the handle is reset.
        const CURLcode code = msg->data.result;
        HttpResponse& r = transfer->response;
        r.curl_code = code;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &r.status_code);
        curl_multi_remove_handle(multi, transfer->easy);
        ReleaseEasy(transfer->easy);
        transfer->easy = nullptr;
        // Closed before on_complete runs, so the receiver finds the whole file on disk.
        const bool closed = transfer->CloseFile();

        const auto text = [&] {
            return transfer->error_buffer[0] != '\0' ? std::string(transfer->error_buffer)
                                                     : std::string(curl_easy_strerror(code));
        };
        // The stops made in OnData come first, as libcurl shows them only as write errors. The
        // status decides if the transfer ended normally or OnData refused it: a 404 with a body is
        // cut off and gives "HTTP 404", but a 404 that times out before any body gives Timeout.
        if (transfer->output_failed) {
            r.error_kind = HttpErrorKind::Output;
            r.error = transfer->output_error;
        } else if (transfer->too_large) {
            r.error_kind = HttpErrorKind::TooLarge;
            r.error = "response larger than " + std::to_string(transfer->request.max_bytes) + " bytes";
        } else if (r.status_code != 0 && (r.status_code < 200 || r.status_code > 299) &&
                   (code == CURLE_OK || transfer->refused_status)) {
            r.error_kind = HttpErrorKind::HttpStatus;
            r.error = "HTTP " + std::to_string(r.status_code);
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            r.error_kind = HttpErrorKind::Timeout;
            r.error = text();
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) {
            r.error_kind = HttpErrorKind::Rejected;
            r.error = text();
        } else if (code != CURLE_OK) {
            r.error_kind = HttpErrorKind::Transport;
            r.error = text();
        } else if (!closed) {
            r.error_kind = HttpErrorKind::Output;
            r.error = "cannot write " + transfer->request.to_file.string();
        }
        if (!r.Ok()) r.body.clear();
        done.push_back(std::move(transfer));
    }

    // Progress of the transfers still running, gathered before any callback can change the set.
    struct Progress {
        RequestId id;
        std::int64_t received;
        std::int64_t total;
    };
    std::vector<Progress> progress;
    for (auto& [id, transfer] : m_running) {
        if (!transfer->request.on_progress || transfer->response.bytes == transfer->reported) continue;
        transfer->reported = transfer->response.bytes;
        // Stays -1 when the server gives no length.
        curl_off_t total = -1;
        curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        progress.push_back({id, transfer->response.bytes, static_cast<std::int64_t>(total)});
    }
    for (const Progress& p : progress) {
        auto it = m_running.find(p.id);  // an earlier callback may have cancelled it
        if (it == m_running.end()) continue;
        // A copy, because the callback may cancel this very transfer and so destroy the original.
        auto callback = it->second->request.on_progress;
        callback(p.received, p.total);
    }
    for (std::size_t i = 0; i < done.size(); ++i) {
        if (!done[i]) continue;  // cancelled by an earlier callback
        // Moved out so that the transfer outlives its callback; a Cancel of its own id then finds
        // an empty entry.
        std::unique_ptr<Transfer> transfer = std::move(done[i]);
        if (transfer->request.on_complete) transfer->request.on_complete(transfer->response);
    }
    done.clear();
    StartQueued();  // refill the freed slots; they move at the next Poll()
}

// Polls at least once, even with a budget of 0 or less, and stops early when nothing runs or no
// socket is ready. Time is checked between Polls, so a slow callback can overrun the budget.
void HttpClient::Update(double budget_seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(std::max(0.0, budget_seconds));
    do {
        Poll();
        if (m_running.empty()) break;
        int ready = 0;
        if (curl_multi_poll(static_cast<CURLM*>(m_multi), nullptr, 0, 0, &ready) != CURLM_OK || ready == 0)
            break;
    } while (Clock::now() < deadline);
}

// Sleeps until a transfer has activity or the time is up. It returns at once for refused or queued
// requests that only need a Poll, since no socket would wake it for them.
void HttpClient::Wait(int timeout_ms) {
    if (!m_rejected.empty() || (m_running.empty() && !m_queue.empty())) return;  // work is due now
    if (m_running.empty()) return;
    int ready = 0;
    curl_multi_poll(static_cast<CURLM*>(m_multi), nullptr, 0, std::max(0, timeout_ms), &ready);
}

}  // namespace kavo::platform::net
