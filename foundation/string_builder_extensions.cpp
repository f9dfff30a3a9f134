#include "foundation/string_builder_extensions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo {

namespace {

void CheckBase(uint32_t baseVal) {
    if (baseVal < 2 || baseVal > 16) {
        throw ArgumentError(Format("StringBuilderExtensions.Concat: base {0} is outside 2 to 16", baseVal));
    }
}

void AppendPadded(std::string& builder, std::string_view digits, uint32_t padAmount, char padChar) {
    if (padAmount > digits.size()) builder.append(padAmount - digits.size(), padChar);
    builder += digits;
}

void AppendUnsigned(std::string& builder, uint64_t value, uint32_t padAmount, char padChar,
                    uint32_t baseVal) {
    char buffer[64];
    char* end = buffer + sizeof buffer;
    char* p = end;
    do {
        *--p = StringBuilderExtensions::Digits[value % baseVal];
        value /= baseVal;
    } while (value != 0);
    AppendPadded(builder, std::string_view(p, static_cast<size_t>(end - p)), padAmount, padChar);
}

// Writes sign, padded integer digits, and the fraction digits followed by `zeros` more zeros.
void AppendDecimal(std::string& builder, bool negative, std::string_view integer, std::string_view fraction,
                   size_t zeros, uint32_t decimalPlaces, uint32_t padAmount, char padChar) {
    if (negative) builder += '-';
    AppendPadded(builder, integer, padAmount, padChar);
    if (decimalPlaces == 0) return;
    builder += '.';
    builder += fraction;
    builder.append(zeros, '0');
}

constexpr uint64_t kPow10[] = {1,           10,           100,          1000,      10000,
                               100000,      1000000,      10000000,     100000000, 1000000000,
                               10000000000, 100000000000, 1000000000000};

}  // namespace

std::string& StringBuilderExtensions::Concat(std::string& builder, uint32_t uintVal, uint32_t padAmount,
                                             char padChar, uint32_t baseVal) {
    CheckBase(baseVal);
    AppendUnsigned(builder, uintVal, padAmount, padChar, baseVal);
    return builder;
}

std::string& StringBuilderExtensions::Concat(std::string& builder, int32_t intVal, uint32_t padAmount,
                                             char padChar, uint32_t baseVal) {
    CheckBase(baseVal);
    // The magnitude in unsigned arithmetic, so that the smallest value prints in full.
    const uint32_t magnitude =
        intVal < 0 ? 0u - static_cast<uint32_t>(intVal) : static_cast<uint32_t>(intVal);
    if (intVal < 0) builder += '-';
    AppendUnsigned(builder, magnitude, padAmount, padChar, baseVal);
    return builder;
}

std::string& StringBuilderExtensions::Concat(std::string& builder, float floatVal, uint32_t decimalPlaces,
                                             uint32_t padAmount, char padChar) {
    if (std::isnan(floatVal)) return builder += "NaN";
    if (std::isinf(floatVal)) return builder += floatVal > 0 ? "Infinity" : "-Infinity";
    const bool negative = std::signbit(floatVal);
    const double magnitude = std::fabs(static_cast<double>(floatVal));

    // A float times 10^p, p <= 12, is exact in a double (24 + 28 significand bits), so rounding the product
    // rounds the exact value.
    if (decimalPlaces < std::size(kPow10)) {
        const double scaled = magnitude * static_cast<double>(kPow10[decimalPlaces]);
        if (scaled < 9e18) {
            uint64_t units = static_cast<uint64_t>(scaled);
            if (scaled - static_cast<double>(units) >= 0.5) ++units;
            char integer[24], fraction[16];
            const auto integerEnd =
                std::to_chars(integer, integer + sizeof integer, units / kPow10[decimalPlaces]).ptr;
            // The fraction with its leading zeros: write 10^p + f and drop the leading "1".
            const auto fractionEnd = std::to_chars(fraction, fraction + sizeof fraction,
                                                   kPow10[decimalPlaces] + units % kPow10[decimalPlaces])
                                         .ptr;
            AppendDecimal(builder, negative && units != 0,
                          std::string_view(integer, static_cast<size_t>(integerEnd - integer)),
                          std::string_view(fraction + 1, static_cast<size_t>(fractionEnd - fraction - 1)), 0,
                          decimalPlaces, padAmount, padChar);
            return builder;
        }
    }

    // Large magnitudes or many places: the exact decimal expansion (a float has at most 149 fraction digits),
    // rounded by hand at the wanted place.
    constexpr int kExactPlaces = 150;
    char text[48 + kExactPlaces];
    char* digits = text + 1;  // one spare place for a carry into a new leading digit
    const auto end =
        std::to_chars(digits, text + sizeof text, magnitude, std::chars_format::fixed, kExactPlaces).ptr;
    char* point = std::find(digits, end, '.');
    const size_t kept = std::min<size_t>(decimalPlaces, kExactPlaces);
    char* cut = point + 1 + kept;  // first dropped digit
    // Remove the point so that integer and kept fraction digits form one number for the carry.
    std::copy(point + 1, cut, point);
    char* numberEnd = cut - 1;
    if (kept < static_cast<size_t>(kExactPlaces) && *cut >= '5') {
        char* p = numberEnd - 1;
        while (p >= digits && *p == '9')
            *p-- = '0';
        if (p >= digits) {
            ++*p;
        } else {
            *--digits = '1';
        }
    }
    const size_t integerLength = static_cast<size_t>(point - digits);
    const std::string_view all(digits, static_cast<size_t>(numberEnd - digits));
    const bool zero = all.find_first_not_of('0') == std::string_view::npos;
    AppendDecimal(builder, negative && !zero, all.substr(0, integerLength), all.substr(integerLength),
                  decimalPlaces - kept, decimalPlaces, padAmount, padChar);
    return builder;
}

}  // namespace kavo
