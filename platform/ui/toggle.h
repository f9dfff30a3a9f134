// A toggle: an on/off value that a click flips.
#pragma once

#include "platform/core/delegate.h"
#include "platform/ui/selectable.h"

namespace kavo::platform::ui {

class Toggle : public Selectable, public IPointerClickHandler {
  public:
    Toggle() = default;

    // Raised with the new state when it really changes.
    MulticastDelegate<void(bool)> onValueChanged;

    bool IsOn() const { return m_isOn; }
    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }

    // A left click while the toggle accepts input flips it.
    void OnPointerClick(PointerEventData& eventData) override;

    static void DescribeFields(FieldList<Toggle>& f);

  private:
    void Set(bool value, bool notify);

    bool m_isOn = false;
};

}  // namespace kavo::platform::ui
