// Reading and decrypting a 64 MiB bundle file through the asset streams, next to the same reads decrypted
// in place with libcrypto directly.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/assets/crypto.h"
#include "platform/assets/streams.h"

namespace {

using namespace kavo::platform::assets;

// The baseline compares the raw file length with this size, so the encrypted file has to be as
// long as the plain data. A multiple of the 16-byte AES block leaves nothing to pad.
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
        // Fills eight bytes per draw; a tail shorter than eight would stay zero, and 64 MiB leaves
        // none.
        for (std::size_t i = 0; i + 8 <= plain.size(); i += 8) {
            std::uint64_t v = random();
            std::memcpy(plain.data() + i, &v, 8);
        }
        path = std::filesystem::temp_directory_path() /
               ("kavo-bench-bundle-" + std::to_string(::getpid()) + ".bundle");
        WriteFileAtomic(path, AesCbcEncryptZeroPadded(plain, key));
    }
    ~Fixture() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

// Both benchmarks call this before their timed loops, so generating and encrypting the file is
// done once and not measured.
Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void BM_DecryptBundle(benchmark::State& state) {
    Fixture& f = Data();
    std::vector<std::uint8_t> buffer(kReadSize);
    for (auto _ : state) {
        // CBC decryption has to start from the IV at the head of the file, so each pass opens a
        // new stream; the open is timed here as in the baseline.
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

// The same reads into the same buffer, each decrypted in place with the same cipher through libcrypto.
void BM_DecryptBundle_Baseline(benchmark::State& state) {
    Fixture& f = Data();
    std::vector<std::uint8_t> buffer(kReadSize);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        const int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || !EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, f.key.key.data(), f.key.iv.data())) {
            state.SkipWithError("cannot start");
            break;
        }
        // With padding on, libcrypto holds back the last block of an update, and the output would
        // lag the input by 16 bytes. With it off, whole blocks come out as they go in, which suits
        // decrypting in place.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        std::size_t total = 0;
        ssize_t n = 0;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
            int out = 0;
            // The context carries the last cipher block over to the next read, so the chain runs
            // unbroken over the 64 / 4 = 16 full reads.
            EVP_DecryptUpdate(ctx, buffer.data(), &out, buffer.data(), static_cast<int>(n));
            total += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (total != kBundleSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBundleSize));
}
BENCHMARK(BM_DecryptBundle_Baseline)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
