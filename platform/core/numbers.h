// Numbers as text and numbers converted to other numbers: the one module every layer calls for them.
//
// Text is locale-free in both directions ("." as decimal point, no thousands separators).
//
// Parsing grammar (TryParseNumber): surrounding white space is allowed; integers are an optional sign and
// decimal digits, range-checked ("-0" is a valid unsigned 0, "256" is not a byte, "+-5" is nothing); floats
// also take a decimal point and an exponent, and "NaN", "Infinity", "-Infinity" in any case (not "inf",
// not hexadecimal). A float beyond its range reads as an infinity, one below it as zero.
//
// Invariant text (ToInvariantText): the shortest text that reads back to the same value, switching to
// "1E+15" style beyond 15 significant digits for a double and 7 for a float; "NaN", "Infinity",
// "-Infinity". ShortestDouble(float) is the double a JSON writer should store for a float, so that 0.1f is
// written "0.1" and not 0.10000000149011612.
//
// Rounding to an integer is half to even (RoundHalfEven), computed without the floating-point environment:
// the result is the same whatever rounding mode the process has set.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kavo {

// The integer types other than bool and the character types (char, wchar_t, char8_t, char16_t, char32_t);
// signed char and unsigned char count as integers (int8_t, uint8_t).
template <class T>
concept Integer =
    std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool> &&
    !std::same_as<std::remove_cv_t<T>, char> && !std::same_as<std::remove_cv_t<T>, wchar_t> &&
    !std::same_as<std::remove_cv_t<T>, char8_t> && !std::same_as<std::remove_cv_t<T>, char16_t> &&
    !std::same_as<std::remove_cv_t<T>, char32_t>;

// An Integer or float or double: what TryParseNumber reads.
template <class T>
concept Number = Integer<T> || std::same_as < std::remove_cv_t<T>,
float > || std::same_as<std::remove_cv_t<T>, double>;

// ---- parsing ----

bool TryParseInt64(std::string_view text, int64_t& out);
bool TryParseUInt64(std::string_view text, uint64_t& out);
bool TryParseDouble(std::string_view text, double& out);
bool TryParseFloat(std::string_view text, float& out);
// "True" / "False" in any case, surrounding white space allowed.
bool TryParseBool(std::string_view text, bool& out);

// `text` as T by the grammar above; false (out unchanged) when it does not parse or is out of T's range.
template <Number T>
bool TryParseNumber(std::string_view text, T& out) {
    if constexpr (std::same_as<T, float>) {
        return TryParseFloat(text, out);
    } else if constexpr (std::same_as<T, double>) {
        return TryParseDouble(text, out);
    } else if constexpr (std::is_signed_v<T>) {
        int64_t v = 0;
        if (!TryParseInt64(text, v) || !std::in_range<T>(v)) return false;
        out = static_cast<T>(v);
        return true;
    } else {
        uint64_t v = 0;
        if (!TryParseUInt64(text, v) || !std::in_range<T>(v)) return false;
        out = static_cast<T>(v);
        return true;
    }
}

template <Number T>
std::optional<T> ParseNumber(std::string_view text) {
    T v{};
    if (!TryParseNumber(text, v)) return std::nullopt;
    return v;
}

// ---- conversion ----

// The integer nearest to v, halves to the even neighbour (2.5 -> 2, -0.5 -> -0); NaN and the infinities
// come back unchanged. Independent of the floating-point rounding mode (std::nearbyint is not).
inline double RoundHalfEven(double v) {
    const double floor = std::floor(v);
    const double diff = v - floor;  // exact; NaN for NaN and the infinities
    if (diff != diff) return v;
    const bool up = diff > 0.5 || (diff == 0.5 && std::floor(floor * 0.5) * 2.0 != floor);
    // A zero result keeps the sign of v, as IEEE rounding does (-0.3 -> -0).
    return std::copysign(up ? floor + 1 : floor, v);
}

// v rounded half to even into To; nullopt when NaN or out of To's range.
template <Integer To>
std::optional<To> NearestInteger(double v) {
    const double r = RoundHalfEven(v);
    // min is a power of two (exact as a double); so is max + 1, and that bound is exclusive.
    constexpr double lo = static_cast<double>(std::numeric_limits<To>::min());
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<To>::max() / 2 + 1) * 2.0;
    if (!(r >= lo && r < hiExclusive)) return std::nullopt;
    return static_cast<To>(r);
}

// v as To when To holds it exactly, else nullopt.
template <Integer To, Integer From>
std::optional<To> ExactInteger(From v) {
    if (!std::in_range<To>(v)) return std::nullopt;
    return static_cast<To>(v);
}

// ---- text ----

// The double nearest to the float's shortest round-trip text (0.1f -> 0.1); the float widened when that
// double would not read back as the same float. Non-finite values come back widened.
double ShortestDouble(float v);

std::string ToInvariantText(double value);  // shortest round trip, "1E+15" style beyond 15 digits
std::string ToInvariantText(float value);   // shortest round trip, "1E+07" style beyond 7 digits
inline std::string BoolText(bool v) {
    return v ? "True" : "False";
}

// value rounded half away from zero to `decimals` places, as fixed text ("2.25", 1 -> "2.3").
std::string ToFixedText(double value, int decimals);

}  // namespace kavo
