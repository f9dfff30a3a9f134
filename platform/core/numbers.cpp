/*
 * Converts text to integers, floating-point numbers and booleans, and numbers back to text,
 * without regard to the locale. Parsers trim the text, and the numeric ones then take off the
 * sign, check the rest against a strict grammar and leave the digits to from_chars. They return
 * false on bad input and write the result only on success. Formatters take digits from to_chars
 * and lay them out themselves, which gives them control over rounding, the exponent's form and the
 * sign of zero.
 */
#include "platform/core/numbers.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace kavo {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a view into the caller's characters, and is empty when the text is all blanks.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Folds only ASCII letters; other bytes must match exactly. The size test keeps b[i] in range.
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
    // Blanks go before the sign is looked for, and only one sign is taken. "- 5" leaves " 5" and
    // "--5" leaves "-5", which the digit and float checks then refuse.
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
    // from_chars would stop quietly at the first character that is not a digit, so "12x" has to be
    // refused here.
    if (!AllDigits(digits)) return false;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

// The digits, point and exponent of a float without its sign: what from_chars may see. from_chars alone
// would also take "inf", hexadecimal and other forms the platform's grammar does not have.
bool IsPlainFloat(std::string_view text) {
    // mantissa counts the digits on both sides of the point, so "5." and ".5" pass while "." alone
    // does not.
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
        // Refuses "1e" and "1e+"; an exponent with other characters, such as "1ex", fails the
        // final length test.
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
    // The sign has no effect here: "-NaN" also gives the plain quiet NaN.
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
    // Reading straight into F rounds once; a float read by way of double could be rounded twice.
    auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    // Out of range may leave ptr short of the end (the libraries differ); the grammar was checked above.
    if (r.ec == std::errc::result_out_of_range) {
        // Too large reads as an infinity, too small as zero. Only the magnitude's order tells which; a
        // long double has the range to tell it for any text of sensible length.
        long double wide = 0;
        auto w = std::from_chars(text.data(), text.data() + text.size(), wide, std::chars_format::general);
        // When even long double cannot hold the value, the exponent decides. The number's own sign
        // is already gone, so a '-' can only belong to the exponent: "1e99999" becomes infinity
        // and "1e-99999" zero.
        const bool huge = w.ec == std::errc() ? wide > 1.0L
                                              : text.find_first_of("eE") != std::string_view::npos &&
                                                    text.find('-') == std::string_view::npos;
        v = huge ? std::numeric_limits<F>::infinity() : F{0};
    } else if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return false;
    }
    // Applying the sign last covers the out-of-range results too: "-1e400" is minus infinity, and
    // "-0" keeps its negative zero.
    out = negative ? -v : v;
    return true;
}

// Exact decimal digits of |value| in fixed notation, rounded half away from zero.
std::string FixedDigits(double value, int decimals) {
    // 1100 fractional digits hold the exact expansion of any double.
    static constexpr int kExact = 1100;
    // The largest double has 309 digits before the point, so with the point and 1100 decimals at
    // most 1410 characters are needed, and to_chars cannot run out of room.
    std::string buf(400 + kExact, '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed,
                             kExact);
    buf.resize(static_cast<size_t>(res.ptr - buf.data()));
    size_t dot = buf.find('.');
    std::string intPart = buf.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : buf.substr(dot + 1);
    // The digits are exact, so the first one dropped settles the rounding. With two decimals 0.125
    // becomes 0.13, but 2.675 becomes 2.67, because the stored double is slightly below it.
    // decimals is taken to lie between 0 and kExact.
    bool roundUp = static_cast<int>(frac.size()) > decimals && frac[static_cast<size_t>(decimals)] >= '5';
    std::string digits = intPart + frac.substr(0, static_cast<size_t>(decimals));
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        // Carries through trailing nines. 9.996 with two decimals starts as "999", turns into
        // "000" and runs off the front.
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
            digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            // Only the length of intPart matters from here on. The extra character makes it count
            // the new leading 1, so "1000" splits into "10" and "00".
            intPart.insert(intPart.begin(), '0');
        } else {
            ++digits[static_cast<size_t>(i)];
        }
    }
    size_t intLen = intPart.size();
    std::string out = digits.substr(0, intLen);
    if (decimals > 0) out += "." + digits.substr(intLen);
    return out;
}

