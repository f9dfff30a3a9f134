/*
 * Applies the joined condition to one target per bind type. The animation, selectable and toggle
 * binds resolve their target with TakeOwn and pass on both outcomes, while the change condition
 * acts only on a true result. Every refresh first lets UIDataBindBool update the comparisons and
 * then looks after the target.
 */
#include "binding/ui_data_bind_condition.h"

#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/animation.h"
#include "platform/ui/selectable.h"
#include "platform/ui/toggle.h"

namespace kavo {

void UIDataBindAnimation::DescribeFields(platform::FieldList<UIDataBindAnimation>& f) {
    f.Field("m_Animation", &UIDataBindAnimation::m_Animation);
}

void UIDataBindSelectable::DescribeFields(platform::FieldList<UIDataBindSelectable>& f) {
    f.Field("m_Selectable", &UIDataBindSelectable::m_Selectable);
}

void UIDataBindToggle::DescribeFields(platform::FieldList<UIDataBindToggle>& f) {
    f.Field("m_Toggle", &UIDataBindToggle::m_Toggle);
}

void UIDataBindChangeCondition::DescribeFields(platform::FieldList<UIDataBindChangeCondition>& f) {
    f.Field("m_UIDataBindChange", &UIDataBindChangeCondition::m_UIDataBindChange);
}

KAVO_COMPONENT(UIDataBindAnimation, UIDataBindBool);
KAVO_COMPONENT(UIDataBindSelectable, UIDataBindBool);
KAVO_COMPONENT(UIDataBindToggle, UIDataBindBool);
KAVO_COMPONENT(UIDataBindChangeCondition, UIDataBindBool);

void UIDataBindAnimation::OnValueChanged() {
    platform::ui::Animation* animation = TakeOwn(m_Animation);
    // A default clip name may have no matching clip in the animation; then neither Play nor Stop
    // is called.
    if (!animation || animation->Clip().empty() || !animation->GetClip(animation->Clip())) return;
    if (GetResult()) {
        animation->Play(animation->Clip());
    } else {
        animation->Stop(animation->Clip());
    }
}

void UIDataBindAnimation::OnRefreshData() {
    UIDataBindBool::OnRefreshData();
    // With automatic play left on, the clip could start while the condition is false.
    if (platform::ui::Animation* animation = TakeOwn(m_Animation)) animation->SetPlayAutomatically(false);
}

void UIDataBindSelectable::OnValueChanged() {
    if (platform::ui::Selectable* s = TakeOwn(m_Selectable)) s->SetInteractable(GetResult());
}

void UIDataBindSelectable::OnRefreshData() {
    UIDataBindBool::OnRefreshData();
    // Called for its effect on the handle; the returned pointer is not needed here.
    TakeOwn(m_Selectable);
}

void UIDataBindToggle::OnValueChanged() {
    platform::ui::Toggle* toggle = TakeOwn(m_Toggle);
    if (!toggle) return;
    const bool on = GetResult();
    if (toggle->IsOn() != on) toggle->SetIsOn(on);
}

void UIDataBindToggle::OnRefreshData() {
    UIDataBindBool::OnRefreshData();
    TakeOwn(m_Toggle);
}

void UIDataBindChangeCondition::OnValueChanged() {
    // Stands before GetResult, so a nested call returns without evaluating the comparisons again.
    if (m_Changing) return;
    if (!GetResult()) return;
    UIDataBindChange* change = m_UIDataBindChange.Get();
    if (!change) return;
    m_Changing = true;
    // ChangeDataValue can throw a subscriber's exception. Clearing the flag in a destructor covers
    // that path too; a flag left true would keep this condition from ever firing again.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{m_Changing};
    change->ChangeDataValue();
}

void UIDataBindChangeCondition::OnRefreshData() {
    UIDataBindBool::OnRefreshData();
    // The first OnValueChanged runs before this, so without a change bind set in the template it
    // finds an empty handle and writes nothing.
    TakeOwn(m_UIDataBindChange);
}

}  // namespace kavo
