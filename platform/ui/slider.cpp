/*
 * Keeps a slider's stored value consistent with its bounds and whole-number mode. A changed bound
 * or mode is stored first, then the current value goes back through Set, which clamps it and
 * raises the event only if the result differs. The normalized accessors map the same value to and
 * from a fraction of the range.
 */
#include "platform/ui/slider.h"

#include <cmath>

#include "platform/document/field_codecs.h"
#include "platform/engine/mathf.h"

namespace kavo::platform::ui {

float Slider::Clamp(float value) const {
    if (std::isnan(value)) return m_minValue;
    float v = value < m_minValue ? m_minValue : value > m_maxValue ? m_maxValue : value;
    if (m_wholeNumbers) v = Mathf::Round(v);
    return v;
}

void Slider::Set(float value, bool notify) {
    const float v = Clamp(value);
    // Compare bits-free: a stored NaN (never produced here) would otherwise always "change".
    if (v == m_value) return;
    m_value = v;
    if (notify) onValueChanged.InvokeSafe(v);
}

void Slider::SetMinValue(float value) {
    if (value == m_minValue) return;
    m_minValue = value;
    // Runs after the new bound is stored, since Clamp reads it. With range 0 to 1 and value 0.2, a
    // minimum of 0.5 moves the value to 0.5 and notifies.
    Set(m_value, true);
}

void Slider::SetMaxValue(float value) {
    if (value == m_maxValue) return;
    m_maxValue = value;
    Set(m_value, true);
}

void Slider::SetWholeNumbers(bool value) {
    if (value == m_wholeNumbers) return;
    m_wholeNumbers = value;
    Set(m_value, true);
}

float Slider::NormalizedValue() const {
    // Avoids dividing by a range of practically zero width.
    if (Mathf::Approximately(m_minValue, m_maxValue)) return 0;
    return Mathf::InverseLerp(m_minValue, m_maxValue, m_value);
}

void Slider::SetNormalizedValue(float value) {
    // Whole numbers still apply: over 0 to 10, 0.25 gives 2.5, stored as 2, so NormalizedValue
    // then reads 0.2.
    SetValue(Mathf::Lerp(m_minValue, m_maxValue, value));
}

void Slider::DescribeFields(FieldList<Slider>& f) {
    f.Event("onValueChanged", &Slider::onValueChanged)
        .Field("minValue", &Slider::m_minValue)
        .Access(&Slider::MinValue, &Slider::SetMinValue)
        .Field("maxValue", &Slider::m_maxValue)
        .Access(&Slider::MaxValue, &Slider::SetMaxValue)
        .Field("wholeNumbers", &Slider::m_wholeNumbers)
        .Access(&Slider::WholeNumbers, &Slider::SetWholeNumbers)
        .Field("value", &Slider::m_value)
        .Access(&Slider::Value, &Slider::SetValue)
        .Notifies("onValueChanged")
        .Property("normalizedValue", &Slider::NormalizedValue, &Slider::SetNormalizedValue)
        .AfterLoad(&Slider::Revalidate);
}

KAVO_COMPONENT(Slider, Selectable);

}  // namespace kavo::platform::ui
