// Text labels: the plain label (Text) and the rich-text label (RichText), which reads markup tags
// ("<color=red>", "</b>", ...) as formatting rather than as characters.
//
// Preferred size, the headless engine's metric: every code point is half the font size wide and every
// line (split at '\n') one font size high; the preferred width is that of the longest line. Markup tags of
// a rich-text label take no room.
#pragma once

#include <string>

#include "platform/document/serialized_fields.h"
#include "platform/layout/layout_interfaces.h"
#include "platform/ui/graphic.h"

namespace kavo::platform::ui {

// As a layout element a label asks for its preferred size (priority 0; no min or flexible size).
class TextBase : public MaskableGraphic, public layout::ILayoutElement {
  public:
    const std::string& GetText() const { return m_text; }
    void SetText(std::string text);
    int FontSize() const { return m_fontSize; }
    void SetFontSize(int size);

    float PreferredWidth() const override;
    float PreferredHeight() const override;
    // The text as shown: without markup for a rich-text label.
    virtual std::string VisibleText() const { return m_text; }

    static void DescribeFields(FieldList<TextBase>& f);

  protected:
    TextBase() = default;

  private:
    std::string m_text;
    int m_fontSize = 14;
};

class Text : public TextBase {
  public:
    Text() = default;
};

class RichText : public TextBase {
  public:
    RichText() = default;
    std::string VisibleText() const override;
};

}  // namespace kavo::platform::ui
