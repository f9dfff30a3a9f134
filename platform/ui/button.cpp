#include "platform/ui/button.h"

#include "platform/document/field_codecs.h"

namespace kavo::platform::ui {

bool Button::Click() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return false;
    onClick.InvokeSafe();
    return true;
}

void Button::DescribeFields(FieldList<Button>& f) {
    f.Event("onClick", &Button::onClick);
}

KAVO_COMPONENT(Button, Selectable);

}  // namespace kavo::platform::ui
