// The event binds of controls: each raises its bound event with the new value when its node's control
// changes (the end of editing, for the two ...End binds). The listener is added while the bind is enabled.
// The control must be on the bind's node: a bind without one logs an error when enabled and adds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "binding/ui_event_bind.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/input_field.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace kavo {

namespace detail {
// Logs that `bind` has no control of `controlType` on its node.
void LogMissingControl(const UIEventBind& bind, const TypeInfo& controlType);
}  // namespace detail

// Control: the control's class; Value: the raised parameter; Event: the control's event member.
template <class Control, class Value, auto Event>
class UIEventBindControl : public UIEventBind {
  public:
    // Filled from the node when empty at creation.
    platform::Handle<Control> m_Control;
    std::vector<EUIEventParamType> m_FilterParamType{KindOf<Value>};

    std::vector<EUIEventParamType> GetFilterParamType() const override { return m_FilterParamType; }

    void Awake() override {
        if (!m_Control) m_Control = GetComponent<Control>();
    }
    void OnEnable() override {
        Control* control = m_Control.Get();
        if (!control) {
            detail::LogMissingControl(*this, TypeOf<Control>());
            return;
        }
        (control->*Event).Add(Listener());
    }
    void OnDisable() override {
        if (Control* control = m_Control.Get()) (control->*Event).Remove(Listener());
    }

  private:
    Delegate<void(detail::EventArg<Value>)> Listener() { return {this, &UIEventBindControl::OnValueChanged}; }
    void OnValueChanged(detail::EventArg<Value> value) {
        RunLogged([&] { this->template Raise<Value>(value); });
    }
};

#define KAVO_CONTROL_BIND_(Name, Control, Value, Event)                                                \
    class Name final : public UIEventBindControl<platform::ui::Control, Value, &platform::ui::Event> { \
      public:                                                                                          \
        static void DescribeFields(platform::FieldList<Name>& f);                                      \
    };

KAVO_CONTROL_BIND_(UIEventBindToggle, Toggle, bool, Toggle::onValueChanged)
KAVO_CONTROL_BIND_(UIEventBindSlider, Slider, float, Slider::onValueChanged)
KAVO_CONTROL_BIND_(UIEventBindScrollbar, Scrollbar, float, Scrollbar::onValueChanged)
KAVO_CONTROL_BIND_(UIEventBindDropdown, Dropdown, int32_t, DropdownBase::onValueChanged)
KAVO_CONTROL_BIND_(UIEventBindDropdownRich, RichDropdown, int32_t, DropdownBase::onValueChanged)
KAVO_CONTROL_BIND_(UIEventBindInputField, InputField, std::string, InputFieldBase::onValueChanged)
KAVO_CONTROL_BIND_(UIEventBindInputFieldEnd, InputField, std::string, InputFieldBase::onEndEdit)
KAVO_CONTROL_BIND_(UIEventBindInputFieldRich, RichInputField, std::string, InputFieldBase::onValueChanged)
KAVO_CONTROL_BIND_(UIEventBindInputFieldEndRich, RichInputField, std::string, InputFieldBase::onEndEdit)

#undef KAVO_CONTROL_BIND_

}  // namespace kavo
