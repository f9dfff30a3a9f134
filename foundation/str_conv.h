// Conversions from configuration text to values: numbers, enumeration members and arrays.
//
// Numbers follow the platform's one grammar (platform/core/numbers.h): locale-free, surrounding white space
// allowed, integers range-checked, floats with "NaN" and "Infinity" in any case.
//
//   StrConv::ToNumber<int>("12", v);          // true, v == 12
//   StrConv::ToNumber<int>("x", 7);           // 7
//   StrConv::ToArr<int>("1|2|3");             // {1, 2, 3}
//   StrConv::ParseAny<EPanelLayer>("Pop");    // by the enumeration's registered names
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/numbers.h"
#include "platform/core/type_registry.h"

namespace kavo {

enum class NumericType : uint8_t {
    NaN = 0,
    Byte = 1,
    SByte = 2,
    Int16 = 3,
    Int32 = 4,
    Int64 = 5,
    UInt16 = 6,
    UInt32 = 7,
    UInt64 = 8,
    Float = 9,
    Double = 10,
    // Kept for the codes' sake; no C++ type maps to it.
    Decimal = 11,
};

namespace detail {

// The C++ types of the numeric table: the integer types (long and long long alike) and float and double;
// not bool, not the character types.
template <class T>
concept NumericValue = std::same_as<T, std::remove_cvref_t<T>> && Number<T>;

// The engine's name of a numeric type ("Int32", "Single"), for error texts.
template <class T>
std::string_view NumberTypeName() {
    return TypeOf<T>().Name();
}

[[noreturn]] void ThrowNumberOverflow(std::string_view typeName);
[[noreturn]] void ThrowInvalidCast(std::string_view from, std::string_view to);

// The platform's general conversion of a 64-bit float: integers round half to even and raise
// OverflowError for NaN or out of range; float narrows (an infinity beyond its range); bool is "not zero".
// Any other type raises CastError.
template <class T>
T ConvertDouble(double v) {
    if constexpr (std::same_as<T, double>) {
        return v;
    } else if constexpr (std::same_as<T, float>) {
        if (v > static_cast<double>(std::numeric_limits<float>::max()))
            return std::numeric_limits<float>::infinity();
        if (v < -static_cast<double>(std::numeric_limits<float>::max()))
            return -std::numeric_limits<float>::infinity();
        return static_cast<float>(v);
    } else if constexpr (std::same_as<T, bool>) {
        return v != 0.0;
    } else if constexpr (NumericValue<T>) {
        const std::optional<T> r = NearestInteger<T>(v);
        if (!r) ThrowNumberOverflow(NumberTypeName<T>());
        return *r;
    } else {
        ThrowInvalidCast("Double", TypeOf<T>().Name());
    }
}

}  // namespace detail

class StrConv {
  public:
    StrConv() = delete;

    // List separators, by nesting level.
    static constexpr std::string_view ArrSplitLv1 = "|";
    static constexpr std::string_view ArrSplitLv2 = "*";
    static constexpr std::string_view ArrSplitLv3 = "$";
    static constexpr std::string_view ArrSplitLv4 = "#";
    static constexpr char ChrArrSplitLv1 = '|';
    static constexpr char ChrArrSplitLv2 = '*';
    static constexpr char ChrArrSplitLv3 = '$';
    static constexpr char ChrArrSplitLv4 = '#';

    // Fixed-type readers: true with the value; false with 0 for empty text (silently) and for text that does
    // not parse (after an error log: "UInt16.TryParse error", "UInt32.TryParse error", "Int32.TryParse
    // error", "Byte.TryParse error", "float.TryParse error").
    static bool ToU16(std::string_view valueIn, uint16_t& valueOut);
    static bool ToU32(std::string_view valueIn, uint32_t& valueOut);
    static bool ToI32(std::string_view valueIn, int32_t& valueOut);
    static bool ToByte(std::string_view valueIn, uint8_t& valueOut);
    // The float times `per`.
    static bool ToFloat(std::string_view valueIn, float& valueOut, float per);

    // Plain readers: 0 when the text does not parse, no log.
    static uint32_t ToU32(std::string_view value);
    static uint64_t ToU64(std::string_view value);
    static int32_t ToI32(std::string_view value);
    // The text as a 32-bit unsigned integer times 0.001.
    static float ToPer1000(std::string_view value);

