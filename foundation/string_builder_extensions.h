// Appends numbers to a text builder digit by digit, without intermediate texts, for per-frame text such as
// counters and timers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavo {

struct StringBuilderExtensions {
    static constexpr std::string_view Digits = "0123456789ABCDEF";
    static constexpr uint32_t DefaultDecimalPlaces = 5;
    static constexpr char DefaultPadChar = '0';

    StringBuilderExtensions() = delete;

    // The digits of uintVal in base baseVal (2-16; anything else raises kavo::ArgumentError and appends
    // nothing), right-aligned in a field of at least padAmount characters filled with padChar.
    static std::string& Concat(std::string& builder, uint32_t uintVal, uint32_t padAmount = 0,
                               char padChar = DefaultPadChar, uint32_t baseVal = 10);
    // A negative value gets "-" first; the pad characters go between the sign and the digits.
    static std::string& Concat(std::string& builder, int32_t intVal, uint32_t padAmount = 0,
                               char padChar = DefaultPadChar, uint32_t baseVal = 10);
    // The value rounded half away from zero to decimalPlaces decimals (0: an integer), its sign (none when it
    // rounds to zero), the integer part padded as above, then "." and exactly decimalPlaces digits.
    // NaN and the infinities append "NaN", "Infinity" and "-Infinity".
    static std::string& Concat(std::string& builder, float floatVal,
                               uint32_t decimalPlaces = DefaultDecimalPlaces, uint32_t padAmount = 0,
                               char padChar = DefaultPadChar);
};

}  // namespace kavo
