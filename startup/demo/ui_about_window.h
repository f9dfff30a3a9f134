// The demonstration's about window ("UIAbout"): the text of the raw file "about" from the default package;
// the mask closes it.
#pragma once

#include <memory>

#include "platform/assets/handles.h"
#include "platform/gameframework/window_system.h"
#include "platform/ui/text.h"

namespace kavo {

class UIAboutWindow : public platform::gameframework::UIWindow {
  public:
    static constexpr std::string_view kTemplate = "UIAbout";
    // Starts the load of "about"; its text is shown when it completes.
    void OnCreate() override;
    // Releases the file. A load that finishes after this shows nothing.
    void OnDestroy() override;

  private:
    platform::Handle<platform::ui::Text> _info;
    std::shared_ptr<platform::assets::RawFileHandle> _handle;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace kavo
