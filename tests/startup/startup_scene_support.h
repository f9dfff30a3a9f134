// The fixture of the start-up scene tests: the process-wide services they touch start and end empty.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/android/android_host.h"
#include "platform/assets/asset_system.h"
#include "platform/gameframework/event_bus.h"
#include "platform/gameframework/singleton_driver.h"
#include "startup/global_mgr.h"
#include "support/kavo_test.h"

namespace kavo::test {

class StartupSceneTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        ResetServices();
    }
    void TearDown() override {
        platform::gameframework::SingletonDriver::Destroy();
        KavoTest::TearDown();
        ResetServices();
    }

    static void ResetServices() {
        platform::gameframework::SingletonDriver::Destroy();
        platform::gameframework::EventBus::Destroy();
        platform::assets::AssetSystem::ResetForTests();
        platform::AndroidHost::SetCurrent(nullptr);
        GlobalMgr::ResetForTests();
    }

    // The texts logged at `level`, in order, that are among `wanted`.
    std::vector<std::string> Among(platform::LogLevel level, const std::vector<std::string>& wanted) {
        std::vector<std::string> found;
        for (const std::string& text : log().Texts(level)) {
            for (const std::string& w : wanted)
                if (text == w) found.push_back(text);
        }
        return found;
    }
};

}  // namespace kavo::test
