// Colours: float RGBA (a default Color is transparent black (0, 0, 0, 0)) and 8-bit Color32. == is exact
// on the components; compare as Vector4 for the engine's tolerance (squared distance below
// 9.99999944e-11). Text: "RGBA(1.000, 0.000, 0.000, 1.000)" and "RGBA(255, 0, 0, 255)".
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/vector.h"

namespace kavo {

struct Color32;

struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    constexpr Color() = default;
    // Alpha defaults to opaque here, while the default constructor leaves it at 0.
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // Implicit, as is Color32(const Color&), so either type can be passed for the other. Only
    // declared here because the body reads Color32's fields, and that type is still incomplete at
    // this point.
    constexpr Color(const Color32& c);
    explicit constexpr Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    explicit constexpr operator Vector4() const { return {r, g, b, a}; }

    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // Not pure (1, 1, 0): green is 235 / 255 and blue is 4 / 255.
    static constexpr Color yellow() { return {1, 0.921568632f, 0.0156862754f, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color grey() { return gray(); }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // Index 0 to 3 (r, g, b, a); anything else throws ArgumentError.
    float operator[](int i) const;
    float& operator[](int i);

    // The weights add up to 1, so a grey keeps its level; alpha plays no part.
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    constexpr float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }

    static constexpr Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
    // A t outside [0, 1] extrapolates, and components may leave [0, 1]: 0 to 1 at t = 1.5 gives
    // 1.5.
    static constexpr Color LerpUnclamped(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }

    // The arithmetic operators treat alpha like the other components and clamp nothing: adding two
    // opaque colours gives alpha 2.
    friend constexpr Color operator+(Color x, Color y) {
        return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
    }
    friend constexpr Color operator-(Color x, Color y) {
        return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
    }
    friend constexpr Color operator*(Color x, Color y) {
        return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
    }
    friend constexpr Color operator*(Color x, float d) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
    friend constexpr Color operator*(float d, Color x) { return x * d; }
    friend constexpr Color operator/(Color x, float d) { return {x.r / d, x.g / d, x.b / d, x.a / d}; }
    friend constexpr bool operator==(Color x, Color y) = default;

    std::string ToString() const;
};

struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Each component clamped to [0, 1], scaled to 255 and rounded half-to-even (NaN gives 0).
    Color32(const Color& c);

    // With t held in [0, 1] the result stays between the two bytes, so the wrap in LerpUnclamped
    // cannot occur. A NaN t passes through the clamp and turns each component into 0.
    static Color32 Lerp(Color32 x, Color32 y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
    // Truncates toward zero, keeping the low 8 bits of out-of-range results.
    static Color32 LerpUnclamped(Color32 x, Color32 y, float t);

    friend constexpr bool operator==(Color32 x, Color32 y) = default;

    std::string ToString() const;
};

// Stands after Color32 because it needs the complete type. Converting back restores the byte: 128
// gives about 0.50196, which scales to 128 again.
constexpr Color::Color(const Color32& c)
    : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

}  // namespace kavo
