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
        platform::AndroidHost::SetCurrent(nullptr);
    }
    void TearDown() override {
        KavoTest::TearDown();
        platform::AndroidHost::SetCurrent(nullptr);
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
