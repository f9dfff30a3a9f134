#include "foundation/str_conv.h"

#include <charconv>

#include "foundation/logger.h"
#include "platform/core/format.h"

namespace kavo {

KAVO_ENUM(NumericType, NaN, Byte, SByte, Int16, Int32, Int64, UInt16, UInt32, UInt64, Float, Double, Decimal);

namespace {

// The one route to the error log of this file.
void LogError(std::string_view text) {
    Logger::LogError(text);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Splits a trimmed number text into its sign and the rest; false when nothing follows the sign.
bool TakeSign(std::string_view& text, bool& negative) {
    text = Trim(text);
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    return !text.empty();
}

bool AllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

// Decimal digits into their magnitude; false on overflow of 64 bits.
bool Magnitude(std::string_view digits, uint64_t& out) {
    if (!AllDigits(digits)) return false;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

// The digits, point and exponent of a float without its sign: what from_chars may see. from_chars alone
// would also take "inf", hexadecimal and other forms the platform's grammar does not have.
bool IsPlainFloat(std::string_view text) {
    size_t i = 0, mantissa = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++mantissa;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++mantissa;
        }
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (i == text.size()) return false;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
    }
    return i == text.size();
}

template <class F>
bool ParseFloating(std::string_view text, F& out) {
    bool negative = false;
    if (!TakeSign(text, negative)) return false;
    if (EqualsIgnoreCase(text, "NaN")) {
        out = std::numeric_limits<F>::quiet_NaN();
        return true;
    }
    if (EqualsIgnoreCase(text, "Infinity")) {
        out = negative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
        return true;
    }
    if (!IsPlainFloat(text)) return false;
    F v{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // Out of range may leave ptr short of the end (the libraries differ); the grammar was checked above.
    if (r.ec == std::errc::result_out_of_range) {
        // Too large reads as an infinity, too small as zero. Only the magnitude's order tells which; a
        // long double has the range to tell it for any text of sensible length.
        long double wide = 0;
        auto w = std::from_chars(text.data(), text.data() + text.size(), wide, std::chars_format::general);
        const bool huge = w.ec == std::errc() ? wide > 1.0L
                                              : text.find_first_of("eE") != std::string_view::npos &&
                                                    text.find('-') == std::string_view::npos;
        v = huge ? std::numeric_limits<F>::infinity() : F{0};
    } else if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return false;
    }
    out = negative ? -v : v;
    return true;
}

}  // namespace

namespace detail {

bool ParseInt64Text(std::string_view text, int64_t& out) {
    bool negative = false;
    uint64_t m = 0;
    if (!TakeSign(text, negative) || !Magnitude(text, m)) return false;
    if (negative) {
        if (m > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) return false;
        out = m == 0 ? 0 : static_cast<int64_t>(0 - m);  // two's complement of the magnitude, no overflow
    } else {
        if (m > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        out = static_cast<int64_t>(m);
    }
    return true;
}

bool ParseUInt64Text(std::string_view text, uint64_t& out) {
    bool negative = false;
    uint64_t m = 0;
    if (!TakeSign(text, negative) || !Magnitude(text, m)) return false;
    if (negative && m != 0) return false;  // "-0" is zero
    out = m;
    return true;
}

bool ParseDoubleText(std::string_view text, double& out) {
    return ParseFloating(text, out);
}

bool ParseFloatText(std::string_view text, float& out) {
    return ParseFloating(text, out);
}

bool ParseBoolText(std::string_view text, bool& out) {
    text = Trim(text);
    if (EqualsIgnoreCase(text, "True")) {
        out = true;
        return true;
    }
    if (EqualsIgnoreCase(text, "False")) {
        out = false;
        return true;
    }
    return false;
}

void ThrowNumberOverflow(std::string_view typeName) {
    std::string what;
    if (typeName == "Byte") {
        what = "an unsigned byte";
    } else if (typeName == "SByte") {
        what = "a signed byte";
    } else {
        what = std::string(typeName.starts_with("Int") ? "an " : "a ") + std::string(typeName);
    }
    throw OverflowError(Format("Value was either too large or too small for {0}.", what));
}

void ThrowInvalidCast(std::string_view from, std::string_view to) {
    throw CastError(Format("Invalid cast from '{0}' to '{1}'.", from, to));
}

}  // namespace detail

namespace {

template <class T>
bool FixedRead(std::string_view valueIn, T& valueOut, std::string_view errorText) {
    valueOut = 0;
    if (valueIn.empty()) return false;
    T v{};
    if (!detail::ParseNumberText(valueIn, v)) {
        LogError(errorText);
        return false;
    }
    valueOut = v;
    return true;
}

template <class T>
T PlainRead(std::string_view value) {
    T v{};
    return detail::ParseNumberText(value, v) ? v : T{0};
}

}  // namespace

bool StrConv::ToU16(std::string_view valueIn, uint16_t& valueOut) {
    return FixedRead(valueIn, valueOut, "UInt16.TryParse error");
}

bool StrConv::ToU32(std::string_view valueIn, uint32_t& valueOut) {
    return FixedRead(valueIn, valueOut, "UInt32.TryParse error");
}

bool StrConv::ToI32(std::string_view valueIn, int32_t& valueOut) {
    return FixedRead(valueIn, valueOut, "Int32.TryParse error");
}

bool StrConv::ToByte(std::string_view valueIn, uint8_t& valueOut) {
    return FixedRead(valueIn, valueOut, "Byte.TryParse error");
}

bool StrConv::ToFloat(std::string_view valueIn, float& valueOut, float per) {
    if (!FixedRead(valueIn, valueOut, "float.TryParse error")) return false;
    valueOut *= per;
    return true;
}

uint32_t StrConv::ToU32(std::string_view value) {
    return PlainRead<uint32_t>(value);
}

uint64_t StrConv::ToU64(std::string_view value) {
    return PlainRead<uint64_t>(value);
}

int32_t StrConv::ToI32(std::string_view value) {
    return PlainRead<int32_t>(value);
}

float StrConv::ToPer1000(std::string_view value) {
    return static_cast<float>(PlainRead<uint32_t>(value) * 0.001);
}

std::vector<std::string_view> StrConv::Split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    if (separator.empty()) {
        parts.push_back(text);
        return parts;
    }
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

void StrConv::ThrowEnumParse(std::string_view value) {
    if (Trim(value).empty()) throw ArgumentError("Must specify valid information for parsing in the string.");
    throw ArgumentError(Format("Requested value '{0}' was not found.", value));
}

void StrConv::ThrowMissingParser() {
    throw NullReferenceError("如果项非string类型，则必需设置解析器");
}

void StrConv::LogConversionError(const std::exception& e) {
    // The engine would append the stack trace; C++ has none to give here.
    LogError(std::string("Error:") + e.what());
}

}  // namespace kavo