bool IsAllZero(std::string_view digits) {
    for (char c : digits)
        if (c != '0' && c != '.' && c != ',') return false;
    return true;
}

// generalDigits does not limit the digits written; it is the decimal exponent from which the E
// form is used. The digits are the fewest that read back to the same value.
std::string ShortestText(double value, int generalDigits, bool isFloat) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // A float has to be narrowed again first: 0.1f gives "0.1", whereas its widened double would
    // give "0.10000000149011612".
    std::to_chars_result res =
        isFloat
            ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(value), std::chars_format::scientific)
            : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    // sci is "[-]d[.ddd]e[+-]XX"
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    int exponent = std::stoi(sci.substr(e + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    std::string out;
    // With generalDigits 15, 1e14 is written out in full and 1e15 becomes "1E+15". At the small
    // end 0.0001 stays plain and 0.00001 becomes "1E-05".
    if (exponent >= generalDigits || exponent < -4) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        int a = std::abs(exponent);
        // The exponent has at least two digits.
        if (a < 10) out += '0';
        out += std::to_string(a);
    } else if (exponent < 0) {
        // For 0.0025 the digits are "25" and the exponent is -3, so two zeros follow the point.
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        // 1200 has digits "12" and intLen 4, so two zeros are appended; 12.5 has digits "125" and
        // intLen 2, so the point goes after "12".
        size_t intLen = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intLen) {
            out = digits + std::string(intLen - digits.size(), '0');
        } else {
            out = digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    }
    // Negative zero comes out as "-0" here, unlike in ToFixedText.
    return negative ? "-" + out : out;
}

}  // namespace

bool TryParseInt64(std::string_view text, int64_t& out) {
    bool negative = false;
    uint64_t m = 0;
    if (!TakeSign(text, negative) || !Magnitude(text, m)) return false;
    if (negative) {
        // The negative range reaches one further than the positive: 9223372036854775808 is
        // accepted after a minus sign only.
        if (m > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) return false;
        out = m == 0 ? 0 : static_cast<int64_t>(0 - m);  // two's complement of the magnitude, no overflow
    } else {
        if (m > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
        out = static_cast<int64_t>(m);
    }
    return true;
}

bool TryParseUInt64(std::string_view text, uint64_t& out) {
    bool negative = false;
    uint64_t m = 0;
    if (!TakeSign(text, negative) || !Magnitude(text, m)) return false;
    if (negative && m != 0) return false;  // "-0" is zero
    out = m;
    return true;
}

bool TryParseDouble(std::string_view text, double& out) {
    return ParseFloating(text, out);
}

bool TryParseFloat(std::string_view text, float& out) {
    return ParseFloating(text, out);
}

// Only the two words count, in any letter case and with blanks around them; "1" or "yes" fails.
bool TryParseBool(std::string_view text, bool& out) {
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

// Gives the double nearest to the float's shortest decimal text. 0.1f becomes 0.1, where a plain
// cast would give 0.10000000149011612.
double ShortestDouble(float v) {
    if (!std::isfinite(v)) return v;
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    double shortest = 0;
    // The text result is used only if it narrows back to the very same float.
    if (ec == std::errc() && std::from_chars(buffer, end, shortest).ec == std::errc() &&
        static_cast<float>(shortest) == v) {
        return shortest;
    }
    return static_cast<double>(v);  // exact in any case
}

std::string ToFixedText(double value, int decimals) {
    // These have no digits to round, so the 15 plays no part; they come out as words.
    if (std::isnan(value) || std::isinf(value)) return ShortestText(value, 15, false);
    std::string digits = FixedDigits(value, decimals);
    // A value that rounds to zero loses its sign: -0.001 with two decimals is "0.00", not "-0.00".
    bool negative = std::signbit(value) && !IsAllZero(digits);
    return negative ? "-" + digits : digits;
}

std::string ToInvariantText(double value) {
    return ShortestText(value, 15, false);
}
// Widening to double is exact, so ShortestText can get the same float back. The E form starts at
// 1E+07, while 1234567 is still written plainly.
std::string ToInvariantText(float value) {
    return ShortestText(value, 7, true);
}

}  // namespace kavo
