/*
 * Turns each change that the node's change bind announces into one raise of the bound
 * parameterless event, by keeping a listener in it from start to destruction.
 */
#include "binding/ui_event_bind_change_data_value.h"

#include "platform/document/field_codecs.h"

namespace kavo {

void UIEventBindChangeDataValue::Start() {
    if (!m_UIDataBindChange) m_UIDataBindChange = GetComponent<UIDataBindChange>();
    if (UIDataBindChange* change = m_UIDataBindChange.Get()) {
        // Remove first, so that the listener is never there twice.
        change->RemoveChangeAction(Listener());
        change->AddChangeAction(Listener());
    }
}

void UIEventBindChangeDataValue::OnDestroy() {
    // The change bind may already count as destroyed when both go down together, yet the listener,
    // which points at this bind, must still come out.
    if (UIDataBindChange* change = m_UIDataBindChange.GetEvenIfDestroyed())
        change->RemoveChangeAction(Listener());
}

void UIEventBindChangeDataValue::OnChangeDataValue() {
    RunLogged([&] { Raise<>(); });
}

void UIEventBindChangeDataValue::DescribeFields(platform::FieldList<UIEventBindChangeDataValue>& f) {
    f.Field("m_UIDataBindChange", &UIEventBindChangeDataValue::m_UIDataBindChange);
}

KAVO_COMPONENT(UIEventBindChangeDataValue, UIEventBind);

}  // namespace kavo