    // True with the value when T is a numeric type and the text parses as one; false with T's default
    // otherwise. Never raises.
    template <class T>
    static bool ToNumber(std::string_view input, T& output) {
        if constexpr (detail::NumericValue<T>) {
            T v{};
            if (TryParseNumber(input, v)) {
                output = v;
                return true;
            }
        }
        output = T{};
        return false;
    }
    // The parsed value, or defValue. (A non-const lvalue as the second argument selects the form above.)
    template <class T>
    static T ToNumber(std::string_view input, const T& defValue = T{}) {
        T v{};
        return ToNumber<T>(input, v) ? v : defValue;
    }

    // A member name (exact case) or an integer text of the enumeration; text that names no member raises
    // ArgumentError. The out form always returns true.
    template <Enumeration T>
    static T ToEnum(std::string_view value) {
        T out{};
        if (!TryParseEnum(value, out)) ThrowEnumParse(value);
        return out;
    }
    template <Enumeration TEnum>
    static bool ToEnum(std::string_view valueIn, TEnum& valueOut) {
        valueOut = ToEnum<TEnum>(valueIn);
        return true;
    }

    // An enumeration by ToEnum; a text as it stands; an integer type exactly when the text is an integer in
    // its range; bool from "True"/"False"; otherwise the text read as a 64-bit float (T's default when it
    // does not parse) and converted by detail::ConvertDouble (integers round half to even). A failed
    // conversion logs "Error:" + its message and gives T's default.
    template <class T>
    static T ParseAny(std::string_view value) {
        if constexpr (Enumeration<T>) {
            return ToEnum<T>(value);
        } else if constexpr (std::same_as<T, std::string>) {
            return std::string(value);
        } else {
            if constexpr (detail::NumericValue<T> && std::integral<T>) {
                T exact{};
                if (TryParseNumber(value, exact)) return exact;
            }
            if constexpr (std::same_as<T, bool>) {
                bool b = false;
                if (TryParseBool(value, b)) return b;
            }
            double d = 0;
            if (!TryParseDouble(value, d)) return T{};
            try {
                return detail::ConvertDouble<T>(d);
            } catch (const std::exception& e) {
                LogConversionError(e);
                return T{};
            }
        }
    }

    // Splits at every occurrence of `separator` (empty parts kept; an empty separator keeps the text
    // whole); empty text gives an empty array. Texts are the parts; any other T maps each part through
    // `parse`, which is then required (NullReferenceError "如果项非string类型，则必需设置解析器").
    // Always returns true.
    template <class T>
    static bool ToArr(std::string_view valueIn, std::string_view separator, std::vector<T>& valueOut,
                      const std::function<T(std::string_view)>& parse) {
        valueOut.clear();
        if (valueIn.empty()) return true;
        const std::vector<std::string_view> parts = Split(valueIn, separator);
        if constexpr (std::same_as<T, std::string>) {
            valueOut.assign(parts.begin(), parts.end());
        } else {
            if (!parse) ThrowMissingParser();
            valueOut.reserve(parts.size());
            for (std::string_view part : parts)
                valueOut.push_back(parse(part));
        }
        return true;
    }
    // ToArr with ParseAny<T> for each part.
    template <class T>
    static std::vector<T> ToArr(std::string_view value, std::string_view separator = ArrSplitLv1) {
        std::vector<T> out;
        ToArr<T>(value, separator, out, [](std::string_view part) { return ParseAny<T>(part); });
        return out;
    }
    // Maps each text in order.
    template <class T>
    static std::vector<T> ToArr(std::span<const std::string> values,
                                const std::function<T(std::string_view)>& parse) {
        if (!parse) ThrowMissingParser();
        std::vector<T> out;
        out.reserve(values.size());
        for (const std::string& v : values)
            out.push_back(parse(v));
        return out;
    }

    // The parts of `text` between occurrences of `separator`, empty ones included; the whole text when the
    // separator is empty.
    static std::vector<std::string_view> Split(std::string_view text, std::string_view separator);

  private:
    [[noreturn]] static void ThrowEnumParse(std::string_view value);
    [[noreturn]] static void ThrowMissingParser();
    static void LogConversionError(const std::exception& e);
};

}  // namespace kavo
