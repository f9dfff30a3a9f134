// Text binds: write the text form of the selected data into a label of the bind's own object, either the
// first datum's text or every selected datum composed through an authored format ("{0}/{1}"), with
// optional fixed-point text for floats, and optionally hide the label while the text is empty.
//
// The label is taken from the own object when it was not set in the template, already at the first
// application (which runs at binding, before the refresh step). A format that does not fit the selection
// is logged and leaves the label's text as it was. A text is built once and moved into the label, and the
// list of entry texts is kept while the number of selected data stays the same, so an update of short
// texts allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "binding/ui_data_bind.h"
#include "platform/core/engine_object.h"

namespace kavo {

namespace platform::ui {
class TextBase;
class Text;
class RichText;
}  // namespace platform::ui

class UIDataBindTextBase : public UIDataBindSelectBase {
  public:
    const UIDataText& GetFormat() const { return m_Format; }
    void SetFormat(UIDataText format) { m_Format = std::move(format); }
    bool ChangeEnabled() const { return m_ChangeEnabled; }
    void SetChangeEnabled(bool value) { m_ChangeEnabled = value; }
    bool NumberPrecision() const { return m_NumberPrecision; }
    void SetNumberPrecision(bool value) { m_NumberPrecision = value; }
    // "F<n>" (fixed point with n decimals, "F" alone two); anything else falls back to the default text
    // with an error log.
    const std::string& NumberPrecisionStr() const { return m_NumberPrecisionStr; }
    void SetNumberPrecisionStr(std::string value) { m_NumberPrecisionStr = std::move(value); }

    int32_t Mask() const override { return -1; }
    void OnValueChanged() override;

    static void DescribeFields(platform::FieldList<UIDataBindTextBase>& f);

  protected:
    void OnRefreshData() override { OnInit(); }

    // Takes the label (when not set) and logs what is wrong with it.
    virtual void OnInit() = 0;
    // Takes the label again when missing; the label, or null when there is none. One update reads it once
    // and enables it and sets its text directly.
    virtual platform::ui::TextBase* ExistText() = 0;
    // The update, with the label or null.
    void Show(platform::ui::TextBase* label);
    // Turns a text into what the label class shows (a plain label reads "\\n" as a line break).
    virtual void AdaptText(std::string& text) const { (void)text; }

  private:
    // The value of an entry's datum, or null.
    static const UIDataValue* ValueOf(const UIDataSelect& entry);
    // The text of an entry's value: "" for none, fixed-point text for a float with a number precision,
    // else the value's own text.
    std::string ValueText(const UIDataValue* value) const;
    std::string FixedText(const UIDataValue& value, EUIBindDataType kind) const;
    // The first datum's text as the label shows it; enables the label by it first.
    std::string ShownText(platform::ui::TextBase& label, const UIDataSelect& entry);
    // The selection composed through the format, into the label.
    void ShowComposed(platform::ui::TextBase& label);

    // What every update reads sits at the two ends, next to the selection before and the label after, so
    // that a bind touches as few cache lines as it can (a change fans out to many binds, each touched once).
    bool m_ChangeEnabled = true;
    bool m_NumberPrecision = false;
    std::vector<std::string> m_ParamList;
    std::string m_NumberPrecisionStr = "F1";
    UIDataText m_Format;
};

// The four label operations over a label class.
template <class Label>
class UIDataBindTextOf : public UIDataBindTextBase {
  public:
    platform::Handle<Label> GetText() const { return m_Text; }
    void SetTextComponent(platform::Handle<Label> label) { m_Text = std::move(label); }
    void OnValueChanged() override;

  protected:
    void OnInit() override;
    platform::ui::TextBase* ExistText() override;

    platform::Handle<Label> m_Text;
};

// The plain label: the two characters backslash and 'n' become a line break.
class UIDataBindText : public UIDataBindTextOf<platform::ui::Text> {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindText>& f);

  protected:
    void AdaptText(std::string& text) const override;
};

class UIDataBindTextRich : public UIDataBindTextOf<platform::ui::RichText> {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindTextRich>& f);
};

}  // namespace kavo
