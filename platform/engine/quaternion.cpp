/*
 * Converts quaternions to and from Euler angles, axis and angle, and look directions, and blends
 * between them. Sines and cosines are taken in double and narrowed to float at the end. The
 * conversions out of a quaternion normalise it first, and Normalize turns a near-zero one into
 * identity, so a default Quaternion reads as no rotation there.
 */
#include "platform/engine/quaternion.h"

#include <algorithm>
#include <cmath>

#include "platform/core/format.h"

namespace kavo {

namespace {

constexpr double kDeg2Rad = 3.14159265358979323846 / 180.0;

// The rotation with orthonormal columns (right, up, forward).
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
    const double m00 = right.x, m01 = up.x, m02 = forward.x;
    const double m10 = right.y, m11 = up.y, m12 = forward.y;
    const double m20 = right.z, m21 = up.z, m22 = forward.z;
    const double trace = m00 + m11 + m22;
    double x, y, z, w;
    // Each branch solves first for a component large enough to divide by: s is four times that
    // component, so it stays well away from zero. A half turn about y has trace -1 and m11 = 1,
    // which gives s = 4, y = 1 and zero for the rest.
    if (trace > 0) {
        double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s;
        x = (m21 - m12) / s;
        y = (m02 - m20) / s;
        z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        w = (m21 - m12) / s;
        x = 0.25 * s;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        w = (m02 - m20) / s;
        x = (m01 + m10) / s;
        y = 0.25 * s;
        z = (m12 + m21) / s;
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        w = (m10 - m01) / s;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        z = 0.25 * s;
    }
    return Quaternion(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                      static_cast<float>(w))
        .normalized();
}

// Wraps into [0, 360). fmod keeps the sign of its input, so -90 gains a turn and gives 270.
float NormalizeDegrees(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    auto f = static_cast<float>(d);
    // A tiny negative such as -1e-9 ends just under 360 in double and rounds to 360 as a float,
    // which would break the half-open range.
    return f >= 360.0f ? 0.0f : f;
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
    const double hx = x * kDeg2Rad * 0.5, hy = y * kDeg2Rad * 0.5, hz = z * kDeg2Rad * 0.5;
    const double sx = std::sin(hx), cx = std::cos(hx);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sz = std::sin(hz), cz = std::cos(hz);
    // qy * qx * qz, expanded.
    return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
            static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

// Because asin keeps x within 90 degrees of level, the angles can differ from those given to Euler
// and still mean the same rotation: Euler(100, 0, 0) reads back as about (80, 180, 180).
Vector3 Quaternion::eulerAngles() const {
    const Quaternion q = normalized();
    const double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    // Rotation matrix terms of Ry * Rx * Rz: m12 = -sin(x); m02, m22 give y; m10, m11 give z.
    const double sinX = std::clamp(2.0 * (qw * qx - qy * qz), -1.0, 1.0);
    // Without the clamp, rounding could push the sine slightly past 1 and asin would return NaN.
    double ex = std::asin(sinX);
    double ey;
    double ez;
    // Near x = 90 or -90 the arguments of both atan2 calls shrink with cos(x), leaving little but
    // rounding noise.
    if (std::fabs(sinX) < 0.9999999) {
        ey = std::atan2(2.0 * (qx * qz + qw * qy), 1.0 - 2.0 * (qx * qx + qy * qy));
        ez = std::atan2(2.0 * (qx * qy + qw * qz), 1.0 - 2.0 * (qx * qx + qz * qz));
    } else {
        // Gimbal lock: only y + z (or y - z) is defined; put it all in y.
        ey = std::atan2(-2.0 * (qx * qz - qw * qy), 1.0 - 2.0 * (qy * qy + qz * qz));
        ez = 0;
    }
    constexpr double kRad2Deg = 180.0 / 3.14159265358979323846;
    return {NormalizeDegrees(ex * kRad2Deg), NormalizeDegrees(ey * kRad2Deg),
            NormalizeDegrees(ez * kRad2Deg)};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    if (n.sqrMagnitude() == 0) return identity();
    const double half = degrees * kDeg2Rad * 0.5;
    const auto s = static_cast<float>(std::sin(half));
    return {n.x * s, n.y * s, n.z * s, static_cast<float>(std::cos(half))};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    Quaternion q = normalized();
    // q and -q are the same rotation; choosing w >= 0 keeps the angle within [0, 180].
    if (q.w < 0) q = Quaternion(-q.x, -q.y, -q.z, -q.w);
    const double w = std::clamp(static_cast<double>(q.w), -1.0, 1.0);
    degrees = static_cast<float>(2.0 * std::acos(w) * 180.0 / 3.14159265358979323846);
    const double s = std::sqrt(1.0 - w * w);
    if (s < 1e-6) {
        axis = Vector3::right();
    } else {
        axis = Vector3(static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s));
    }
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0) return identity();
    Vector3 r = Vector3::Cross(upwards, f).normalized();
    // A zero `upwards` ends up here too. The test on f.y picks a substitute that cannot itself be
    // parallel to f.
    if (r.sqrMagnitude() == 0) {
        // Up is parallel to forward: any perpendicular right will do, as for a camera looking straight down.
        r = Vector3::Cross(std::fabs(f.y) < 0.99f ? Vector3::up() : Vector3::forward(), f).normalized();
    }
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized();
    Vector3 b = to.normalized();
    if (a.sqrMagnitude() == 0 || b.sqrMagnitude() == 0) return identity();
    const float d = Vector3::Dot(a, b);
    // Both extremes are handled first because the cross product at the end vanishes for parallel
    // or opposite vectors and would give no axis.
    if (d >= 1.0f - kEpsilon) return identity();
    if (d <= -1.0f + kEpsilon) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    return AngleAxis(Vector3::Angle(a, b), Vector3::Cross(a, b));
}

