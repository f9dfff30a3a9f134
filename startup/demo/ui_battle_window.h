// The demonstration's battle window ("UIBattle"): the score, and the game-over view with "Restart" and
// "Home".
#pragma once

#include "platform/gameframework/event_bus.h"
#include "platform/gameframework/window_system.h"
#include "platform/ui/text.h"

namespace kavo {

class UIBattleWindow : public platform::gameframework::UIWindow {
  public:
    static constexpr std::string_view kTemplate = "UIBattle";
    void OnCreate() override;
    // Hides the game-over view.
    void OnRefresh() override;
    void OnDestroy() override;

  private:
    platform::Handle<platform::ui::Text> _scoreLabel;
    platform::Handle<platform::SceneObject> _overView;
    platform::gameframework::EventGroup _eventGroup;
};

}  // namespace kavo
