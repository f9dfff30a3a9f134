#include "binding/ui_data_bind_condition.h"

#include "platform/scene/scene_object.h"
#include "platform/ui/selectable.h"

namespace kavo {

KAVO_TYPE(UIDataBindSelectable, UIDataBindBool);
KAVO_TYPE(UIDataBindChangeCondition, UIDataBindBool);

void UIDataBindSelectable::OnValueChanged() {
    if (!m_Selectable) m_Selectable = GetComponent<platform::ui::Selectable>();
    if (platform::ui::Selectable* s = m_Selectable.Get()) s->SetInteractable(GetResult());
}

void UIDataBindSelectable::OnRefreshData() {
    UIDataBindBool::OnRefreshData();
    if (!m_Selectable) m_Selectable = GetComponent<platform::ui::Selectable>();
}

void UIDataBindChangeCondition::OnValueChanged() {
    if (m_Changing) return;
    if (!GetResult()) return;
    UIDataBindChange* change = m_UIDataBindChange.Get();
    if (!change) return;
    m_Changing = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_Changing};
    change->ChangeDataValue();
}

void UIDataBindChangeCondition::OnRefreshData() {
    UIDataBindBool::OnRefreshData();
    if (!m_UIDataBindChange) m_UIDataBindChange = GetComponent<UIDataBindChange>();
}

}  // namespace kavo
