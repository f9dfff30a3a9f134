#include "platform/ui/button.h"

namespace kavo::platform::ui {

bool Button::Click() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return false;
    onClick.InvokeSafe();
    return true;
}

KAVO_COMPONENT(Button, Selectable);

}  // namespace kavo::platform::ui
