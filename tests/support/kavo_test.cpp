#include "kavo_test.h"

#include <vector>

#include "platform/engine/application.h"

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

platform::HostConfig TestHostConfig() {
    platform::HostConfig config;
    config.temporaryDataFolder = true;
    return config;
}

void KavoTest::SetUp() {
    platform::Host::Shutdown();
    RunResetHooks();
    platform::HostConfig config = TestHostConfig();
    ConfigureHost(config);
    platform::Host::Initialize(std::move(config));
    m_log = std::make_unique<platform::LogCapture>();
}

void KavoTest::TearDown() {
    platform::Host::Shutdown();
    RunResetHooks();
    m_log.reset();
    if (!m_keptData.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_keptData, ec);
        m_keptData.clear();
    }
}

void KavoTest::Frames(int frames, double dt) {
    for (int i = 0; i < frames; ++i)
        world().Step(dt);
}

void KavoTest::RestartHost() {
    platform::HostConfig config = TestHostConfig();
    config.logSink = platform::Log::Sink();  // the capture records on across the restart
    // As a restarted game finds it. The host removes its temporary data folder when it shuts down, so the
    // fixture first takes that folder over under a name of its own.
    const std::filesystem::path data = platform::Application::PersistentDataPath();
    if (m_keptData.empty()) {
        m_keptData = data;
        m_keptData += "-kept";
        std::filesystem::rename(data, m_keptData);
    }
    config.persistentDataPath = m_keptData;
    ConfigureHost(config);
    platform::Host::Shutdown();
    platform::Host::Initialize(std::move(config));
}

}  // namespace kavo::test
