// Text binds: write the text form of the selected data into a label of the bind's own object, either the
// first datum's text or every selected datum composed through an authored format ("{0}/{1}"), with
// optional fixed-point text for floats, and optionally hide the label while the text is empty.
//
// The label is taken from the own object when it was not set in the template, already at the first
// application (which runs at binding, before the refresh step). A format that does not fit the selection
// is logged and leaves the label's text as it was. The per-entry text buffers are kept and reused while
// the number of selected data stays the same, so an update of short texts allocates nothing.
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

  protected:
    void OnRefreshData() override { OnInit(); }

    // Takes the label (when not set) and logs what is wrong with it.
    virtual void OnInit() = 0;
    // Enables or disables the label when present (the bind's own enabled flag is Behaviour::SetEnabled).
    virtual void SetTextEnabled(bool value) = 0;
    virtual void SetText(std::string value) = 0;
    // Takes the label again when missing; whether there is one.
    virtual bool ExistText() = 0;

  private:
    // The text of one entry into `out` (its storage reused).
    void EntryText(const UIDataSelect& entry, std::string& out) const;

    UIDataText m_Format;
    bool m_ChangeEnabled = true;
    bool m_NumberPrecision = false;
    std::string m_NumberPrecisionStr = "F1";
    std::vector<std::string> m_ParamList;
};

// The four label operations over a label class.
template <class Label>
class UIDataBindTextOf : public UIDataBindTextBase {
  public:
    platform::Handle<Label> GetText() const { return m_Text; }
    void SetTextComponent(platform::Handle<Label> label) { m_Text = std::move(label); }

  protected:
    void OnInit() override;
    void SetTextEnabled(bool value) override;
    void SetText(std::string value) override;
    bool ExistText() override;

    platform::Handle<Label> m_Text;
};

// The plain label: the two characters backslash and 'n' become a line break.
class UIDataBindText : public UIDataBindTextOf<platform::ui::Text> {
  protected:
    void SetText(std::string value) override;
};

class UIDataBindTextRich : public UIDataBindTextOf<platform::ui::RichText> {};

}  // namespace kavo
