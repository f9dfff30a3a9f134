/*
 * Turns configuration text into numbers, splits lists, and holds the error paths that the header's
 * templates call. The fixed-type readers go through FixedRead, which logs non-empty text that does
 * not parse, and the plain ones through PlainRead, which gives 0 without a log. Both leave the
 * parsing to TryParseNumber. No state is kept between calls, so they may come in any order.
 */
#include "foundation/str_conv.h"

#include "foundation/logger.h"
#include "platform/core/format.h"

namespace kavo {

KAVO_ENUM(NumericType, NaN, Byte, SByte, Int16, Int32, Int64, UInt16, UInt32, UInt64, Float, Double, Decimal);

namespace {

// The one route to the error log of this file.
void LogError(std::string_view text) {
    Logger::LogError(text);
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}

}  // namespace

namespace detail {

void ThrowNumberOverflow(std::string_view typeName) {
    std::string what;
    if (typeName == "Byte") {
        what = "an unsigned byte";
    } else if (typeName == "SByte") {
        what = "a signed byte";
    } else {
        // Picks the article by prefix: "Int32" gives "an Int32", while "UInt16" gives "a UInt16".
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
    // Zeroed before any check, so a caller that ignores a false result sees 0 and not its old
    // value.
    valueOut = 0;
    if (valueIn.empty()) return false;
    T v{};
    if (!TryParseNumber(valueIn, v)) {
        LogError(errorText);
        return false;
    }
    valueOut = v;
    return true;
}

template <class T>
T PlainRead(std::string_view value) {
    T v{};
    return TryParseNumber(value, v) ? v : T{0};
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
    // A failed read returns before the scaling and leaves 0; "2.5" with `per` 2 gives 5.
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
    // 0.001 is a double, so the product is formed in double and only the result narrows to float:
    // "1500" gives 1.5.
    return static_cast<float>(PlainRead<uint32_t>(value) * 0.001);
}

// The parts are views into `text`, so its buffer must outlive them. "a||b|" split at "|" gives
// "a", "", "b" and "". Empty text gives one empty part here; ToArr returns before this call to
// give none.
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
        // Resumes past the whole separator, so matches never overlap: "aaa" split at "aa" gives ""
        // and "a".
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

void StrConv::ThrowEnumParse(std::string_view value) {
    if (IsBlank(value)) throw ArgumentError("Must specify valid information for parsing in the string.");
    throw ArgumentError(Format("Requested value '{0}' was not found.", value));
}

void StrConv::ThrowMissingParser() {
    throw NullReferenceError("如果项非string类型，则必需设置解析器");
}

void StrConv::LogConversionError(const std::exception& e) {
    LogError("Error:" + DescribeException(e));
}

}  // namespace kavo
