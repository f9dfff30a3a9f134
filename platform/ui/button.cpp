/*
 * Sends left pointer clicks through the same Click that code calls, so both raise onClick only
 * while the button accepts input, and other pointer buttons are ignored.
 */
#include "platform/ui/button.h"

#include "platform/document/field_codecs.h"

#include "platform/ui/event_system/pointer_event_data.h"

namespace kavo::platform::ui {

bool Button::Click() {
    if (!AcceptsInput()) return false;
    onClick.InvokeSafe();
    return true;
}

void Button::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != input::PointerButton::Left) return;
    Click();
}

void Button::DescribeFields(FieldList<Button>& f) {
    f.Event("onClick", &Button::onClick);
}

KAVO_COMPONENT(Button, Selectable, IPointerClickHandler);

}  // namespace kavo::platform::ui
