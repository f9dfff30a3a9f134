// The shared fixture: a fresh world and a captured log for every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/log.h"
#include "platform/runtime/world.h"

namespace kavo::test {

// Hooks that reset a layer's static registries between tests; each layer registers its own.
void AddResetHook(void (*hook)());
void RunResetHooks();

class KavoTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    platform::World& world() { return platform::World::Current(); }
    platform::LogCapture& log() { return *m_log; }
    // Steps `frames` frames of `dt` seconds.
    void Frames(int frames, double dt = 1.0 / 60.0);

  private:
    std::unique_ptr<platform::LogCapture> m_log;
};

}  // namespace kavo::test
