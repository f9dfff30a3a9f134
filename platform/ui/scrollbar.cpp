/*
 * Holds a scrollbar's value and handle size as clamped fractions and raises onValueChanged for a
 * changed value when asked.
 */
#include "platform/ui/scrollbar.h"

#include "platform/document/field_codecs.h"

#include <cmath>

namespace kavo::platform::ui {

namespace {
float Clamp01(float v) {
    // NaN needs its own test, since both comparisons are false for it and it would come back
    // unchanged.
    return std::isnan(v) ? 0.0f : v < 0 ? 0.0f : v > 1 ? 1.0f : v;
}
}  // namespace

void Scrollbar::Set(float value, bool notify) {
    const float v = Clamp01(value);
    // Compared after clamping: at 1, setting 1.5 raises nothing.
    if (v == m_value) return;
    m_value = v;
    if (notify) onValueChanged.InvokeSafe(v);
}

void Scrollbar::SetSize(float size) {
    m_size = Clamp01(size);
}

void Scrollbar::Revalidate() {
    // Loaded values are clamped in place, without an event.
    m_value = Clamp01(m_value);
    m_size = Clamp01(m_size);
}

void Scrollbar::DescribeFields(FieldList<Scrollbar>& f) {
    f.Event("onValueChanged", &Scrollbar::onValueChanged)
        .Field("value", &Scrollbar::m_value)
        .Access(&Scrollbar::Value, &Scrollbar::SetValue)
        .Notifies("onValueChanged")
        .Field("size", &Scrollbar::m_size)
        .Access(&Scrollbar::Size, &Scrollbar::SetSize)
        .AfterLoad(&Scrollbar::Revalidate);
}

KAVO_COMPONENT(Scrollbar, Selectable);

}  // namespace kavo::platform::ui
