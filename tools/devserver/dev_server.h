// A loopback HTTP server for tests, benchmarks and the runner: serves the files of one folder on
// 127.0.0.1 (ephemeral port) from its own threads, with faults injected per path and a request log.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kavo::devserver {

enum class FaultKind {
    NotFound,     // 404
    ServerError,  // 500
    Stall,        // hold the request for stall_seconds (cut short by Stop), then answer normally
    Truncate,     // declare the full Content-Length, send the first half, close the connection
    FlipBytes,    // full length, but one byte in the middle inverted
    Drop,         // close the connection without any response
    Trickle,      // full length, sent a byte at a time at trickle_bytes_per_second (cut short by Stop)
};

struct Fault {
    FaultKind kind = FaultKind::NotFound;
    int first_requests = 0;     // > 0: applies only to the first K requests of each path, then lifts
    double stall_seconds = 30;  // Stall only
    double trickle_bytes_per_second = 2;  // Trickle only
};

class DevServer {
  public:
    // Serves `root`: GET /a/b.txt answers the file root/a/b.txt; query strings are ignored. Paths
    // with "." or ".." segments are refused.
    explicit DevServer(std::filesystem::path root);
    ~DevServer();  // stops
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds 127.0.0.1 on a free port and serves until Stop(); once per server. Ignores SIGPIPE for the
    // process, since the server writes to connections that clients have given up on.
    void Start();
    // Ends every stall, closes the listening socket and joins the threads. Safe to call twice.
    void Stop();
    bool Running() const;

    int Port() const;
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
    const std::filesystem::path& Root() const;

    // Faults: an exact path ("/v/a.bundle") wins over prefixes; the longest matching prefix wins.
    // Setting a fault again replaces it and restarts its first_requests count.
    void SetFault(std::string path, Fault fault);
    void SetPrefixFault(std::string prefix, Fault fault);
    void ClearFaults();

    // Request log since Start() or ResetStats(): every GET, faulted or not.
    int RequestCount(std::string_view path) const;
    int TotalRequests() const;
    std::vector<std::string> RequestLog() const;  // paths in arrival order
    int InFlight() const;                         // requests being answered now
    int MaxInFlight() const;                      // the most answered at once
    void ResetStats();

  private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace kavo::devserver
