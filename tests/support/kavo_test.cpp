#include "kavo_test.h"

#include <vector>

namespace kavo::test {

namespace {
std::vector<void (*)()>& Hooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}
}  // namespace

void AddResetHook(void (*hook)()) { Hooks().push_back(hook); }

void RunResetHooks() {
    for (auto hook : Hooks()) hook();
}

void KavoTest::SetUp() {
    RunResetHooks();
    platform::World::Reset();
    m_log = std::make_unique<platform::LogCapture>();
}

void KavoTest::TearDown() {
    platform::World::Reset();
    RunResetHooks();
    m_log.reset();
}

void KavoTest::Frames(int frames, double dt) {
    for (int i = 0; i < frames; ++i) world().Step(dt);
}

}  // namespace kavo::test
