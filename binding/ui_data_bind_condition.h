// Condition binds that drive one component: a selectable's interactable flag and a change bind that fires
// when the condition holds.
//
// A bind whose component was not set in the template takes it from its own object when it first applies
// (the first application runs at binding, before the refresh step), so it shows its data from the start.
// UIDataBindChangeCondition takes its change bind only at the refresh step, and a write of that change bind
// that comes back to the condition's own data does not fire it again.
#pragma once

#include "binding/ui_data_bind_bool.h"
#include "binding/ui_data_bind_change.h"
#include "platform/core/engine_object.h"

namespace kavo {

namespace platform::ui {
class Selectable;
}

class UIDataBindSelectable : public UIDataBindBool {
  public:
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

class UIDataBindChangeCondition : public UIDataBindBool {
  public:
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
