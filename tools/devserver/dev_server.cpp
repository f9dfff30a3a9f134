/*
 * Serves the files under a root folder over HTTP on a loopback port and can spoil chosen
 * responses, so that clients can be tried against failures. Start() runs the library's loop on its
 * own thread, and its workers call State::Handle, which counts the request through Admit(),
 * receives at most one fault and then delays, replaces or alters the reply. Workers and the
 * controlling methods share the faults and statistics under one mutex. Stop() wakes stalled
 * workers before it ends the loop, and a server can't be started again afterwards.
 */
#include "tools/devserver/dev_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace kavo::devserver {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr int kWorkerThreads = 32;  // more than any test or benchmark keeps in flight

// Exposes the listening socket, whose backlog the library fixes at 5: a burst of ten connects would
// overflow it and cost the client a SYN retransmission (a second) per dropped connect.
class LoopbackHttpServer : public httplib::Server {
  public:
    // Needs the socket that bind_to_any_port() creates; on Linux a second listen() on it just sets
    // a new backlog.
    void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

// The counts are kept per full path, so a prefix fault with first_requests 1 hits the first
// request of each path under the prefix, not one request in total.
struct FaultEntry {
    Fault fault;
    std::map<std::string, int, std::less<>> seen;  // requests per path, for first_requests
};

// Mapped file path, or empty when the request path is unsafe.
std::filesystem::path MapPath(const std::filesystem::path& root, const std::string& path) {
    if (path.empty() || path.front() != '/') return {};
    std::filesystem::path mapped = root;
    std::size_t start = 1;
    // "/a/b.txt" gives "a", then "b.txt". The <= lets a trailing slash produce an empty last
    // segment, so "/" and "/a/" are refused.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment(path.data() + start, end - start);
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\0') != segment.npos ||
            segment.find('\\') != segment.npos) {
            return {};
        }
        mapped /= std::string(segment);
        start = end + 1;
    }
    return mapped;
}

// A directory or a file that can't be opened gives false, which Handle() answers with 404; an
// empty file is a success.
bool ReadFile(const std::filesystem::path& path, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Finds the server side of the request's connection and shuts it down: the client sees the connection
// close with no response at all. The library gives handlers no socket, so match it by its two ports.
void ShutdownConnection(const httplib::Request& req) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips the "." and ".." entries, whose names aren't numbers.
        if (end == entry->d_name || *end != '\0') continue;
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t local_len = sizeof local;
        socklen_t peer_len = sizeof peer;
        if (::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &local_len) != 0 ||
            local.sin_family != AF_INET ||
            ::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) {
            continue;
        }
        // The local port is the same for the server's connections, so the remote port tells them
        // apart; a client end in this process has the two swapped and doesn't match. The
        // descriptor is shut down but not closed, because the library still owns it.
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            ::shutdown(static_cast<int>(fd), SHUT_RDWR);
            break;
        }
    }
    ::closedir(dir);
}

}  // namespace

// The mutex guards the fields declared below it, while root and port are set before the server
// thread starts. loop_ended is atomic because that thread writes it while Start() polls it.
struct DevServer::State {
    std::filesystem::path root;
    LoopbackHttpServer server;
    std::thread thread;
    int port = 0;
    bool started = false;
    std::atomic<bool> loop_ended{false};

    mutable std::mutex mutex;
    std::condition_variable stop_signal;
    bool stopping = false;
    std::map<std::string, FaultEntry, std::less<>> exact;
    std::map<std::string, FaultEntry, std::less<>> prefixes;
    std::vector<std::string> log;
    std::map<std::string, int, std::less<>> counts;
    int in_flight = 0;
    int max_in_flight = 0;