// acos of the dot product gives half the angle, hence the doubling. Abs treats q and -q as equal,
// so the result stays within 180. Differences below about 0.16 degrees are reported as exactly 0.
float Quaternion::Angle(Quaternion a, Quaternion b) {
    const float dot = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
    return dot > 1.0f - kEpsilon
               ? 0.0f
               : static_cast<float>(std::acos(static_cast<double>(dot))) * 2.0f * Mathf::Rad2Deg;
}

// The conjugate over the squared length, so q need not be of length 1; a zero q comes back
// unchanged.
Quaternion Quaternion::Inverse(Quaternion q) {
    const float n = Dot(q, q);
    if (n == 0) return q;
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalize(Quaternion q) {
    const float mag = std::sqrt(Dot(q, q));
    if (mag < Mathf::Epsilon) return identity();
    return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    double dot = Dot(a, b);
    // Negating one end leaves its rotation unchanged but selects the shorter arc.
    if (dot < 0) {
        b = Quaternion(-b.x, -b.y, -b.z, -b.w);
        dot = -dot;
    }
    double wa;
    double wb;
    // sin(theta) nears zero as the arc closes, so linear weights take over; the final
    // normalisation absorbs the small length error.
    if (dot > 0.9995) {
        wa = 1.0 - t;
        wb = t;
    } else {
        const double theta = std::acos(std::min(dot, 1.0));
        const double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    Quaternion q(static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y),
                 static_cast<float>(wa * a.z + wb * b.z), static_cast<float>(wa * a.w + wb * b.w));
    return q.normalized();
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    if (Dot(a, b) < 0) b = Quaternion(-b.x, -b.y, -b.z, -b.w);
    Quaternion q(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
    return q.normalized();
}

// Turns by at most maxDegreesDelta: with 90 degrees between the two and a delta of 30, t is 1/3.
// The cap at 1 prevents overshoot, and a negative delta turns away from `to`. Angle's exact 0 for
// near-equal inputs avoids the division.
Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

std::string Quaternion::ToString() const {
    return "(" + ToFixedText(x, 5) + ", " + ToFixedText(y, 5) + ", " + ToFixedText(z, 5) + ", " +
           ToFixedText(w, 5) + ")";
}

}  // namespace kavo
