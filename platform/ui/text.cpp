/*
 * Measures labels from their character counts and tells the canvas and layout when a label
 * changes. Both preferred sizes run Measure over VisibleText, which RichText overrides to drop its
 * tags, so markup never adds to the size. Setters that change nothing return early and mark
 * nothing dirty.
 */
#include "platform/ui/text.h"

#include "platform/document/field_codecs.h"

#include <algorithm>

namespace kavo::platform::ui {

namespace {

// In UTF-8 every byte after a character's first has the form 10xxxxxx. Skipping those counts code
// points: "é" is C3 A9, and only C3 counts.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The longest line in code points and the number of lines.
void Measure(const std::string& text, int& longest, int& lines) {
    longest = 0;
    // Each '\n' adds a line to this first one, so "ab\n" has two lines and empty text none.
    lines = text.empty() ? 0 : 1;
    int current = 0;
    for (unsigned char c : text) {
        if (c == '\n') {
            longest = std::max(longest, current);
            current = 0;
            ++lines;
        } else if (!IsContinuation(c)) {
            ++current;
        }
    }
    // The last line has no '\n' to close it, so it is compared here.
    longest = std::max(longest, current);
}

}  // namespace

void TextBase::SetText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    SetVerticesDirty();
    // The preferred size depends on the text, so layout must run again as well as the redraw.
    SetLayoutDirty();
}

void TextBase::SetFontSize(int size) {
    if (size == m_fontSize) return;
    m_fontSize = size;
    SetVerticesDirty();
    SetLayoutDirty();
}

float TextBase::PreferredWidth() const {
    int longest = 0, lines = 0;
    Measure(VisibleText(), longest, lines);
    // "ab\ncde" at size 14 gives 3 * 14 * 0.5 = 21.
    return static_cast<float>(longest) * static_cast<float>(m_fontSize) * 0.5f;
}

float TextBase::PreferredHeight() const {
    int longest = 0, lines = 0;
    Measure(VisibleText(), longest, lines);
    return static_cast<float>(lines) * static_cast<float>(m_fontSize);
}

void TextBase::DescribeFields(FieldList<TextBase>& f) {
    f.Field("text", &TextBase::m_text)
        .Access(&TextBase::GetText, &TextBase::SetText)
        .Field("fontSize", &TextBase::m_fontSize)
        .Access(&TextBase::FontSize, &TextBase::SetFontSize)
        .Property("preferredWidth", &TextBase::PreferredWidth)
        .Property("preferredHeight", &TextBase::PreferredHeight);
}

std::string RichText::VisibleText() const {
    // A tag is "<" then a letter or "/", up to the next ">"; anything else is text.
    const std::string& text = GetText();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<' && i + 1 < text.size()) {
            const char next = text[i + 1];
            const bool tagStart = next == '/' || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
            // Without a closing '>' the '<' is kept as text, as in "a <b".
            const size_t close = tagStart ? text.find('>', i) : std::string::npos;
            if (close != std::string::npos) {
                // The loop's ++i then steps past the '>', so "<b>hi</b>" yields "hi".
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

KAVO_COMPONENT(TextBase, MaskableGraphic);
KAVO_COMPONENT(Text, TextBase);
KAVO_COMPONENT(RichText, TextBase);

}  // namespace kavo::platform::ui
