// Shared pieces of the network tests: a scratch folder served by the loopback server, a polled
// client, and digests of test files.
#pragma once

#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "platform/assets/crypto.h"
#include "platform/net/http_client.h"
#include "support/kavo_test.h"
#include "tools/devserver/dev_server.h"

namespace kavo::test {

inline std::string Sha256Hex(const std::string& bytes) {
    // The qualifier picks the platform's digest function over this helper of the same name.
    return platform::assets::Sha256Hex(platform::assets::AsBytes(bytes));
}

// The inner call with a null pointer returns zlib's starting value, which is also the result for
// empty input. crc32_z takes the length as a size_t, so it is not narrowed.
inline std::uint32_t Crc32(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// Deterministic bytes that differ per seed.
inline std::string TestBytes(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    // The + 1 matters for seed 0: the state then starts at 1, whereas a state of 0 would stay 0
    // through every shift below.
    std::uint32_t x = seed * 2654435761u + 1;
    // One xorshift step per byte, keeping the low 8 bits. Seed 0 goes from 1 to 0x42021, so its
    // first byte is 0x21. A shorter result is a prefix of a longer one with the same seed.
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The unnamed stream closes at the end of the statement, so the file can be served or read
    // right after the call. An existing file is overwritten.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string; use exists() where the difference matters.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch folder with "srv/" served on 127.0.0.1 and "out/" for downloads.
class NetTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "kavo-net-XXXXXX").string();
        // mkdtemp writes the real name over the X characters, so it needs a writable buffer, and
        // pattern holds the folder's path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        std::filesystem::create_directories(ServeRoot());
        std::filesystem::create_directories(OutDir());
        m_server = std::make_unique<devserver::DevServer>(ServeRoot());
        m_server->Start();
        m_client = std::make_shared<platform::net::HttpClient>();
    }

    void TearDown() override {
        // The client goes before the server it talks to, and both go before the folder is removed.
        // The error code keeps a failed removal from throwing.
        m_client.reset();
        m_server.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        KavoTest::TearDown();
    }

    std::filesystem::path ServeRoot() const { return m_dir / "srv"; }
    std::filesystem::path OutDir() const { return m_dir / "out"; }
    devserver::DevServer& server() { return *m_server; }
    platform::net::HttpClient& client() { return *m_client; }
    std::shared_ptr<platform::net::HttpClient> shared_client() { return m_client; }
    // The path is appended as it stands, without encoding, and callers pass it with its leading
    // slash.
    std::string Url(const std::string& path) const { return m_server->BaseUrl() + path; }

    // Polls until `done` holds; the limit only stops a broken test from hanging.
    bool PollUntil(const std::function<bool()>& done, double limit_seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_seconds);
        // The condition is tested before the time, so success in the last poll still counts, and
        // no poll is made if it already holds.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            m_client->Wait(20);
            m_client->Poll();
        }
        return true;
    }

    // Sends a GET to memory and polls until it completes.
    platform::net::HttpResponse Fetch(platform::net::HttpRequest request) {
        platform::net::HttpResponse result;
        bool done = false;
        // Replaces any callback the caller had set. The response is moved out, since the reference
        // is handed over for the callback to use.
        request.on_complete = [&](platform::net::HttpResponse& r) {
            result = std::move(r);
            done = true;
        };
        m_client->Send(std::move(request));
        EXPECT_TRUE(PollUntil([&] { return done; }));
        return result;
    }

  private:
    std::filesystem::path m_dir;
    std::unique_ptr<devserver::DevServer> m_server;
    std::shared_ptr<platform::net::HttpClient> m_client;
};

}  // namespace kavo::test
