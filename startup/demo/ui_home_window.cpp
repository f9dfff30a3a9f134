/*
 * Sends the player on from the home window, by a scene-change message for battle or by opening the
 * about window, and shows the package version.
 */
#include "startup/demo/ui_home_window.h"

#include "platform/ui/button.h"
#include "startup/demo/ui_about_window.h"
#include "startup/hot_res_mgr.h"
#include "startup/launcher/scene_event_define.h"

namespace kavo {

using platform::gameframework::WindowSystem;
using platform::ui::Button;
using platform::ui::Text;

void UIHomeWindow::OnCreate() {
    _version = GetUIComponent<Text>("version");
    if (auto* start = GetUIComponent<Button>("Start"))
        start->onClick.Add([] { SceneEventDefine::ChangeToBattleScene::SendEventMessage(); });
    if (auto* about = GetUIComponent<Button>("About"))
        about->onClick.Add(
            [] { WindowSystem::OpenWindowAsync<UIAboutWindow>(std::string(UIAboutWindow::kTemplate)); });
}

void UIHomeWindow::OnRefresh() {
    const auto& package = HotResMgr::Instance()->package;
    // The package pointer is still null if the boot has not set it; the label then reads just "Ver
    // : " with nothing after it.
    if (_version) _version->SetText("Ver : " + (package ? package->GetPackageVersion() : std::string()));
}

}  // namespace kavo
