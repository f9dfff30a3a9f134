/*
 * Animates the loading text by advancing a dot count on a repeating timer.
 */
#include "startup/demo/ui_loading_window.h"

#include "platform/runtime/world.h"

namespace kavo {

void UILoadingWindow::OnCreate() {
    _info = GetUIComponent<platform::ui::Text>("info");
}

void UILoadingWindow::OnRefresh() {
    if (_info) _info->SetText("Loading");
    _timer.Reset();
    _countdown = 0;
}

void UILoadingWindow::OnUpdate() {
    if (!_timer.Update(platform::CurrentClock().DeltaTime())) return;
    // The count runs 1, 2 and so on to 6, then wraps to 0, making seven steps a cycle.
    _countdown = _countdown >= 6 ? 0 : _countdown + 1;
    if (_info) _info->SetText("Loading" + std::string(static_cast<size_t>(_countdown), '.'));
}

}  // namespace kavo
