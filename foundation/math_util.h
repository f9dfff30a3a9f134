// Arithmetic truncated to three decimals, with the game's short constants (PI is 3.141, not 3.14159...),
// and range checks.
//
// "Truncated" means: times 1000, converted to a 32-bit integer toward zero, divided by 1000 as a 64-bit
// float. Results are exact to three decimals only for magnitudes below 2147483.647; beyond, the conversion
// saturates (at 2147483.647 and -2147483.648), and NaN gives 0.
#pragma once

#include <cstdint>

namespace kavo {

class MathUtil {
  public:
    MathUtil() = delete;

    static constexpr double PI = 3.141;
    static constexpr double PI2 = 6.282;
    static constexpr double R2A = 57.306590257879655;  // 180 / PI
    static constexpr double A2R = 0.01745;             // PI / 180
    static constexpr double Sqrt2 = 1.4142135623730951;

    static double PrecisionIntercept(double input);
    static double Sqrt(double d);
    static double Floor(double d);
    static double Ceiling(double d);
    static double Sin(double a);
    static double Cos(double d);
    static double Atan2(double y, double x);
    static double Pow(double x, double y);

    static float Distance(float ax, float ay, float bx, float by);
    static double DistanceTo(double ax, double ay, double bx, double by);
    // Toward zero; computed without overflow for any int coordinates.
    static int32_t DistanceTo(int32_t ax, int32_t ay, int32_t bx, int32_t by);
    static float DistanceNoSqrt(float ax, float ay, float bx, float by);
    // x + y * width, wrapping on 32 bits.
    static int32_t CalcuIndexByXY(int32_t x, int32_t y, int32_t width);
    static float Fract(float x);

    // Note the order: the maximum before the minimum. The value is raised to min, then lowered to max.
    static float Clamp(float value, float max, float min);
    static int32_t Clamp(int32_t value, int32_t max, int32_t min);
    // min <= value <= max.
    static bool IsRange(int32_t value, int32_t min, int32_t max);
    // Clamps in place (min checked first); true when the value was outside and changed.
    static bool Range(float& value, float min, float max);
    static bool Range(int32_t& value, int32_t min, int32_t max);
    static bool Range(double& value, double min, double max);
    static int32_t FixedByRange(int32_t value, int32_t min, int32_t max);
    static float FixedByRange(float value, float min, float max);
};

class NumChecker {
  public:
    NumChecker() = delete;
    // Clamps in place; true when the value was already inside (the opposite sense of MathUtil::Range).
    static bool CheckRange(float& value, float min, float max);
    static float GetRange(float value, float min, float max);
};

namespace detail {
// The value toward zero as a 32-bit integer, saturating at the ends; NaN gives 0.
int32_t SaturatingInt32(double v);
}  // namespace detail

}  // namespace kavo
