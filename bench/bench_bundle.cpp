// Reading and decrypting a 64 MiB bundle file, next to the openssl command line doing the same work.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/assets/crypto.h"
#include "platform/assets/streams.h"

extern char** environ;

namespace {

using namespace kavo::platform::assets;

constexpr std::size_t kBundleSize = std::size_t{64} << 20;
constexpr std::size_t kReadSize = std::size_t{4} << 20;

struct Fixture {
    std::filesystem::path path;
    AesKeyIv key;

    Fixture() {
        std::mt19937_64 random(42);
        for (auto& b : key.key)
            b = static_cast<std::uint8_t>(random());
        for (auto& b : key.iv)
            b = static_cast<std::uint8_t>(random());
        Bytes plain(kBundleSize);
        for (std::size_t i = 0; i + 8 <= plain.size(); i += 8) {
            std::uint64_t v = random();
            std::memcpy(plain.data() + i, &v, 8);
        }
        path = std::filesystem::temp_directory_path() /
               ("kavo-bench-bundle-" + std::to_string(::getpid()) + ".bundle");
        WriteFileAtomic(path, AesCbcEncryptZeroPadded(plain, key));
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void BM_DecryptBundle(benchmark::State& state) {
    Fixture& f = Data();
    std::vector<std::uint8_t> buffer(kReadSize);
    for (auto _ : state) {
        DecryptingStream stream(std::make_unique<FileStream>(f.path), f.key);
        std::size_t total = 0;
        while (std::size_t n = stream.Read(buffer.data(), buffer.size()))
            total += n;
        if (total != kBundleSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBundleSize));
}
BENCHMARK(BM_DecryptBundle)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DecryptBundle_Baseline(benchmark::State& state) {
    Fixture& f = Data();
    std::string keyHex = ToHex(f.key.key);
    std::string ivHex = ToHex(f.key.iv);
    std::string file = f.path.string();
    std::vector<std::string> args = {"openssl", "enc", "-d",  "-aes-128-cbc", "-nopad", "-K",       keyHex,
                                     "-iv",     ivHex, "-in", file,           "-out",   "/dev/null"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start openssl");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("openssl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBundleSize));
}
BENCHMARK(BM_DecryptBundle_Baseline)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
