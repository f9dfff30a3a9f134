// Locale-free number text for the foundation's typed reads: the integer and floating-point forms that the
// game's stored and passed texts use ("42", " -7 ", "1.5", "1E+07", "NaN"). The grammar is StrConv's, so
// that every reader of the foundation agrees.
#pragma once

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "foundation/str_conv.h"

namespace kavo::detail {

// The integer and floating-point types a text can be read as (char and bool are not numbers).
template <class T>
concept NumberTextType = NumericValue<T>;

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

// ParseNumberText (the whole text as exactly T, by StrConv's locale-free grammar) comes from str_conv.h.

}  // namespace kavo::detail
