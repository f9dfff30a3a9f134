// Vectors with the engine's conventions: == is approximate (the squared distance below 9.99999944e-11, i.e.
// a distance below 1e-5); normalized() is zero for vectors shorter than 1e-5; Lerp clamps t. Vector2 and
// Vector3 convert into each other implicitly (z dropped or 0). Text: "(1.00, 2.00, 3.00)".
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/mathf.h"

namespace kavo {

// Declared early because Vector2 has a constructor taking a Vector3, while Vector3 itself needs
// the complete Vector2.
struct Vector3;

// Two floats passed and returned by value. Operators build new vectors; the members that modify in
// place are Normalize, Set, the compound assignments and writes through the mutable index.
struct Vector2 {
    // Serves both as the shortest length that normalized() will scale up and, squared, as the
    // limit for operator==, so changing it shifts both behaviours.
    static constexpr float kEpsilon = 0.00001f;
    static constexpr float kEpsilonNormalSqrt = 1e-15f;

    float x = 0;
    float y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Only declared here, since reading v.x needs the complete Vector3; the definition follows
    // that struct.
    constexpr Vector2(const Vector3& v);

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 down() { return {0, -1}; }
    static constexpr Vector2 left() { return {-1, 0}; }
    static constexpr Vector2 right() { return {1, 0}; }

    // Index 0 or 1; anything else throws ArgumentError.
    float operator[](int i) const;
    // Returns a reference to the component itself, so v[1] = 5 writes y. The reference is valid
    // only as long as the vector is.
    float& operator[](int i);

    float magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }
    // Needs no square root, so it is the cheaper choice for comparing lengths, as long as the
    // limit is squared too: longer than 5 means sqrMagnitude() > 25.
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const;
    void Normalize() { *this = normalized(); }
    void Set(float x_, float y_) {
        x = x_;
        y = y_;
    }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    // Unsigned angle in degrees (0 when either vector is nearly zero).
    static float Angle(Vector2 from, Vector2 to);
    static float SignedAngle(Vector2 from, Vector2 to);
    // Clamping t keeps the result between the two ends: from (0, 0) to (10, 20), t = 0.25 gives
    // (2.5, 5) and t = 1.5 gives (10, 20).
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // With t outside 0 to 1 this runs past the ends: from x = 0 to x = 10, t = 1.5 gives 15 and t
    // = -0.5 gives -5.
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // Picks each component separately, so the result may equal neither input: (1, 5) and (3, 2)
    // give (1, 2).
    static constexpr Vector2 Min(Vector2 a, Vector2 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
    // A quarter turn counterclockwise with x to the right and y up: (1, 0) becomes (0, 1). The
    // length stays the same.
    static constexpr Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
    // Expects a unit `normal`, which is not normalised here; its length enters the result squared.
    // For direction (1, -1) and normal (0, 1) the dot product is -1, f is 2 and the result is (1,
    // 1).
    static constexpr Vector2 Reflect(Vector2 direction, Vector2 normal) {
        float f = -2.0f * Dot(normal, direction);
        return {f * normal.x + direction.x, f * normal.y + direction.y};
    }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    // Multiplies component by component, the same result as Scale; use Dot for the scalar product.
    friend constexpr Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    friend constexpr Vector2 operator/(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }
    friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float d) { return {a.x * d, a.y * d}; }
    friend constexpr Vector2 operator*(float d, Vector2 a) { return {a.x * d, a.y * d}; }
    friend constexpr Vector2 operator/(Vector2 a, float d) { return {a.x / d, a.y / d}; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    Vector2& operator*=(float d) { return *this = *this * d; }
    Vector2& operator/=(float d) { return *this = *this / d; }
    // Closeness does not carry over from pair to pair: with x at 0, 0.8e-5 and 1.6e-5, each
    // neighbouring pair is equal but the outer two are not. That makes it unfit for hashing or for
    // keys that need exact identity. A vector holding NaN is not equal even to itself.
    friend constexpr bool operator==(Vector2 a, Vector2 b) {
        return (a - b).sqrMagnitude() < kEpsilon * kEpsilon;
    }

    std::string ToString() const;
};

// Mirrors Vector2 with a z component, and adds the cross product and the projections. Unlike
// Vector2, it has no component-wise * or / between two vectors; Scale does the multiplication.
struct Vector3 {
    static constexpr float kEpsilon = 0.00001f;
    // Compared with the product of two lengths, not with one length, and used for Vector2 angles
    // as well. Two vectors of length 1e-8 multiply to 1e-16 and count as having no angle, while
    // one of them against a unit vector is still measured.
    static constexpr float kEpsilonNormalSqrt = 1e-15f;

    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Implicit, so a Vector2 can be passed wherever a Vector3 is expected. Because the conversion
    // also exists the other way, adding a Vector2 to a Vector3 is ambiguous and needs an explicit
    // conversion of one side.
    constexpr Vector3(const Vector2& v) : x(v.x), y(v.y), z(0) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    // Index 0 to 2; anything else throws ArgumentError.
    float operator[](int i) const;
    float& operator[](int i);

