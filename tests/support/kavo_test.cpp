#include "kavo_test.h"

#include "foundation/singleton_mgr.h"
#include "platform/engine/application.h"
#include "platform/engine/settings_store.h"

#include <vector>

namespace kavo::test {

namespace {
std::vector<void (*)()>& Hooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}
}  // namespace

void AddResetHook(void (*hook)()) {
    Hooks().push_back(hook);
}

void RunResetHooks() {
    for (auto hook : Hooks())
        hook();
}

namespace {
void ResetPlatform() {
    // After World::Reset(): component singletons have left the registry with their objects.
    SingletonMgr::ResetForTests();
    platform::SettingsStore::ResetCurrent();
    platform::Application::ResetForTests();
}
}  // namespace

void KavoTest::SetUp() {
    RunResetHooks();
    platform::World::Reset();
    ResetPlatform();
    m_log = std::make_unique<platform::LogCapture>();
}

void KavoTest::TearDown() {
    platform::World::Reset();
    RunResetHooks();
    ResetPlatform();
    m_log.reset();
}

void KavoTest::Frames(int frames, double dt) {
    for (int i = 0; i < frames; ++i)
        world().Step(dt);
}

}  // namespace kavo::test
