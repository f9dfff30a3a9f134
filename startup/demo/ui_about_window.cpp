/*
 * Shows a text file that is loaded in the background, and copes with the window closing before the
 * load ends. The completion callback holds copies of the label handle and a weak pointer, never
 * the window itself.
 */
#include "startup/demo/ui_about_window.h"

#include "platform/assets/asset_system.h"
#include "platform/assets/resource_package.h"
#include "platform/ui/button.h"

namespace kavo {

using platform::gameframework::WindowSystem;
using platform::ui::Button;
using platform::ui::Text;

void UIAboutWindow::OnCreate() {
    if (auto* mask = GetUIComponent<Button>("mask"))
        mask->onClick.Add([] { WindowSystem::CloseWindow<UIAboutWindow>(); });
    _info = GetUIComponent<Text>("bg/info");
    _handle = platform::assets::AssetSystem::GetDefaultPackage()->LoadRawFileAsync("about");
    _handle->Completed(
        [alive = std::weak_ptr<bool>(_alive), info = _info](platform::assets::RawFileHandle& h) {
            if (alive.expired() || !info) return;
            info->SetText(h.GetRawFileText());
        });
}

void UIAboutWindow::OnDestroy() {
    // Expires the callback's weak pointer before the release, so a late completion returns early.
    _alive.reset();
    if (_handle) _handle->Release();
}

}  // namespace kavo
