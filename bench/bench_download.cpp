// One download pass from the loopback server: 1,000 files of 16 KiB and 10 of 8 MiB, 10 at once.
// BM_DownloadPass goes through VerifiedDownloader (temp file, size + SHA-256 + CRC-32, rename);
// BM_DownloadPass_Baseline runs `curl --parallel --parallel-max 10` over the same files as a child
// process. Both are wall time; the ratio is what counts.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/crypto.h"
#include "platform/net/http_client.h"
#include "platform/net/verified_downloader.h"
#include "tools/devserver/dev_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kavo::platform::net::DownloaderOptions;
using kavo::platform::net::DownloaderStatus;
using kavo::platform::net::DownloadItem;
using kavo::platform::net::HttpClient;
using kavo::platform::net::VerifiedDownloader;

// One pass moves 1,000 x 16 KiB + 10 x 8 MiB, about 95.6 MiB.
constexpr int kSmallFiles = 1000;
constexpr std::size_t kSmallBytes = 16 * 1024;
constexpr int kLargeFiles = 10;
constexpr std::size_t kLargeBytes = 8 * 1024 * 1024;
constexpr int kAtOnce = 10;

std::string Sha256Hex(const std::string& bytes) {
    return kavo::platform::assets::Sha256Hex(kavo::platform::assets::AsBytes(bytes));
}

// The served folder, the server, the downloader's items and curl's config, made once per process.
class Fixture {
  public:
    // Built on the first call, which both benchmarks make before their timed loops; repeated runs
    // of a benchmark reuse the files and the server.
    static Fixture& Get() {
        static Fixture fixture;
        return fixture;
    }

    ~Fixture() {
        // The server goes before the folder it serves is deleted.
        m_server.reset();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    const std::vector<DownloadItem>& Items() const { return m_items; }
    const fs::path& OutDir() const { return m_out; }
    const fs::path& CurlConfig() const { return m_curl_config; }
    // Has to run before each pass: the constructor just names the output folder and this creates
    // it. Emptying it makes each pass write its files anew.
    void ResetOut() const {
        fs::remove_all(m_out);
        fs::create_directories(m_out);
    }

  private:
    Fixture() {
        // mkdtemp writes the chosen name over the X's in place, so it needs this writable string,
        // which then holds the real path.
        std::string pattern = (fs::temp_directory_path() / "kavo-bench-download-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_dir = pattern;
        m_out = m_dir / "out";
        fs::create_directories(m_dir / "srv");
        m_server = std::make_unique<kavo::devserver::DevServer>(m_dir / "srv");
        m_server->Start();

        // The stream is local, so the config is flushed and closed when the constructor returns,
        // before curl is started on it.
        std::ofstream config(m_curl_config = m_dir / "curl.config");
        std::uint32_t x = 12345;
        const auto add = [&](const std::string& name, std::size_t size) {
            std::string bytes(size, '\0');
            for (char& c : bytes) {
                // Wraps modulo 2^32 and runs on across files, so contents differ from file to file
                // yet repeat from run to run. The top byte is taken because the low bits of such a
                // generator have short periods; the first step gives x = 87,628,868 and the byte
                // 5.
                x = x * 1664525u + 1013904223u;
                c = static_cast<char>(x >> 24);
            }
            // The temporary stream closes at the end of the statement, so the file is complete
            // before a download asks for it.
            std::ofstream(m_dir / "srv" / name, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            DownloadItem item;
            item.name = name;
            item.url = m_server->BaseUrl() + "/" + name;
            item.destination = m_out / name;
            item.size = static_cast<std::int64_t>(size);
            item.sha256 = Sha256Hex(bytes);
            // With a null buffer crc32_z returns the starting value, which the outer call
            // continues from.
            item.crc32 = static_cast<std::uint32_t>(
                crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
            config << "url = \"" << item.url << "\"\noutput = \"" << item.destination.string() << "\"\n";
            m_items.push_back(std::move(item));
        };
        for (int i = 0; i < kLargeFiles; ++i)
            add("large-" + std::to_string(i) + ".bin", kLargeBytes);
        for (int i = 0; i < kSmallFiles; ++i)
            add("small-" + std::to_string(i) + ".bin", kSmallBytes);
    }

    fs::path m_dir;
    fs::path m_out;
    fs::path m_curl_config;
    std::unique_ptr<kavo::devserver::DevServer> m_server;
    std::vector<DownloadItem> m_items;
};

void BM_DownloadPass(benchmark::State& state) {
    Fixture& fixture = Fixture::Get();
    for (auto _ : state) {
        state.PauseTiming();
        fixture.ResetOut();
        state.ResumeTiming();

        auto client = std::make_shared<HttpClient>();
        DownloaderOptions options;
        options.max_concurrent = kAtOnce;
        auto downloader = VerifiedDownloader::Create(client, fixture.Items(), options);
        downloader->Start();
        // This thread drives the client until the downloader is done, which may be in success or
        // failure; the status tells which.
        while (!downloader->IsDone()) {
            client->Wait(100);
            client->Poll();
        }
        if (downloader->Status() != DownloaderStatus::Succeeded) {
            state.SkipWithError(downloader->Error().c_str());
            break;
        }
    }
}

void BM_DownloadPass_Baseline(benchmark::State& state) {
    Fixture& fixture = Fixture::Get();
    const std::string config = fixture.CurlConfig().string();
    rusage before{};
    // This usage adds up over the children waited for so far, earlier runs included, so the loop's
    // share is the difference between two readings.
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        state.PauseTiming();
        fixture.ResetOut();
        state.ResumeTiming();

        std::vector<std::string> args = {
            "curl",     "--parallel",   "--parallel-max", std::to_string(kAtOnce),
            "--silent", "--show-error", "--fail",         "--config",
            config};
        std::vector<char*> argv;
        // argv points into the strings of args, so args must stay unchanged until the spawn.
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        // A failed spawn short-circuits the rest, so waitpid does not run with pid 0, which would
        // wait for any child in the process group. With --fail, curl turns an HTTP error into a
        // non-zero exit.
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    // The benchmark's own CPU time covers this process and not its children, so curl's user and
    // system time are reported here, averaged per pass.
    state.counters["child_cpu_ms"] = benchmark::Counter(
        ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime),
        benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_DownloadPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DownloadPass_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
