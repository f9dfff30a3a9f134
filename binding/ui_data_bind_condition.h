// Condition binds that drive one component: an animation's default clip (played while the condition holds,
// stopped otherwise), a selectable's interactable flag, a toggle's on state (set only when it differs, so
// its own event fires only on a real change) and a change bind that fires when the condition holds.
//
// A bind whose component was not set in the template takes it from its own object when it first applies
// (the first application runs at binding, before the refresh step), so it shows its data from the start.
// UIDataBindChangeCondition takes its change bind only at the refresh step, and a write of that change bind
// that comes back to the condition's own data does not fire it again.
#pragma once

#include "binding/ui_data_bind_bool.h"
#include "binding/ui_data_bind_change.h"
#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"

namespace kavo {

namespace platform::ui {
class Animation;
class Selectable;
class Toggle;
}  // namespace platform::ui

class UIDataBindAnimation : public UIDataBindBool {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindAnimation>& f);
    platform::Handle<platform::ui::Animation> GetAnimation() const { return m_Animation; }
    void SetAnimation(platform::Handle<platform::ui::Animation> animation) {
        m_Animation = std::move(animation);
    }

    void OnValueChanged() override;

  protected:
    // Also turns the animation's play-on-start off.
    void OnRefreshData() override;

  private:
    platform::Handle<platform::ui::Animation> m_Animation;
};

class UIDataBindSelectable : public UIDataBindBool {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindSelectable>& f);
    platform::Handle<platform::ui::Selectable> GetSelectable() const { return m_Selectable; }
    void SetSelectable(platform::Handle<platform::ui::Selectable> selectable) {
        m_Selectable = std::move(selectable);
    }

    void OnValueChanged() override;

  protected:
    void OnRefreshData() override;

  private:
    platform::Handle<platform::ui::Selectable> m_Selectable;
};

class UIDataBindToggle : public UIDataBindBool {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindToggle>& f);
    platform::Handle<platform::ui::Toggle> GetToggle() const { return m_Toggle; }
    void SetToggle(platform::Handle<platform::ui::Toggle> toggle) { m_Toggle = std::move(toggle); }

    void OnValueChanged() override;

  protected:
    void OnRefreshData() override;

  private:
    platform::Handle<platform::ui::Toggle> m_Toggle;
};

class UIDataBindChangeCondition : public UIDataBindBool {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindChangeCondition>& f);
    platform::Handle<UIDataBindChange> DataBindChange() const { return m_UIDataBindChange; }
    void SetDataBindChange(platform::Handle<UIDataBindChange> change) {
        m_UIDataBindChange = std::move(change);
    }

    void OnValueChanged() override;

  protected:
    void OnRefreshData() override;

  private:
    platform::Handle<UIDataBindChange> m_UIDataBindChange;
    bool m_Changing = false;
};

}  // namespace kavo
