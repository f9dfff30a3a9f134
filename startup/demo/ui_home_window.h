// The demonstration's home window ("UIHome"): the main package's version, "Start" (to battle) and "About".
#pragma once

#include "platform/gameframework/window_system.h"
#include "platform/ui/text.h"

namespace kavo {

class UIHomeWindow : public platform::gameframework::UIWindow {
  public:
    static constexpr std::string_view kTemplate = "UIHome";
    void OnCreate() override;
    // The version text: "Ver : " + the main package's version.
    void OnRefresh() override;

  private:
    platform::Handle<platform::ui::Text> _version;
};

}  // namespace kavo
