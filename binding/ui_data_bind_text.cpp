#include "binding/ui_data_bind_text.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>
#include <span>
#include <utility>

#include "binding/ui_data_helper.h"
#include "foundation/logger.h"
#include "platform/core/format.h"
#include "platform/core/numbers.h"
#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text.h"

namespace kavo {

void UIDataBindTextBase::DescribeFields(platform::FieldList<UIDataBindTextBase>& f) {
    f.Field("m_Format", &UIDataBindTextBase::m_Format)
        .Field("m_ChangeEnabled", &UIDataBindTextBase::m_ChangeEnabled)
        .Field("m_NumberPrecision", &UIDataBindTextBase::m_NumberPrecision)
        .Field("m_NumberPrecisionStr", &UIDataBindTextBase::m_NumberPrecisionStr);
}

void UIDataBindText::DescribeFields(platform::FieldList<UIDataBindText>& f) {
    f.Field<platform::Handle<platform::ui::Text>>("m_Text", &UIDataBindText::m_Text);
}

void UIDataBindTextRich::DescribeFields(platform::FieldList<UIDataBindTextRich>& f) {
    f.Field<platform::Handle<platform::ui::RichText>>("m_Text", &UIDataBindTextRich::m_Text);
}

KAVO_COMPONENT(UIDataBindTextBase, UIDataBindSelectBase);
KAVO_COMPONENT(UIDataBindText, UIDataBindTextBase);
KAVO_COMPONENT(UIDataBindTextRich, UIDataBindTextBase);

namespace {

// The decimals of a fixed-point format ("F1", "f3", "F"), else -1.
int FixedDecimals(std::string_view format) {
    if (format.empty() || (format[0] != 'F' && format[0] != 'f')) return -1;
    if (format.size() == 1) return 2;
    int decimals = -1;
    const char* end = format.data() + format.size();
    auto [ptr, ec] = std::from_chars(format.data() + 1, end, decimals);
    if (ec != std::errc() || ptr != end || decimals < 0 || decimals > 15) return -1;
    return decimals;
}

template <size_t... I>
void ComposeN(std::string& out, std::string_view format, const std::vector<std::string>& texts,
              std::index_sequence<I...>) {
    const FormatArg args[] = {FormatArg(texts[I])...};
    FormatListTo(out, format, std::span<const FormatArg>(args));
}

// The format over the entry texts into `out`; up to eight without a list of arguments on the heap.
void Compose(std::string& out, std::string_view format, const std::vector<std::string>& texts) {
    switch (texts.size()) {
        case 1:
            return ComposeN(out, format, texts, std::make_index_sequence<1>{});
        case 2:
            return ComposeN(out, format, texts, std::make_index_sequence<2>{});
        case 3:
            return ComposeN(out, format, texts, std::make_index_sequence<3>{});
        case 4:
            return ComposeN(out, format, texts, std::make_index_sequence<4>{});
        case 5:
            return ComposeN(out, format, texts, std::make_index_sequence<5>{});
        case 6:
            return ComposeN(out, format, texts, std::make_index_sequence<6>{});
        case 7:
            return ComposeN(out, format, texts, std::make_index_sequence<7>{});
        case 8:
            return ComposeN(out, format, texts, std::make_index_sequence<8>{});
        default: {
            std::unique_ptr<FormatArg[]> args(new FormatArg[texts.size()]);
            for (size_t i = 0; i < texts.size(); ++i)
                args[i] = FormatArg(texts[i]);
            FormatListTo(out, format, std::span<const FormatArg>(args.get(), texts.size()));
        }
    }
}

}  // namespace

const UIDataValue* UIDataBindTextBase::ValueOf(const UIDataSelect& entry) {
    const UIData* data = entry.Data().get();
    return data ? data->DataValue().get() : nullptr;
}

std::string UIDataBindTextBase::ValueText(const UIDataValue* shown) const {
    if (!shown) return std::string();
    const UIDataValue& value = *shown;
    if (m_NumberPrecision) {
        const EUIBindDataType kind = value.UIBindDataType();
        if (kind == EUIBindDataType::Float || kind == EUIBindDataType::Double) return FixedText(value, kind);
    }
    return value.ToString();
}

std::string UIDataBindTextBase::FixedText(const UIDataValue& value, EUIBindDataType kind) const {
    const int decimals = FixedDecimals(m_NumberPrecisionStr);
    if (decimals >= 0) {
        const double number = kind == EUIBindDataType::Float ? UIDataHelper::GetValue<float>(value)
                                                             : UIDataHelper::GetValue<double>(value);
        return ToFixedText(number, decimals);
    }
    Logger::LogErrorContext(this, Name() + " unsupported number format \"" + m_NumberPrecisionStr +
                                      "\"; the default text is shown");
    return value.ToString();
}

void UIDataBindTextBase::OnValueChanged() {
    Show(ExistText());
}

void UIDataBindTextBase::Show(platform::ui::TextBase* label) {
    if (!label) return;
    const auto& entries = m_DataSelectDic.Entries();
    if (entries.empty()) {
        if (m_ChangeEnabled) label->SetEnabled(false);
        label->SetText(std::string());
        return;
    }
    if (m_Format && !m_Format->empty()) {
        ShowComposed(*label);
        return;
    }
    // The common case, one datum shown as it is: its text is built in the label's argument, as a bare
    // setter would build it.
    label->SetText(ShownText(*label, entries.front().second));
}

std::string UIDataBindTextBase::ShownText(platform::ui::TextBase& label, const UIDataSelect& entry) {
    const UIDataValue* value = ValueOf(entry);
    std::string text = ValueText(value);
    if (m_ChangeEnabled) label.SetEnabled(!text.empty());
    // Only a text value's text can hold a backslash; the texts of numbers, vectors and colours (and the
    // type names lists show) go as they are, without a scan per update.
    if (value && value->UIBindDataType() == EUIBindDataType::String) AdaptText(text);
    return text;
}

void UIDataBindTextBase::ShowComposed(platform::ui::TextBase& label) {
    const auto& entries = m_DataSelectDic.Entries();
    // The list of entry texts is kept from one update to the next, so that composing allocates no list.
    if (m_ParamList.size() != entries.size()) m_ParamList.assign(entries.size(), std::string());
    for (size_t i = 0; i < entries.size(); ++i)
        m_ParamList[i] = ValueText(ValueOf(entries[i].second));
    if (m_ChangeEnabled) label.SetEnabled(true);
    std::string text;
    try {
        Compose(text, *m_Format, m_ParamList);
    } catch (const std::exception& e) {
        Logger::LogError(Name() + " 字符串拼接Format 出错请检查是否有拼写错误  " + *m_Format);
        Logger::LogError(e.what());
        return;
    }
    AdaptText(text);
    label.SetText(std::move(text));
}

template <class Label>
void UIDataBindTextOf<Label>::OnInit() {
    if (!m_Text) m_Text = GetComponent<Label>();
    Label* label = m_Text.Get();
    if (!label) {
        Logger::LogError(Name() + " 错误没有 Text 组件");
    } else if (!ChangeEnabled() && !label->Enabled()) {
        Logger::LogError(Name() + " 当前文本禁止修改Enabled 且当前处于隐藏状态 可能会出现问题 请检查");
    }
}

template <class Label>
platform::ui::TextBase* UIDataBindTextOf<Label>::ExistText() {
    if (Label* label = m_Text.Get()) return label;
    m_Text = GetComponent<Label>();
    return m_Text.Get();
}

template <class Label>
void UIDataBindTextOf<Label>::OnValueChanged() {
    // The label class is known here: its lookup is not one more virtual call per update.
    Show(UIDataBindTextOf::ExistText());
}

template class UIDataBindTextOf<platform::ui::Text>;
template class UIDataBindTextOf<platform::ui::RichText>;

namespace {

[[gnu::noinline]] void BreakLines(std::string& text) {
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
}

}  // namespace

void UIDataBindText::AdaptText(std::string& text) const {
    // Most texts are short and have no backslash at all: a plain scan finds that sooner than a call.
    if (std::find(text.begin(), text.end(), '\\') != text.end()) BreakLines(text);
}

}  // namespace kavo
