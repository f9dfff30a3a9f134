// A scrollbar: a value and a handle size, both fractions in [0, 1].
#pragma once

#include "platform/core/delegate.h"
#include "platform/ui/selectable.h"

namespace kavo::platform::ui {

class Scrollbar : public Selectable {
  public:
    Scrollbar() = default;

    // Raised with the new value when it really changes.
    MulticastDelegate<void(float)> onValueChanged;

    // Clamped to [0, 1]; NaN gives 0.
    float Value() const { return m_value; }
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    // The handle's share of the track, clamped to [0, 1]; NaN gives 0. Raises nothing.
    float Size() const { return m_size; }
    void SetSize(float size);

    static void DescribeFields(FieldList<Scrollbar>& f);

  private:
    void Set(float value, bool notify);
    void Revalidate();

    float m_value = 0;
    float m_size = 0.2f;
};

}  // namespace kavo::platform::ui
