// Dropdowns: a list of options and the index of the chosen one. Dropdown shows its caption in a plain
// label, RichDropdown in a rich-text label; they behave alike.
//
// The value is kept in [0, options − 1] (0 without options). A value setter clamps first and raises
// onValueChanged only when the clamped value differs; with no options it is ignored. Replacing or clearing
// the options clamps the value without an event. A click opens the list; ChooseOption is the user picking
// an entry from it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/document/serialized_fields.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace kavo::platform::ui {

struct OptionData {
    std::string text;
    AssetRef image;

    KAVO_FIELDS(OptionData, text, image)
    friend bool operator==(const OptionData&, const OptionData&) = default;
};

class DropdownBase : public Selectable, public IPointerClickHandler {
  public:
    // Raised with the new index when it really changes.
    MulticastDelegate<void(int)> onValueChanged;

    const std::vector<OptionData>& Options() const { return m_options; }
    void SetOptions(std::vector<OptionData> options);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();

    int Value() const { return m_value; }
    void SetValue(int value) { Set(value, true); }
    void SetValueWithoutNotify(int value) { Set(value, false); }

    // The label that shows the chosen option's text (may be empty).
    TextBase* CaptionText() const { return m_captionText.Get(); }
    void SetCaptionText(const Handle<TextBase>& label);
    // Writes the chosen option's text into the caption.
    void RefreshShownValue();

    // The list is open (a click opened it; a choice or Hide closes it).
    bool IsExpanded() const { return m_expanded; }
    void Show();
    void Hide() { m_expanded = false; }
    // The user picks entry `index` of the list: refused (false) when the dropdown does not accept input or
    // `index` is not an option; otherwise the value becomes `index` (raising onValueChanged when it changed)
    // and the list closes.
    bool ChooseOption(int index);

    void OnPointerClick(PointerEventData& eventData) override;

    static void DescribeFields(FieldList<DropdownBase>& f);

  protected:
    DropdownBase() = default;

  private:
    void Set(int value, bool notify);
    int Clamp(int value) const;
    void Revalidate();

    std::vector<OptionData> m_options;
    int m_value = 0;
    Handle<TextBase> m_captionText;
    bool m_expanded = false;
};

class Dropdown : public DropdownBase {
  public:
    Dropdown() = default;
};

class RichDropdown : public DropdownBase {
  public:
    RichDropdown() = default;
};

}  // namespace kavo::platform::ui
