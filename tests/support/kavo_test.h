// The shared fixture: every test runs in a host started afresh (a fresh world, an in-memory settings store,
// a temporary data folder, the package-scene loader) with a captured log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/engine/log.h"
#include "platform/runtime/host.h"
#include "platform/runtime/world.h"

namespace kavo::test {

// Hooks that reset a test file's own state between tests (the host resets the library's).
void AddResetHook(void (*hook)());
void RunResetHooks();

// The configuration the fixture starts the host with.
platform::HostConfig TestHostConfig();

class KavoTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    platform::World& world() { return platform::World::Current(); }
    platform::LogCapture& log() { return *m_log; }
    // Steps `frames` frames of `dt` seconds.
    void Frames(int frames, double dt = 1.0 / 60.0);
    // Shuts the host down and starts it again with the test configuration and the same data folder (as a
    // restarted game finds it); log() records on throughout.
    void RestartHost();
    // What a test adds to TestHostConfig() each time the fixture starts the host (SetUp, RestartHost).
    virtual void ConfigureHost(platform::HostConfig&) {}

  private:
    std::unique_ptr<platform::LogCapture> m_log;
    // The data folder RestartHost carried over; removed at tear-down.
    std::filesystem::path m_keptData;
};

}  // namespace kavo::test
