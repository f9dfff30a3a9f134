/*
 * Implements the parts of the two colour types that round, build text or throw. Float colours
 * become bytes through ToByte, which rounds to nearest, while byte blending goes through LerpByte,
 * which truncates.
 */
#include "platform/engine/color.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo {

namespace {

uint8_t ToByte(float component) {
    // Clamp01 lets NaN through; SaturateToInt maps it to 0.
    return static_cast<uint8_t>(Mathf::SaturateToInt(RoundHalfEven(Mathf::Clamp01(component) * 255.0f)));
}

// Cuts the result to 8 bits, so extrapolation wraps instead of clamping: x = 200, y = 250, t = 2
// gives 300, stored as 44.
uint8_t LerpByte(uint8_t x, uint8_t y, float t) {
    const int32_t v = Mathf::SaturateToInt(static_cast<double>(x) + (static_cast<double>(y) - x) * t);
    return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFFu);
}

}  // namespace

float Color::operator[](int i) const {
    // Casting away const writes nothing: the other overload only picks the component, and the
    // index check stays in one place.
    return const_cast<Color&>(*this)[i];
}

float& Color::operator[](int i) {
    switch (i) {
        case 0:
            return r;
        case 1:
            return g;
        case 2:
            return b;
        case 3:
            return a;
        default:
            throw ArgumentError("Invalid Color index(" + std::to_string(i) + ")!");
    }
}

std::string Color::ToString() const {
    return "RGBA(" + ToFixedText(r, 3) + ", " + ToFixedText(g, 3) + ", " + ToFixedText(b, 3) + ", " +
           ToFixedText(a, 3) + ")";
}

Color32::Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color32 Color32::LerpUnclamped(Color32 x, Color32 y, float t) {
    return {LerpByte(x.r, y.r, t), LerpByte(x.g, y.g, t), LerpByte(x.b, y.b, t), LerpByte(x.a, y.a, t)};
}

std::string Color32::ToString() const {
    return "RGBA(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
           std::to_string(a) + ")";
}

}  // namespace kavo