    // Counts the request and picks the fault that applies to it, if any.
    std::optional<Fault> Admit(const std::string& path) {
        std::lock_guard lock(mutex);
        log.push_back(path);
        ++counts[path];
        max_in_flight = std::max(max_in_flight, ++in_flight);

        // An exact path beats any prefix, and the longest matching prefix beats shorter ones:
        // "/a/b/c" takes the fault of "/a/b" over that of "/a". The null test lets an empty prefix
        // match too, as its size never exceeds best.
        FaultEntry* entry = nullptr;
        if (auto it = exact.find(path); it != exact.end()) {
            entry = &it->second;
        } else {
            std::size_t best = 0;
            for (auto& [prefix, candidate] : prefixes) {
                if (path.starts_with(prefix) && (entry == nullptr || prefix.size() > best)) {
                    entry = &candidate;
                    best = prefix.size();
                }
            }
        }
        if (entry == nullptr) return std::nullopt;
        // With first_requests 2, a path sees 0 and 1 and gets the fault, then sees 2 and is served
        // normally. Zero or less applies the fault without limit. A used-up entry doesn't fall
        // back to a shorter prefix.
        const int seen = entry->seen[path]++;
        if (entry->fault.first_requests > 0 && seen >= entry->fault.first_requests) return std::nullopt;
        return entry->fault;
    }

    void Leave() {
        std::lock_guard lock(mutex);
        --in_flight;
    }

    // Waits up to `seconds`; false when the wait was cut short by Stop().
    bool Stall(double seconds) {
        // The wait releases the mutex, so other requests proceed meanwhile. If stopping is already
        // set, it returns at once.
        std::unique_lock lock(mutex);
        return !stop_signal.wait_for(lock, std::chrono::duration<double>(seconds),
                                     [this] { return stopping; });
    }

    void Handle(const httplib::Request& req, httplib::Response& res) {
        // Admit() has raised the in-flight count, so each way out must lower it. A shared_ptr runs
        // its deleter even for a null pointer, so the token below does this when its last copy
        // goes.
        const std::optional<Fault> fault = Admit(req.path);
        // Leaves the in-flight count when the response is finished (the provider holds it until then).
        auto token = std::shared_ptr<void>(nullptr, [this](void*) { Leave(); });

        // A stall that runs its full time falls through and serves the file as usual; only Stop()
        // leads to the 503.
        if (fault && fault->kind == FaultKind::Stall && !Stall(fault->stall_seconds)) {
            res.status = 503;
            return;
        }
        if (fault && fault->kind == FaultKind::Drop) {
            ShutdownConnection(req);
            return;
        }
        if (fault && fault->kind == FaultKind::NotFound) {
            res.status = 404;
            return;
        }
        if (fault && fault->kind == FaultKind::ServerError) {
            res.status = 500;
            res.set_content("injected server error", "text/plain");
            return;
        }
        // Shared because the content providers below read the body after Handle() has returned.
        auto body = std::make_shared<std::string>();
        const std::filesystem::path file = MapPath(root, req.path);
        if (file.empty() || !ReadFile(file, *body)) {
            res.status = 404;
            return;
        }
        // The full size is still announced as the length, so for a 10-byte file the client expects
        // 10 bytes and receives 5.
        std::size_t limit = body->size();
        if (fault && fault->kind == FaultKind::Truncate) limit = body->size() / 2;
        // Inverts the middle byte, for example 0x0F to 0xF0. The length stays right, so only a
        // check of the content can notice.
        if (fault && fault->kind == FaultKind::FlipBytes && !body->empty()) {
            (*body)[body->size() / 2] = static_cast<char>(~(*body)[body->size() / 2]);
        }
        res.status = 200;
        if (fault && fault->kind == FaultKind::Trickle) {
            // One byte goes out per pause: 20 bytes per second gives 0.05 s. The lower bound
            // avoids dividing by zero and caps the pause at 1000 s.
            const double pause = 1.0 / std::max(fault->trickle_bytes_per_second, 1e-3);
            res.set_content_provider(
                body->size(), "application/octet-stream",
                [this, body, pause, token](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // A client that gave up shows as a failed write; Stop() ends the wait.
                    return sink.write(body->data() + offset, 1) && Stall(pause);
                });
            return;
        }
        res.set_content_provider(
            body->size(), "application/octet-stream",
            [body, limit, token](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (offset >= limit) return false;  // truncated: the library closes the connection
                // The library calls again with the new offset until the body is complete: 100000
                // bytes go out as 65536, then 34464.
                const std::size_t n = std::min({length, kChunkBytes, limit - offset});
                return sink.write(body->data() + offset, n);
            });
    }
};