    float magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const { return Normalize(*this); }
    // Changes this vector, whereas normalized() and the static overload return a new one. A vector
    // too short to normalise becomes zero, so its direction is lost.
    void Normalize() { *this = Normalize(*this); }
    void Set(float x_, float y_, float z_) {
        x = x_;
        y = y_;
        z = z_;
    }

    static Vector3 Normalize(Vector3 v);
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, as swapping the arguments negates the result, and SignedAngle takes its sign
    // from this. (1, 0, 0) with (0, 1, 0) gives (0, 0, 1); parallel vectors give zero.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static float Magnitude(Vector3 v) { return v.magnitude(); }
    static constexpr float SqrMagnitude(Vector3 v) { return v.sqrMagnitude(); }
    // Unsigned angle in degrees (0 when either vector is nearly zero).
    static float Angle(Vector3 from, Vector3 to);
    // The angle signed by the side of `axis` the rotation from `from` to `to` turns about.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    // As in Vector2, `normal` must have unit length. Flipping it changes nothing, because it
    // enters the product twice: (1, -1, 0) gives (1, 1, 0) for both (0, 1, 0) and (0, -1, 0).
    static constexpr Vector3 Reflect(Vector3 direction, Vector3 normal) {
        float f = -2.0f * Dot(normal, direction);
        return {f * normal.x + direction.x, f * normal.y + direction.y, f * normal.z + direction.z};
    }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float d) { return {a.x * d, a.y * d, a.z * d}; }
    friend constexpr Vector3 operator*(float d, Vector3 a) { return {a.x * d, a.y * d, a.z * d}; }
    friend constexpr Vector3 operator/(Vector3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float d) { return *this = *this * d; }
    Vector3& operator/=(float d) { return *this = *this / d; }
    // The limit applies to the combined distance, not to each axis. A difference of 0.6e-5 on one
    // axis counts as equal, but on all three the squares add up to 1.08e-10, just over the limit.
    friend constexpr bool operator==(Vector3 a, Vector3 b) {
        return (a - b).sqrMagnitude() < kEpsilon * kEpsilon;
    }

    std::string ToString() const;
};

// Placed here because Vector3 is now complete. Being constexpr makes it implicitly inline, so
// several source files can include the definition.
constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

