/*
 * Implements the vector operations kept out of the header: checked indexing, normalising, angles,
 * stepping, projection and text. Both Angle functions feed one helper with a dot product and the
 * product of the squared lengths, so they share its cutoff and clamping; the signed versions
 * multiply that result by a sign. Const indexing goes through the mutable overload, which leaves
 * one bounds check per type. Vector arguments come in by value, so callers' vectors are not
 * changed.
 */
#include "platform/engine/vector.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo {

namespace {

// [[noreturn]] lets the mutable operator[] overloads end in this call without a return value; if
// it ever returned, they would run off the end of a non-void function.
[[noreturn]] void BadIndex(const char* type) {
    throw ArgumentError(std::string("Invalid ") + type + " index!");
}

std::string F2(float v) {
    return ToFixedText(v, 2);
}

// Takes the product of both squared lengths, so one square root gives the product of the lengths.
// For (1, 0) and (1, 1): dot 1, product 2, cosine 1 / 1.414 = 0.707, angle 45.
float ClampedAngle(float dot, float sqrMagnitudes) {
    float denominator = static_cast<float>(std::sqrt(static_cast<double>(sqrMagnitudes)));
    if (denominator < Vector3::kEpsilonNormalSqrt) return 0.0f;
    // Rounding can push the ratio for parallel vectors just past 1, where acos gives NaN.
    float cosine = Mathf::Clamp(dot / denominator, -1.0f, 1.0f);
    return static_cast<float>(std::acos(static_cast<double>(cosine))) * Mathf::Rad2Deg;
}

}  // namespace

// ---- Vector2 ----

float Vector2::operator[](int i) const {
    // The cast only reaches the shared bounds check; the component is returned by value, so a
    // const vector is not written.
    return const_cast<Vector2&>(*this)[i];
}
float& Vector2::operator[](int i) {
    if (i == 0) return x;
    if (i == 1) return y;
    BadIndex("Vector2");
}

Vector2 Vector2::normalized() const {
    float mag = magnitude();
    return mag > kEpsilon ? *this / mag : zero();
}

float Vector2::Angle(Vector2 from, Vector2 to) {
    return ClampedAngle(Dot(from, to), from.sqrMagnitude() * to.sqrMagnitude());
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    // The sign comes from the z part of the cross product: (1, 0) to (0, 1) gives +90, the reverse
    // -90.
    return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    Vector2 toVector = target - current;
    float sqDist = toVector.sqrMagnitude();
    // The zero test also protects the division below. A negative step skips the arrival test,
    // because its square would look like a positive reach, and moves away from the target. From
    // (0, 0) to (3, 4), a step of 5 lands exactly on the target and 2 gives (1.2, 1.6).
    if (sqDist == 0 || (maxDistanceDelta >= 0 && sqDist <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + toVector / Mathf::Sqrt(sqDist) * maxDistanceDelta;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) return v / Mathf::Sqrt(sq) * maxLength;
    return v;
}

std::string Vector2::ToString() const {
    return "(" + F2(x) + ", " + F2(y) + ")";
}

// ---- Vector3 ----

float Vector3::operator[](int i) const {
    return const_cast<Vector3&>(*this)[i];
}
float& Vector3::operator[](int i) {
    switch (i) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        default:
            BadIndex("Vector3");
    }
}

Vector3 Vector3::Normalize(Vector3 v) {
    float mag = v.magnitude();
    return mag > kEpsilon ? v / mag : zero();
}

float Vector3::Angle(Vector3 from, Vector3 to) {
    return ClampedAngle(Dot(from, to), from.sqrMagnitude() * to.sqrMagnitude());
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    float unsignedAngle = Angle(from, to);
    Vector3 c = Cross(from, to);
    // Only the sign of the dot product matters, so `axis` need not have unit length.
    return unsignedAngle * Mathf::Sign(Dot(axis, c));
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    Vector3 toVector = target - current;
    float sqDist = toVector.sqrMagnitude();
    if (sqDist == 0 || (maxDistanceDelta >= 0 && sqDist <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + toVector / Mathf::Sqrt(sqDist) * maxDistanceDelta;
}

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    float sqrMag = Dot(onNormal, onNormal);
    if (sqrMag < Mathf::Epsilon) return zero();
    // Dividing by the squared length lets `onNormal` have any length: (2, 3, 0) onto (2, 0, 0)
    // scales it by 4 / 4 and gives (2, 0, 0).
    return onNormal * (Dot(v, onNormal) / sqrMag);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    // A near-zero normal projects to zero, so `v` comes back unchanged.
    return v - Project(v, planeNormal);
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq > maxLength * maxLength) return v / Mathf::Sqrt(sq) * maxLength;
    return v;
}

std::string Vector3::ToString() const {
    return "(" + F2(x) + ", " + F2(y) + ", " + F2(z) + ")";
}

// ---- Vector4 ----

float Vector4::operator[](int i) const {
    return const_cast<Vector4&>(*this)[i];
}
float& Vector4::operator[](int i) {
    switch (i) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        case 3:
            return w;
        default:
            BadIndex("Vector4");
    }
}

Vector4 Vector4::normalized() const {
    float mag = magnitude();
    return mag > kEpsilon ? *this / mag : zero();
}

std::string Vector4::ToString() const {
    return "(" + F2(x) + ", " + F2(y) + ", " + F2(z) + ", " + F2(w) + ")";
}

// ---- integer vectors ----

std::string Vector2Int::ToString() const {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string Vector3Int::ToString() const {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + ")";
}

}  // namespace kavo
