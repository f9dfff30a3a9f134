/*
 * Keeps the state of an editable text and its label in step. Text from SetText, typing and a
 * finished load ends up in Set, which cuts it to the limit, drops it if nothing changed, refreshes
 * the label and raises onValueChanged only when asked. A click or typing sets the focus flag;
 * EndEdit and disabling clear it.
 */
#include "platform/ui/input_field.h"

#include "platform/document/field_codecs.h"

#include <algorithm>

#include "platform/ui/event_system/pointer_event_data.h"

namespace kavo::platform::ui {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 is one, while the lead byte 0xC3 and plain
// ASCII are not.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

size_t CodePoints(std::string_view s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !IsContinuation(c); }));
}

// The byte length of the first `n` code points of `s`.
size_t PrefixBytes(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t seen = 0; i < s.size(); ++i) {
        if (!IsContinuation(static_cast<unsigned char>(s[i]))) {
            // Stops at the lead byte after the n-th code point, so no character is split: for the
            // bytes 61 C3 A9 62 and n = 2 the result is 3.
            if (seen == n) break;
            ++seen;
        }
    }
    return i;
}

}  // namespace

void InputFieldBase::Set(std::string text, bool notify) {
    if (m_characterLimit > 0 && CodePoints(text) > static_cast<size_t>(m_characterLimit))
        text.resize(PrefixBytes(text, static_cast<size_t>(m_characterLimit)));
    // Compared after the cut: with limit 3, setting "abcd" over "abc" raises nothing.
    if (text == m_text) return;
    m_text = std::move(text);
    Show();
    if (notify) onValueChanged.InvokeSafe(m_text);
}

void InputFieldBase::SetCharacterLimit(int limit) {
    m_characterLimit = std::max(limit, 0);
    Set(m_text, false);
}

void InputFieldBase::SetTextComponent(const Handle<TextBase>& label) {
    m_textComponent = label;
    Show();
}

void InputFieldBase::Show() {
    if (TextBase* label = TextComponent()) label->SetText(m_text);
}

void InputFieldBase::ActivateInputField() {
    if (AcceptsInput()) m_focused = true;
}

int InputFieldBase::Type(std::string_view typed) {
    if (!AcceptsInput()) return 0;
    m_focused = true;
    int taken = 0;
    for (size_t i = 0; i < typed.size();) {
        size_t end = i + 1;
        while (end < typed.size() && IsContinuation(static_cast<unsigned char>(typed[end])))
            ++end;
        // Checked before SetText, which would otherwise cut the code point away again while it
        // still counted as taken. With limit 3 and "ab" held, typing "cde" takes one.
        if (m_characterLimit > 0 && CodePoints(m_text) >= static_cast<size_t>(m_characterLimit)) break;
        SetText(m_text + std::string(typed.substr(i, end - i)));
        ++taken;
        i = end;
    }
    return taken;
}

bool InputFieldBase::EndEdit() {
    if (!m_focused) return false;
    // Cleared before the event, so a handler that calls EndEdit again gets false instead of a
    // second onEndEdit.
    m_focused = false;
    onEndEdit.InvokeSafe(m_text);
    return true;
}

void InputFieldBase::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != input::PointerButton::Left) return;
    ActivateInputField();
}

void InputFieldBase::OnDisable() {
    Selectable::OnDisable();
    // Editing is dropped without onEndEdit.
    m_focused = false;
}

void InputFieldBase::Revalidate() {
    m_characterLimit = std::max(m_characterLimit, 0);
    std::string text = std::move(m_text);
    // Emptied first, because Set ignores a text equal to m_text and would neither cut the loaded
    // one nor show it.
    m_text.clear();
    Set(std::move(text), false);
}

void InputFieldBase::DescribeFields(FieldList<InputFieldBase>& f) {
    f.Event("onValueChanged", &InputFieldBase::onValueChanged)
        .Event("onEndEdit", &InputFieldBase::onEndEdit)
        .Field("text", &InputFieldBase::m_text)
        .Access(&InputFieldBase::GetText, &InputFieldBase::SetText)
        .Notifies("onValueChanged")
        .Field("characterLimit", &InputFieldBase::m_characterLimit)
        .Field("textComponent", &InputFieldBase::m_textComponent)
        .AfterLoad(&InputFieldBase::Revalidate);
}

KAVO_COMPONENT(InputFieldBase, Selectable, IPointerClickHandler);
KAVO_COMPONENT(InputField, InputFieldBase);
KAVO_COMPONENT(RichInputField, InputFieldBase);

}  // namespace kavo::platform::ui