DevServer::DevServer(std::filesystem::path root) : m_state(std::make_shared<State>()) {
    m_state->root = std::move(root);
}

DevServer::~DevServer() {
    Stop();
}

void DevServer::Start() {
    State& s = *m_state;
    // Stop() clears started, but loop_ended stays true, so a restart is refused as well as a
    // second start.
    if (s.started || s.loop_ended) throw std::logic_error("DevServer: starts once");
    // Writing to a connection the client has closed would otherwise end the process; the setting
    // is process-wide.
    std::signal(SIGPIPE, SIG_IGN);
    // A connection occupies a worker while it is open, stalled and trickled ones included. The
    // library takes ownership of the pool.
    s.server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    s.server.set_keep_alive_max_count(1000);
    s.server.set_keep_alive_timeout(1);
    s.server.set_tcp_nodelay(true);
    s.server.Get(
        ".*", [state = &s](const httplib::Request& req, httplib::Response& res) { state->Handle(req, res); });
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("DevServer: cannot bind 127.0.0.1");
    s.server.WidenBacklog();
    s.started = true;
    s.thread = std::thread([state = &s] {
        state->server.listen_after_bind();
        state->loop_ended = true;
    });
    // stop() only acts on a running loop, so make sure it runs before anyone can call Stop().
    while (!s.server.is_running() && !s.loop_ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void DevServer::Stop() {
    State& s = *m_state;
    // Makes a repeated call harmless, such as the destructor's after an explicit Stop().
    if (!s.started) return;
    {
        // Set under the mutex, so a worker can't test stopping, miss the notification and then
        // sleep its full time.
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.stop_signal.notify_all();
    s.server.stop();  // Start() saw the loop running, so this ends it
    // The loop joins its workers before it ends, so after this no handler uses State.
    s.thread.join();
    s.started = false;
}

bool DevServer::Running() const {
    return m_state->started;
}
int DevServer::Port() const {
    return m_state->port;
}
std::string DevServer::BaseUrl() const {
    // Has no trailing slash, so a path starting with "/" can be appended. The port is 0 before
    // Start().
    return "http://127.0.0.1:" + std::to_string(m_state->port);
}
const std::filesystem::path& DevServer::Root() const {
    return m_state->root;
}

void DevServer::SetFault(std::string path, Fault fault) {
    std::lock_guard lock(m_state->mutex);
    // Replaces any earlier entry, so its request counts start again from zero.
    m_state->exact[std::move(path)] = FaultEntry{fault, {}};
}

void DevServer::SetPrefixFault(std::string prefix, Fault fault) {
    std::lock_guard lock(m_state->mutex);
    m_state->prefixes[std::move(prefix)] = FaultEntry{fault, {}};
}

void DevServer::ClearFaults() {
    std::lock_guard lock(m_state->mutex);
    // Requests already admitted hold their own copy of the fault and still play it out.
    m_state->exact.clear();
    m_state->prefixes.clear();
}

int DevServer::RequestCount(std::string_view path) const {
    std::lock_guard lock(m_state->mutex);
    // find() doesn't add an entry for a path that was never requested.
    auto it = m_state->counts.find(path);
    return it == m_state->counts.end() ? 0 : it->second;
}

int DevServer::TotalRequests() const {
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(m_state->log.size());
}

std::vector<std::string> DevServer::RequestLog() const {
    std::lock_guard lock(m_state->mutex);
    // Returns a copy, since workers may append as soon as the lock is released.
    return m_state->log;
}

int DevServer::InFlight() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->in_flight;
}

int DevServer::MaxInFlight() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->max_in_flight;
}

void DevServer::ResetStats() {
    std::lock_guard lock(m_state->mutex);
    m_state->log.clear();
    m_state->counts.clear();
    // Running requests will still leave later, so in_flight is kept and the peak restarts from it:
    // with 3 running it becomes 3, not 0.
    m_state->max_in_flight = m_state->in_flight;
}

}  // namespace kavo::devserver
