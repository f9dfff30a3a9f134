/*
 * Flips an on/off state on a left click and reports real changes through onValueChanged; clicks
 * and SetIsOn share the path through Set.
 */
#include "platform/ui/toggle.h"

#include "platform/document/field_codecs.h"

#include "platform/ui/event_system/pointer_event_data.h"

namespace kavo::platform::ui {

void Toggle::Set(bool value, bool notify) {
    if (value == m_isOn) return;
    // Stored before the event, so a listener that calls IsOn reads the new state.
    m_isOn = value;
    if (notify) onValueChanged.InvokeSafe(value);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != input::PointerButton::Left || !AcceptsInput()) return;
    SetIsOn(!m_isOn);
}

void Toggle::DescribeFields(FieldList<Toggle>& f) {
    f.Event("onValueChanged", &Toggle::onValueChanged)
        .Field("isOn", &Toggle::m_isOn)
        .Access(&Toggle::IsOn, &Toggle::SetIsOn)
        .Notifies("onValueChanged");
}

KAVO_COMPONENT(Toggle, Selectable, IPointerClickHandler);

}  // namespace kavo::platform::ui
