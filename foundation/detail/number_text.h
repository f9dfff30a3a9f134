// Locale-free number text for the foundation's typed reads: the integer and floating-point forms that the
// game's stored and passed texts use ("42", " -7 ", "1.5", "1E+07", "NaN"). Shared by ParamVo and the
// stored settings until the text-conversion helpers take over.
#pragma once

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace kavo::detail {

// The integer and floating-point types a text can be read as (char and bool are not numbers).
template <class T>
concept NumberTextType = (std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                          !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                          !std::same_as<T, char16_t> && !std::same_as<T, char32_t>) ||
                         std::same_as<T, float> || std::same_as<T, double>;

inline bool IsNumberSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline std::string_view TrimNumberSpace(std::string_view text) {
    while (!text.empty() && IsNumberSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsNumberSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// Reads the whole text (surrounding white space and a leading sign allowed) as exactly T: an integer must
// be in T's range, a float may use an exponent or be "Infinity", "-Infinity" or "NaN". False leaves `out`
// alone.
template <NumberTextType T>
bool ParseNumberText(std::string_view text, T& out) {
    text = TrimNumberSpace(text);
    bool negative = false;
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    if constexpr (std::floating_point<T>) {
        if (EqualsIgnoreCase(digits, "Infinity")) {
            out = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
            return true;
        }
        if (EqualsIgnoreCase(digits, "NaN")) {
            out = std::numeric_limits<T>::quiet_NaN();
            return true;
        }
        // from_chars would also take "inf" and "nan" spellings; only digits and a point start a number.
        if (!(digits.front() == '.' || (digits.front() >= '0' && digits.front() <= '9'))) return false;
        T value{};
        auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
        if (ec != std::errc() || end != digits.data() + digits.size()) return false;
        out = negative ? -value : value;
        return true;
    } else {
        if (digits.front() < '0' || digits.front() > '9') return false;
        // Read with the sign in place, so that the most negative value fits.
        std::string_view signedText = negative ? text : digits;
        if constexpr (std::is_unsigned_v<T>) {
            if (negative) {
                // "-0" is zero; any other negative text is out of range.
                for (char c : digits)
                    if (c != '0') return false;
                out = 0;
                return true;
            }
        }
        T value{};
        auto [end, ec] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
        if (ec != std::errc() || end != signedText.data() + signedText.size()) return false;
        out = value;
        return true;
    }
}

}  // namespace kavo::detail
