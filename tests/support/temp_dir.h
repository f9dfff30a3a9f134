// A private temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace kavo::test {

// Owns its folder from constructor to destructor; copying is deleted because two owners would both
// remove it.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "kavo-test") {
        static std::atomic<int> counter{0};
        // The process id separates test processes and the counter separates objects within one, as
        // in kavo-test-4711-0, then kavo-test-4711-1.
        m_path = std::filesystem::temp_directory_path() /
                 (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        // With an error code, a failed removal doesn't throw from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

}  // namespace kavo::test
