/*
 * Expands composite formats into text. FormatList passes a new string to FormatListTo, which scans
 * the format once from left to right, copies literal bytes and, at a placeholder, reads index,
 * alignment and specifier before asking the argument for its text. FormatArg::ToText chooses a
 * path by the kind set at construction: integers go to IntegerText and floating-point values to
 * RealText, and both read the digits after the specifier letter through Precision. A bad
 * specifier, a malformed format or output over the limit throws FormatError.
 */
#include "platform/core/format.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace kavo {

namespace {

// Works from the last integer digit to the first, so "1234567.50" becomes "1,234,567.50". The text
// must carry no sign: a '-' would count as a digit and "-123" would become "-,123".
std::string GroupThousands(const std::string& fixed) {
    size_t dot = fixed.find('.');
    std::string intPart = fixed.substr(0, dot);
    std::string rest = dot == std::string::npos ? std::string() : fixed.substr(dot);
    std::string out;
    int count = 0;
    for (size_t i = intPart.size(); i-- > 0;) {
        out.insert(out.begin(), intPart[i]);
        if (++count % 3 == 0 && i > 0) out.insert(out.begin(), ',');
    }
    return out + rest;
}

[[noreturn]] void BadSpec(std::string_view spec, std::string_view what) {
    throw FormatError("format specifier '" + std::string(spec) + "' is not valid for " + std::string(what));
}

// Parses the precision digits after the specifier letter; -1 when absent.
int Precision(std::string_view spec) {
    if (spec.size() <= 1) return -1;
    int p = 0;
    auto res = std::from_chars(spec.data() + 1, spec.data() + spec.size(), p);
    // The digits must reach the end of the specifier: "F2x" stops the parse early and is refused,
    // and so is "F100".
    if (res.ec != std::errc() || res.ptr != spec.data() + spec.size() || p < 0 || p > 99)
        BadSpec(spec, "a number");
    return p;
}

// Sign and magnitude come separately, so the lowest int64_t needs no signed negation. asSigned
// matters only to the hexadecimal case, which prints the bit pattern.
std::string IntegerText(bool negative, uint64_t magnitude, int64_t asSigned, bool isSigned, int bits,
                        std::string_view spec) {
    if (spec.empty() || spec == "G" || spec == "g") {
        return (negative ? "-" : "") + std::to_string(magnitude);
    }
    char letter = spec[0];
    int precision = Precision(spec);
    switch (letter) {
        case 'D':
        case 'd': {
            std::string digits = std::to_string(magnitude);
            // The precision counts digits without the sign: -5 under "D3" gives "-005".
            if (precision > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            return (negative ? "-" : "") + digits;
        }
        case 'X':
        case 'x': {
            uint64_t bitsValue = isSigned ? static_cast<uint64_t>(asSigned) : magnitude;
            // Cuts off the sign extension: an 8-bit -1 arrives as 64 one bits and leaves as FF.
            // The test avoids a shift by 64, which is undefined.
            if (bits < 64) bitsValue &= (uint64_t{1} << bits) - 1;
            char buf[32];
            auto res = std::to_chars(buf, buf + sizeof buf, bitsValue, 16);
            std::string digits(buf, res.ptr);
            if (letter == 'X')
                for (char& c : digits)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (precision > static_cast<int>(digits.size()))
                digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
            return digits;
        }
        case 'F':
        case 'f':
        case 'N':
        case 'n': {
            // An integer's decimals are zeros: 1234 under "N" gives "1,234.00", and under "N0"
            // gives "1,234".
            int decimals = precision < 0 ? 2 : precision;
            std::string digits = std::to_string(magnitude);
            if (decimals > 0) digits += "." + std::string(static_cast<size_t>(decimals), '0');
            if (letter == 'N' || letter == 'n') digits = GroupThousands(digits);
            return (negative ? "-" : "") + digits;
        }
        default:
            BadSpec(spec, "an integer");
    }
}

std::string RealText(double value, bool isFloat, std::string_view spec) {
    // A float was widened to double when captured; casting it back loses nothing and makes the
    // text from the float value.
    if (spec.empty() || spec == "G" || spec == "g" || spec == "R" || spec == "r")
        return isFloat ? ToInvariantText(static_cast<float>(value)) : ToInvariantText(value);
    // Returns before the specifier is parsed, so NaN and infinity ignore both its letter and its
    // precision.
    if (std::isnan(value) || std::isinf(value)) return ToInvariantText(value);
    char letter = spec[0];
    int precision = Precision(spec);
    switch (letter) {
        case 'F':
        case 'f':
        case 'N':
        case 'n': {
            std::string text = ToFixedText(value, precision < 0 ? 2 : precision);
            if (letter == 'N' || letter == 'n') {
                // The sign is taken off before grouping and put back afterwards, as GroupThousands
                // requires.
                bool negative = text[0] == '-';
                text = (negative ? "-" : "") + GroupThousands(negative ? text.substr(1) : text);
            }
            return text;
        }
        default:
            BadSpec(spec, "a floating-point number");
    }
}

}  // namespace

std::string FormatArg::ToText(std::string_view spec) const {
    // Only these exact specifiers give the enumeration's name. Others fall through to the
    // underlying integer: a value of 3 under "F2" prints "3.00".
    if (m_named && (spec.empty() || spec == "G" || spec == "g" || spec == "F" || spec == "f")) return m_owned;
    switch (m_kind) {
        case Kind::Null:
            return {};
        case Kind::Bool:
            return BoolText(m_bool);
        case Kind::Text:
            return std::string(m_text);
        case Kind::Signed: {
            bool negative = m_signed < 0;
            // Subtracting in unsigned arithmetic is defined even for the lowest int64_t, whose
            // negation would overflow as a signed value.
            uint64_t magnitude =
                negative ? uint64_t{0} - static_cast<uint64_t>(m_signed) : static_cast<uint64_t>(m_signed);
            return IntegerText(negative, magnitude, m_signed, true, m_bits, spec);
        }
        case Kind::Unsigned:
            return IntegerText(false, m_unsigned, 0, false, m_bits, spec);
        case Kind::Float:
            return RealText(m_double, true, spec);
        case Kind::Double:
            return RealText(m_double, false, spec);
    }
    return {};
}

std::string FormatList(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    if (!args.empty()) out.reserve(format.size() + 16);
    FormatListTo(out, format, args);
    return out;
}

// Clears `out` first, so neither the format nor an argument's text may point into it.
void FormatListTo(std::string& out, std::string_view format, std::span<const FormatArg> args) {
    out.clear();
    // Without arguments nothing is parsed: "{{" stays two braces and a lone "}" is no error.
    if (args.empty()) {
        out.assign(format);
        return;
    }
    // Throws on each call, so the code after a failed check never runs, although the lambda's type
    // is void.
    auto fail = [&](size_t pos, const char* what) -> void {
        throw FormatError("malformed format at position " + std::to_string(pos) + ": " + what + " in \"" +
                          std::string(format) + "\"");
    };
    auto tooLong = [&]() -> void {
        throw FormatError("formatted text longer than " + std::to_string(kMaxFormatOutputBytes) +
                          " bytes from \"" + std::string(format.substr(0, 80)) + "\"");
    };
    // The format itself is held to the output limit, even if its expansion would be shorter.
    if (format.size() > kMaxFormatOutputBytes) tooLong();
    auto put = [&](char ch) {
        // Checking before appending keeps out.size() within the limit, which the subtraction in
        // the placeholder's size check relies on.
        if (out.size() >= kMaxFormatOutputBytes) tooLong();
        out += ch;
    };
    size_t i = 0;
    const size_t n = format.size();
    while (i < n) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                put('}');
                i += 2;
                continue;
            }
            fail(i, "unescaped '}'");
        }
        if (c != '{') {
            put(c);
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == '{') {
            put('{');
            i += 2;
            continue;
        }
        // Keeps the position of the '{' for error messages while i moves on.
        size_t start = i++;
        // index
        size_t indexStart = i;
        while (i < n && format[i] == ' ')
            ++i;
        size_t digitsStart = i;
        while (i < n && format[i] >= '0' && format[i] <= '9')
            ++i;
        if (i == digitsStart) fail(start, "missing argument index");
        size_t index = 0;
        auto res = std::from_chars(format.data() + digitsStart, format.data() + i, index);
        // from_chars reports a number too large for size_t; the cap refuses the rest. Whether the
        // argument exists is checked only once the placeholder's syntax has passed.
        if (res.ec != std::errc() || index > 1000000) fail(indexStart, "argument index out of range");
        while (i < n && format[i] == ' ')
            ++i;
        // alignment
        int alignment = 0;
        if (i < n && format[i] == ',') {
            ++i;
            while (i < n && format[i] == ' ')
                ++i;
            bool left = false;
            if (i < n && format[i] == '-') {
                left = true;
                ++i;
            }
            size_t aStart = i;
            while (i < n && format[i] >= '0' && format[i] <= '9')
                ++i;
            if (i == aStart) fail(aStart, "missing alignment");
            auto ar = std::from_chars(format.data() + aStart, format.data() + i, alignment);
            if (ar.ec != std::errc() || alignment > 1000000) fail(aStart, "alignment out of range");
            // A negative alignment means padding on the right: "ab" under "{0,-5}" is followed by
            // three spaces.
            if (left) alignment = -alignment;
            while (i < n && format[i] == ' ')
                ++i;
        }
        // format specifier
        std::string spec;
        if (i < n && format[i] == ':') {
            ++i;
            while (i < n) {
                if (format[i] == '{') {
                    if (i + 1 < n && format[i + 1] == '{') {
                        spec += '{';
                        i += 2;
                        continue;
                    }
                    fail(i, "unescaped '{' in format specifier");
                }
                // A doubled brace belongs to the specifier, so "{0:D2}}" reads the specifier "D2}"
                // and then fails as unclosed.
                if (format[i] == '}') {
                    if (i + 1 < n && format[i + 1] == '}') {
                        spec += '}';
                        i += 2;
                        continue;
                    }
                    break;
                }
                spec += format[i++];
            }
        }
        // Catches both a format that ends inside the placeholder and stray characters after the
        // index or alignment, such as "{0x}".
        if (i >= n || format[i] != '}') fail(start, "unclosed '{'");
        ++i;
        if (index >= args.size()) fail(start, "argument index beyond the argument list");
        std::string text = args[index].ToText(spec);
        size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
        // Pad by code points so that Chinese text aligns as one character each.
        size_t points = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: two Chinese
        // characters of three bytes each count as 2, so width 5 adds three spaces.
        for (unsigned char ch : text)
            if ((ch & 0xC0) != 0x80) ++points;
        // Text wider than the alignment is kept whole; the width is a minimum.
        const size_t padding = points < width ? width - points : 0;
        // Runs before the padding is appended, so a large alignment cannot grow the buffer past
        // the limit.
        if (text.size() + padding > kMaxFormatOutputBytes - out.size()) tooLong();
        if (padding > 0 && alignment > 0) out.append(padding, ' ');
        out += text;
        if (padding > 0 && alignment < 0) out.append(padding, ' ');
    }
}

}  // namespace kavo
