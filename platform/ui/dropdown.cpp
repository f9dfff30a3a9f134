/*
 * Keeps a chosen index in step with a list of options and with the caption that shows the choice.
 * SetValue and ChooseOption both end in Set, which clamps, stores, rewrites the caption and only
 * then raises onValueChanged. Changes to the option list rewrite the caption themselves and raise
 * nothing.
 */
#include "platform/ui/dropdown.h"

#include "platform/document/field_codecs.h"

#include <algorithm>

#include "platform/ui/event_system/pointer_event_data.h"

namespace kavo::platform::ui {

int DropdownBase::Clamp(int value) const {
    // Without options the upper bound below would be -1, under the lower one, which std::clamp
    // does not allow.
    if (m_options.empty()) return 0;
    return std::clamp(value, 0, static_cast<int>(m_options.size()) - 1);
}

void DropdownBase::Set(int value, bool notify) {
    if (m_options.empty()) return;
    const int v = Clamp(value);
    // Compared after clamping: with three options and value 2, setting 7 gives 2 again and raises
    // nothing.
    if (v == m_value) return;
    m_value = v;
    RefreshShownValue();
    if (notify) onValueChanged.InvokeSafe(v);
}

void DropdownBase::SetOptions(std::vector<OptionData> options) {
    m_options = std::move(options);
    // An index that still fits is kept, else it moves to the last option: 4 becomes 2 with three
    // options.
    m_value = Clamp(m_value);
    RefreshShownValue();
}

void DropdownBase::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts)
        m_options.push_back(OptionData{t, {}});
    // The list only grew, so the index still fits; a list that was empty now has a text to show.
    RefreshShownValue();
}

void DropdownBase::ClearOptions() {
    m_options.clear();
    m_value = 0;
    RefreshShownValue();
}

void DropdownBase::SetCaptionText(const Handle<TextBase>& label) {
    m_captionText = label;
    RefreshShownValue();
}

void DropdownBase::RefreshShownValue() {
    TextBase* caption = CaptionText();
    if (!caption) return;
    caption->SetText(m_options.empty() ? std::string() : m_options[static_cast<size_t>(m_value)].text);
}

void DropdownBase::Show() {
    if (AcceptsInput()) m_expanded = true;
}

bool DropdownBase::ChooseOption(int index) {
    if (!AcceptsInput() || index < 0 || index >= static_cast<int>(m_options.size())) return false;
    // Closed before the value is set, so a listener of onValueChanged already finds the list
    // closed.
    m_expanded = false;
    SetValue(index);
    return true;
}

void DropdownBase::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != input::PointerButton::Left) return;
    Show();
}

void DropdownBase::Revalidate() {
    m_value = Clamp(m_value);
}

void DropdownBase::DescribeFields(FieldList<DropdownBase>& f) {
    f.Event("onValueChanged", &DropdownBase::onValueChanged)
        .Field("options", &DropdownBase::m_options)
        .Field("value", &DropdownBase::m_value)
        .Access(&DropdownBase::Value, &DropdownBase::SetValue)
        .Notifies("onValueChanged")
        .Field("captionText", &DropdownBase::m_captionText)
        .AfterLoad(&DropdownBase::Revalidate);
}

KAVO_COMPONENT(DropdownBase, Selectable, IPointerClickHandler);
KAVO_COMPONENT(Dropdown, DropdownBase);
KAVO_COMPONENT(RichDropdown, DropdownBase);

}  // namespace kavo::platform::ui