// Four floats with the same length cutoff and approximate equality as the smaller vectors. Those
// convert into it implicitly, but the way back must be written out because it drops components.
struct Vector4 {
    static constexpr float kEpsilon = 0.00001f;

    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_ = 0) : x(x_), y(y_), z(z_), w(w_) {}
    // Sets w to 0, so a caller that needs w = 1 has to set it.
    constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(0) {}
    constexpr Vector4(const Vector2& v) : x(v.x), y(v.y), z(0), w(0) {}
    // Copies x, y and z as they are; w is dropped, not divided by.
    explicit constexpr operator Vector3() const { return {x, y, z}; }
    explicit constexpr operator Vector2() const { return {x, y}; }

    static constexpr Vector4 zero() { return {0, 0, 0, 0}; }
    static constexpr Vector4 one() { return {1, 1, 1, 1}; }

    // Index 0 to 3; anything else throws ArgumentError.
    float operator[](int i) const;
    float& operator[](int i);

    float magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }
    // Counts w like the other components, so it affects magnitude(), normalized(), Distance and
    // ==. (1, 2, 2, 4) gives 1 + 4 + 4 + 16 = 25, a length of 5.
    constexpr float sqrMagnitude() const { return Dot(*this, *this); }
    Vector4 normalized() const;

    static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Distance(Vector4 a, Vector4 b) { return (a - b).magnitude(); }
    static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
    static constexpr Vector4 Scale(Vector4 a, Vector4 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }

    friend constexpr Vector4 operator+(Vector4 a, Vector4 b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    }
    friend constexpr Vector4 operator-(Vector4 a, Vector4 b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    }
    friend constexpr Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
    friend constexpr Vector4 operator*(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
    friend constexpr Vector4 operator*(float d, Vector4 a) { return a * d; }
    friend constexpr Vector4 operator/(Vector4 a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
    friend constexpr bool operator==(Vector4 a, Vector4 b) {
        return (a - b).sqrMagnitude() < kEpsilon * kEpsilon;
    }

    std::string ToString() const;
};

namespace detail {
// Integer vector arithmetic wraps as the engine's does, without signed-overflow undefined behaviour.
constexpr int32_t WrapAdd(int32_t a, int32_t b) {
    // Unsigned arithmetic is modulo 2^32, and the cast back keeps the bit pattern: 2147483647 + 1
    // becomes -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) {
    // Wraps at the lower end in the same way: -2147483648 - 1 becomes 2147483647.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul(int32_t a, int32_t b) {
    // Keeps the low 32 bits of the product, so 65536 * 65536 = 2^32 becomes 0.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
}  // namespace detail

// Integer pair whose operators wrap on overflow and whose equality is exact. It turns into a
// Vector2 implicitly, but coming back requires naming a rounding: RoundToInt, FloorToInt or
// CeilToInt.
struct Vector2Int {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Vector2Int() = default;
    constexpr Vector2Int(int32_t x_, int32_t y_) : x(x_), y(y_) {}
    // A float holds every integer only up to 2^24, so larger components may be rounded: 16777217
    // becomes 16777216.
    constexpr operator Vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }

    static constexpr Vector2Int zero() { return {0, 0}; }
    static constexpr Vector2Int one() { return {1, 1}; }

    float magnitude() const { return static_cast<float>(std::sqrt(static_cast<double>(sqrMagnitude()))); }
    // Widens before multiplying, because the squares soon outgrow 32 bits: 50000 * 50000 is
    // 2500000000, above the int32_t maximum of 2147483647. The result is therefore int64_t, unlike
    // the wrapping operators; storing it in an int32_t would lose that range.
    constexpr int64_t sqrMagnitude() const {
        return static_cast<int64_t>(x) * x + static_cast<int64_t>(y) * y;
    }

    static Vector2Int RoundToInt(Vector2 v) { return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)}; }
    // Rounds towards negative infinity, which differs from a plain cast for negative values: -0.5
    // becomes -1 here, while a cast gives 0.
    static Vector2Int FloorToInt(Vector2 v) { return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)}; }
    static Vector2Int CeilToInt(Vector2 v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }

    friend constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) {
        return {detail::WrapAdd(a.x, b.x), detail::WrapAdd(a.y, b.y)};
    }
    friend constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) {
        return {detail::WrapSub(a.x, b.x), detail::WrapSub(a.y, b.y)};
    }
    friend constexpr Vector2Int operator*(Vector2Int a, int32_t d) {
        return {detail::WrapMul(a.x, d), detail::WrapMul(a.y, d)};
    }
    // Compares the components exactly, with none of the tolerance of the float vectors, so two
    // vectors one unit apart are different.
    friend constexpr bool operator==(Vector2Int a, Vector2Int b) = default;

    std::string ToString() const;  // "(1, 2)"
};

// The three-component counterpart of Vector2Int, with the same wrapping and exact equality. Its
// one conversion goes to Vector3; there is none to or from Vector2Int.
struct Vector3Int {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    constexpr Vector3Int() = default;
    constexpr Vector3Int(int32_t x_, int32_t y_, int32_t z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr operator Vector3() const {
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }

    static constexpr Vector3Int zero() { return {0, 0, 0}; }
    static constexpr Vector3Int one() { return {1, 1, 1}; }

    // Takes the root in double and narrows only the final result, so the large integer sum is not
    // first squeezed into a float.
    float magnitude() const { return static_cast<float>(std::sqrt(static_cast<double>(sqrMagnitude()))); }
    constexpr int64_t sqrMagnitude() const {
        return static_cast<int64_t>(x) * x + static_cast<int64_t>(y) * y + static_cast<int64_t>(z) * z;
    }

    // The three conversions differ in direction: for a component of -1.5, FloorToInt gives -2 and
    // CeilToInt gives -1. Each component is converted on its own.
    static Vector3Int RoundToInt(Vector3 v) {
        return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
    }
    static Vector3Int FloorToInt(Vector3 v) {
        return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
    }
    static Vector3Int CeilToInt(Vector3 v) {
        return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
    }

    friend constexpr Vector3Int operator+(Vector3Int a, Vector3Int b) {
        return {detail::WrapAdd(a.x, b.x), detail::WrapAdd(a.y, b.y), detail::WrapAdd(a.z, b.z)};
    }
    friend constexpr Vector3Int operator-(Vector3Int a, Vector3Int b) {
        return {detail::WrapSub(a.x, b.x), detail::WrapSub(a.y, b.y), detail::WrapSub(a.z, b.z)};
    }
    // Each component wraps separately, so an overflow in one leaves the others intact: (65536, 1,
    // 0) * 65536 gives (0, 65536, 0).
    friend constexpr Vector3Int operator*(Vector3Int a, int32_t d) {
        return {detail::WrapMul(a.x, d), detail::WrapMul(a.y, d), detail::WrapMul(a.z, d)};
    }
    friend constexpr bool operator==(Vector3Int a, Vector3Int b) = default;

    std::string ToString() const;  // "(1, 2, 3)"
};

}  // namespace kavo
