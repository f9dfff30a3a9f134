// A slider: a value kept within [min, max] (whole numbers if asked), with a change event.
// Main thread only, as every widget: widgets are components of the scene graph.
#pragma once

#include <cmath>

#include "platform/core/delegate.h"
#include "platform/engine/mathf.h"
#include "platform/ui/selectable.h"

namespace kavo::platform::ui {

class Slider : public Selectable {
  public:
    Slider() = default;

    // Raised with the new value when the value really changes (not when a set leaves it as it was). A
    // listener's exception is logged and the others still run.
    MulticastDelegate<void(float)> onValueChanged;

    float Value() const { return m_value; }
    // Clamped to [min, max] (as the engine clamps: below min gives min, else above max gives max), rounded
    // half to even with whole numbers; NaN gives min.
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    float MinValue() const { return m_minValue; }
    void SetMinValue(float value);
    float MaxValue() const { return m_maxValue; }
    void SetMaxValue(float value);
    bool WholeNumbers() const { return m_wholeNumbers; }
    void SetWholeNumbers(bool value);
    // The value as a fraction of the range (0 for an empty range).
    float NormalizedValue() const;
    void SetNormalizedValue(float value);

    static void DescribeFields(FieldList<Slider>& f);

  private:
    // Inline: setting a value is the per-frame path of bars and binds.
    float Clamp(float value) const {
        if (std::isnan(value)) return m_minValue;
        float v = value < m_minValue ? m_minValue : value > m_maxValue ? m_maxValue : value;
        if (m_wholeNumbers) v = Mathf::Round(v);
        return v;
    }
    void Set(float value, bool notify) {
        const float v = Clamp(value);
        // Compare bits-free: a stored NaN (never produced here) would otherwise always "change".
        if (v == m_value) return;
        m_value = v;
        if (notify) onValueChanged.InvokeSafe(v);
    }
    void Revalidate() { Set(m_value, false); }

    float m_minValue = 0;
    float m_maxValue = 1;
    bool m_wholeNumbers = false;
    float m_value = 0;
};

}  // namespace kavo::platform::ui
