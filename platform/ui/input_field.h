// Input fields: an editable text. InputField shows it in a plain label, RichInputField in a rich-text
// label; they behave alike.
//
// SetText raises onValueChanged when the text really changes; SetTextWithoutNotify does not. The user's side
// is Type (keystrokes: one onValueChanged per code point taken) and EndEdit (onEndEdit with the text, when
// the field was being edited). A click, or typing, starts the editing; both need the field to accept input.
#pragma once

#include <string>

#include "platform/core/delegate.h"
#include "platform/document/serialized_fields.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace kavo::platform::ui {

class InputFieldBase : public Selectable, public IPointerClickHandler {
  public:
    MulticastDelegate<void(const std::string&)> onValueChanged;
    MulticastDelegate<void(const std::string&)> onEndEdit;

    const std::string& GetText() const { return m_text; }
    // A text longer than the character limit is cut to it.
    void SetText(std::string text) { Set(std::move(text), true); }
    void SetTextWithoutNotify(std::string text) { Set(std::move(text), false); }
    // The most code points the field holds; 0 for no limit. Negative counts as 0.
    int CharacterLimit() const { return m_characterLimit; }
    void SetCharacterLimit(int limit);

    // The label that shows the text (may be empty).
    TextBase* TextComponent() const { return m_textComponent.Get(); }
    void SetTextComponent(const Handle<TextBase>& label);

    bool IsFocused() const { return m_focused; }
    // Starts editing when the field accepts input.
    void ActivateInputField();
    // The user types `typed`: appended one code point at a time while the limit allows. Returns the number
    // of code points taken (0 when the field does not accept input).
    int Type(std::string_view typed);
    // The user ends editing: raises onEndEdit(text) when the field was being edited. True when raised.
    bool EndEdit();

    void OnPointerClick(PointerEventData& eventData) override;
    void OnDisable() override;

    static void DescribeFields(FieldList<InputFieldBase>& f);

  protected:
    InputFieldBase() = default;

  private:
    void Set(std::string text, bool notify);
    void Show();
    void Revalidate();

    std::string m_text;
    int m_characterLimit = 0;
    Handle<TextBase> m_textComponent;
    bool m_focused = false;
};

class InputField : public InputFieldBase {
  public:
    InputField() = default;
};

class RichInputField : public InputFieldBase {
  public:
    RichInputField() = default;
};

}  // namespace kavo::platform::ui
