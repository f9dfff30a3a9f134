/*
 * Wraps the standard math functions so that their results are cut to three decimals, and provides
 * distance, index and clamping helpers. Most floating-point results pass through
 * PrecisionIntercept and so through SaturatingInt32, which sets their range and their answer for
 * NaN. The Range, FixedByRange and NumChecker methods share ClampInPlace and differ in what they
 * report.
 */
#include "foundation/math_util.h"

#include <cmath>
#include <limits>

namespace kavo {

namespace detail {

int32_t SaturatingInt32(double v) {
    // NaN compares false with both bounds, so it needs its own test. The bounds come before the
    // cast because converting an out-of-range double to an integer is undefined.
    if (std::isnan(v)) return 0;
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);  // in range: toward zero, defined
}

}  // namespace detail

namespace {

// Stops after the first bound that applies: with min 10 and max 0, a value of 5 becomes 10, where
// MathUtil::Clamp would go on to 0. NaN is left as it is and counts as inside.
template <class T>
bool ClampInPlace(T& value, T min, T max) {
    if (value < min) {
        value = min;
        return true;
    }
    if (value > max) {
        value = max;
        return true;
    }
    return false;
}

}  // namespace

double MathUtil::PrecisionIntercept(double input) {
    // 1.2345 becomes 1234 and then 1.234; -1.2345 becomes -1.234, toward zero rather than down.
    return detail::SaturatingInt32(input * 1000) / 1000.0;
}

double MathUtil::Sqrt(double d) {
    // A negative input gives NaN, which comes out as 0.
    return PrecisionIntercept(std::sqrt(d));
}

double MathUtil::Floor(double d) {
    // The range limit holds for whole results too: Floor(3000000.5) gives 2147483.647.
    return PrecisionIntercept(std::floor(d));
}

double MathUtil::Ceiling(double d) {
    return PrecisionIntercept(std::ceil(d));
}

double MathUtil::Sin(double a) {
    return PrecisionIntercept(std::sin(a));
}

double MathUtil::Cos(double d) {
    return PrecisionIntercept(std::cos(d));
}

double MathUtil::Atan2(double y, double x) {
    return PrecisionIntercept(std::atan2(y, x));
}

double MathUtil::Pow(double x, double y) {
    return PrecisionIntercept(std::pow(x, y));
}

float MathUtil::Distance(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    // Only the root is taken in double; the squares are summed as floats. Points (0, 0) and (1, 1)
    // give 1.414.
    return static_cast<float>(PrecisionIntercept(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
}

double MathUtil::DistanceTo(double ax, double ay, double bx, double by) {
    const double dx = ax - bx;
    const double dy = ay - by;
    return PrecisionIntercept(std::sqrt(dx * dx + dy * dy));
}

int32_t MathUtil::DistanceTo(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    // The squares of differences of two ints overflow 32 bits; doubles hold them exactly enough.
    const double dx = static_cast<double>(ax) - bx;
    const double dy = static_cast<double>(ay) - by;
    return detail::SaturatingInt32(std::sqrt(dx * dx + dy * dy));
}

float MathUtil::DistanceNoSqrt(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    // The squared distance, not truncated; compare it with a squared radius.
    return dx * dx + dy * dy;
}

int32_t MathUtil::CalcuIndexByXY(int32_t x, int32_t y, int32_t width) {
    // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined. With x 3,
    // y 2 and width 10 the index is 23.
    const uint32_t wrapped =
        static_cast<uint32_t>(x) + static_cast<uint32_t>(y) * static_cast<uint32_t>(width);
    return static_cast<int32_t>(wrapped);  // modular since C++20
}

float MathUtil::Fract(float x) {
    // Rounding down keeps negative inputs positive: -0.25 gives 0.75.
    return x - std::floor(x);
}

float MathUtil::Clamp(float value, float max, float min) {
    // Both tests run, so max wins when the bounds are crossed.
    if (value < min) value = min;
    if (value > max) value = max;
    return value;
}

int32_t MathUtil::Clamp(int32_t value, int32_t max, int32_t min) {
    if (value < min) value = min;
    if (value > max) value = max;
    return value;
}

bool MathUtil::IsRange(int32_t value, int32_t min, int32_t max) {
    return min <= value && value <= max;
}

bool MathUtil::Range(float& value, float min, float max) {
    return ClampInPlace(value, min, max);
}

bool MathUtil::Range(int32_t& value, int32_t min, int32_t max) {
    return ClampInPlace(value, min, max);
}

bool MathUtil::Range(double& value, double min, double max) {
    return ClampInPlace(value, min, max);
}

int32_t MathUtil::FixedByRange(int32_t value, int32_t min, int32_t max) {
    ClampInPlace(value, min, max);
    return value;
}

float MathUtil::FixedByRange(float value, float min, float max) {
    ClampInPlace(value, min, max);
    return value;
}

bool NumChecker::CheckRange(float& value, float min, float max) {
    // A value of 5 with bounds 0 and 3 becomes 3 and returns false.
    return !ClampInPlace(value, min, max);
}

float NumChecker::GetRange(float value, float min, float max) {
    ClampInPlace(value, min, max);
    return value;
}

}  // namespace kavo
