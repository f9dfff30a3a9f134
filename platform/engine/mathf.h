// Scalar helpers with the engine's conventions: Lerp clamps t (LerpUnclamped does not), Sign(0) is 1,
// rounding to integers is half-to-even, and every float-to-int conversion is defined: NaN gives 0 and
// values beyond the int32 range saturate (as the devices' conversion instruction does).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/numbers.h"

namespace kavo::Mathf {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
inline constexpr float Deg2Rad = PI * 2.0f / 360.0f;
inline constexpr float Rad2Deg = 1.0f / Deg2Rad;
// The smallest positive float.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

// NaN -> 0; beyond the int32 range -> INT32_MIN / INT32_MAX; otherwise truncation toward zero.
constexpr int32_t SaturateToInt(double v) {
    if (v != v) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

inline float Abs(float v) {
    return std::fabs(v);
}
inline int32_t Abs(int32_t v) {
    return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
}
constexpr float Min(float a, float b) {
    return a < b ? a : b;
}
constexpr float Max(float a, float b) {
    return a > b ? a : b;
}
constexpr int32_t Min(int32_t a, int32_t b) {
    return a < b ? a : b;
}
constexpr int32_t Max(int32_t a, int32_t b) {
    return a > b ? a : b;
}
inline float Sqrt(float v) {
    return std::sqrt(v);
}

constexpr float Clamp(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}
constexpr int32_t Clamp(int32_t value, int32_t min, int32_t max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}
constexpr float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

constexpr float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
constexpr float InverseLerp(float a, float b, float value) {
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
}
constexpr float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

// 1 for zero and positive values (and -1 for negative ones and NaN).
constexpr float Sign(float f) {
    return f >= 0.0f ? 1.0f : -1.0f;
}

// Half-to-even, as the engine rounds.
inline float Round(float f) {
    return static_cast<float>(RoundHalfEven(f));
}
inline float Floor(float f) {
    return std::floor(f);
}
inline float Ceil(float f) {
    return std::ceil(f);
}
inline int32_t RoundToInt(float f) {
    return SaturateToInt(RoundHalfEven(f));
}
inline int32_t FloorToInt(float f) {
    return SaturateToInt(std::floor(static_cast<double>(f)));
}
inline int32_t CeilToInt(float f) {
    return SaturateToInt(std::ceil(static_cast<double>(f)));
}

// Equal within a relative 1e-6, or within 8 times the smallest float near zero.
inline bool Approximately(float a, float b) {
    return Abs(b - a) < Max(0.000001f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}

// t wrapped into [0, length] (a floor modulo).
inline float Repeat(float t, float length) {
    return Clamp(t - Floor(t / length) * length, 0.0f, length);
}
// t bounced between 0 and length.
inline float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - Abs(t - length);
}
// The shortest difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}
inline float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

inline float MoveTowards(float current, float target, float maxDelta) {
    if (Abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

// Critically damped smoothing toward target; currentVelocity carries over between calls. The time step is
// explicit (pass the clock's DeltaTime), and maxSpeed caps the speed (Infinity for none).
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime);

}  // namespace kavo::Mathf
