// The demonstration's loading window: "Loading" followed by zero to six dots, one more every 0.2 s.
#pragma once

#include "platform/gameframework/timer.h"
#include "platform/gameframework/window_system.h"
#include "platform/ui/text.h"

namespace kavo {

class UILoadingWindow : public platform::gameframework::UIWindow {
  public:
    static constexpr std::string_view kTemplate = "UILoading";
    void OnCreate() override;
    void OnRefresh() override;
    void OnUpdate() override;

  private:
    platform::gameframework::Timer _timer = platform::gameframework::Timer::CreateRepeatingTimer(0.2);
    platform::Handle<platform::ui::Text> _info;
    int _countdown = 0;
};

}  // namespace kavo
