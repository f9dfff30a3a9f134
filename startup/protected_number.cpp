#include "startup/protected_number.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/core/errors.h"

namespace kavo {

// Arbitrary non-zero defaults, so that plain numbers never sit in memory even when game code sets no masks.
int32_t ProtectedConst::XOR_INT = 0x2E5B71C9;
int64_t ProtectedConst::XOR_LONG = 0x61D4A3F70B9C2E85;
int32_t startup::ProtectedConst::XOR_INT = 0x5A3C96E1;
int64_t startup::ProtectedConst::XOR_LONG = 0x3B7E15C4D2906AF1;

namespace protected_detail {

namespace {

// Halves to even, independent of the floating-point environment's rounding mode.
double RoundHalfEven(double v) {
    const double floor = std::floor(v);
    const double diff = v - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

template <class T>
std::optional<T> Parse(std::string_view text) {
    text = Trim(text);
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T value{};
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) {
        r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    } else {
        r = std::from_chars(text.data(), text.data() + text.size(), value);
    }
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

void ThrowOverflow(std::string_view value, int bits) {
    throw OverflowError(Format("{0} is outside the range of a {1}-bit integer", value, bits));
}

int32_t NearestInt32(double v) {
    const double r = RoundHalfEven(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) ThrowOverflow(ToInvariantText(v), 32);
    return static_cast<int32_t>(r);
}

int64_t NearestInt64(double v) {
    const double r = RoundHalfEven(v);
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) ThrowOverflow(ToInvariantText(v), 64);
    return static_cast<int64_t>(r);
}

std::optional<int32_t> ParseInt32(std::string_view text) {
    return Parse<int32_t>(text);
}
std::optional<int64_t> ParseInt64(std::string_view text) {
    return Parse<int64_t>(text);
}
std::optional<float> ParseFloat(std::string_view text) {
    return Parse<float>(text);
}
std::optional<double> ParseDouble(std::string_view text) {
    return Parse<double>(text);
}

double ShortestDouble(float v) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, v);
    double d = v;
    std::from_chars(buffer, written.ptr, d);
    return d;
}

}  // namespace protected_detail

}  // namespace kavo
