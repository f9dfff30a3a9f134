/*
 * Pins down the numeric behaviour of the math types: scalar helpers, vectors, text forms,
 * quaternions, colors, rectangles, bounds and matrices. Much of it concerns input where plain
 * arithmetic would fail or be undefined, such as NaN, infinity, integer overflow, zero-length
 * vectors and singular matrices. Equality differs by type: vectors compare within a small
 * tolerance, so many checks with == here are approximate, while colors compare exactly.
 * Quaternions q and -q are unequal although they turn the same way, which is why rotations are
 * often compared by angle.
 */
#include "platform/engine/math_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The integer limits are where out-of-range conversions stop and where integer addition wraps.
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();

// The same rotation (q and -q both count).
bool SameRotation(Quaternion a, Quaternion b) {
    // The angle is in degrees and ignores the sign of the quaternion, which == does not.
    return Quaternion::Angle(a, b) < 0.01f;
}

TEST(MathfTest, IntegerConversionsAreDefined) {
    struct Case {
        float value;
        int32_t round, floor, ceil;
    };
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The value 0.49999997
    // catches rounding done by adding 0.5 and flooring, because that float sum is already 1. NaN
    // becomes 0, and values beyond the int range, such as 3e9, stop at the nearest limit instead
    // of being cast, which C++ leaves undefined.
    const Case cases[] = {
        {2.5f, 2, 2, 3},
        {3.5f, 4, 3, 4},
        {-2.5f, -2, -3, -2},
        {-0.5f, 0, -1, 0},
        {0.49999997f, 0, 0, 1},
        {kNaN, 0, 0, 0},
        {kInf, kMaxInt, kMaxInt, kMaxInt},
        {-kInf, kMinInt, kMinInt, kMinInt},
        {3e9f, kMaxInt, kMaxInt, kMaxInt},
        {-3e9f, kMinInt, kMinInt, kMinInt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::RoundToInt(c.value), c.round) << c.value;
        EXPECT_EQ(Mathf::FloorToInt(c.value), c.floor) << c.value;
        EXPECT_EQ(Mathf::CeilToInt(c.value), c.ceil) << c.value;
    }
    EXPECT_EQ(Mathf::Round(0.5f), 0.0f);
    EXPECT_EQ(Mathf::Round(1.5f), 2.0f);
}

TEST(MathfTest, Helpers) {
    // Zero counts as positive, whichever sign bit it carries.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
    // Lerp limits the fraction to 0..1, so 1.5 ends at 10, while the unclamped form carries on to
    // 15.
    EXPECT_EQ(Mathf::Lerp(0, 10, 1.5f), 10.0f);
    EXPECT_EQ(Mathf::Lerp(0, 10, -1), 0.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15.0f);
    // With equal ends the fraction would be a division by zero; the result is 0 instead.
    EXPECT_EQ(Mathf::InverseLerp(2, 2, 5), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(0, 10, 5), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(0, 10, 20), 1.0f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp01(-2.0f), 0.0f);
    // Repeat wraps upwards for negative input, unlike fmod, which would give -1: adding one length
    // of 3 to -1 gives 2.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 3), 2);
    EXPECT_FLOAT_EQ(Mathf::Repeat(7, 3), 1);
    // The value climbs to 3 and turns back, so 4 lies one past the turn and comes out as 2.
    EXPECT_FLOAT_EQ(Mathf::PingPong(4, 3), 2);
    // The shorter way round is taken across the 0/360 seam: 350 to 10 is 20 forward, not 340 back.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20);
    // The result is 350 plus half of 20 and is not wrapped, so it is 360 and not 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    // The remaining distance of 1 is less than the step of 3, so the value lands on the target and
    // does not pass it.
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    // 1.0000001 is the next float after 1, a difference that rounding alone can cause; 1.00001 is
    // many steps away.
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, Mathf::Epsilon));
    EXPECT_EQ(Mathf::Abs(kMinInt), kMinInt);  // wraps, as the engine's does, without undefined behaviour
}

TEST(MathfTest, SmoothDampConvergesWithoutOvershoot) {
    // SmoothDamp keeps its speed in this variable between calls, so the same one must be passed
    // each step.
    float velocity = 0;
    float value = 0;
    // 200 steps of 1/60 second are about 3.3 seconds, roughly eleven times the smoothing time of
    // 0.3, which leaves ample time to settle.
    for (int i = 0; i < 200; ++i) {
        value = Mathf::SmoothDamp(value, 10, velocity, 0.3f, Mathf::Infinity, 1.0f / 60);
        ASSERT_LE(value, 10.0f);
    }
    EXPECT_NEAR(value, 10.0f, 1e-3);
    // Speed left over from the first run would otherwise carry into the next call.
    velocity = 0;
    // maxSpeed caps the step.
    float capped = Mathf::SmoothDamp(0, 100, velocity, 0.1f, 1.0f, 1.0f / 60);
    // At one unit per second, a step of 1/60 second covers about 0.017, well under this bound even
    // though the target is 100 away.
    EXPECT_LT(capped, 0.1f);
}

TEST(VectorTest, ApproximateEqualityAndNormalize) {
    // The distance between the points counts, not each component alone: three differences of 3e-6
    // make about 5.2e-6 and pass, three of 1e-5 make about 1.7e-5 and fail.
    EXPECT_EQ(Vector3(1, 2, 3), Vector3(1 + 3e-6f, 2 + 3e-6f, 3 + 3e-6f));
    EXPECT_NE(Vector3(1, 2, 3), Vector3(1 + 1e-5f, 2 + 1e-5f, 3 + 1e-5f));
    EXPECT_EQ(Vector2(0, 0), Vector2(5e-6f, 5e-6f));
    EXPECT_NE(Vector2(0, 0), Vector2(1e-5f, 0));
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero());
    // The check above would also accept an unchanged vector of 1e-6, since == is approximate.
    // Comparing the component exactly proves that it became zero.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized().x, 0.0f);
    // At 2e-5 the vector is long enough to be scaled to unit length instead of being treated as
    // zero.
    EXPECT_FLOAT_EQ(Vector3(2e-5f, 0, 0).normalized().x, 1.0f);
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).magnitude(), 5.0f);
    EXPECT_EQ(Vector2(0, 1e-6f).normalized(), Vector2::zero());
}

TEST(VectorTest, Operations) {
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::right(), Vector3::up()), 90.0f);
    // A zero vector has no direction, so the angle is defined as 0 and not NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0.0f);
    // The sign comes from the axis: right cross forward points down, against the given up axis, so
    // the angle is negative.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::right(), Vector3::forward(), Vector3::up()), -90.0f);
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f);
    EXPECT_EQ(Vector3::Lerp(Vector3::zero(), Vector3::one(), 2), Vector3::one());
    EXPECT_EQ(Vector3::LerpUnclamped(Vector3::zero(), Vector3::one(), 2), Vector3(2, 2, 2));
    EXPECT_EQ(Vector3::MoveTowards(Vector3::zero(), Vector3(10, 0, 0), 3), Vector3(3, 0, 0));
    EXPECT_EQ(Vector3::Project(Vector3(1, 1, 0), Vector3::right()), Vector3::right());
    EXPECT_EQ(Vector3::ProjectOnPlane(Vector3(1, 1, 0), Vector3::up()), Vector3::right());
    EXPECT_EQ(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up()), Vector3(1, 1, 0));
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(10, 0, 0), 2), Vector3(2, 0, 0));
    // The conversions between vector sizes are implicit: going up fills z with 0, going down drops
    // it.
    Vector3 fromV2 = Vector2(1, 2);
    Vector2 fromV3 = Vector3(1, 2, 3);
    EXPECT_EQ(fromV3, Vector2(1, 2));
    EXPECT_EQ(fromV2.z, 0.0f);
    // Integer addition wraps from the largest to the smallest value, with no signed overflow.
    EXPECT_EQ(Vector2Int(kMaxInt, 0) + Vector2Int(1, 0), Vector2Int(kMinInt, 0));
    // The components follow the same rules as the scalar conversion: half to even, NaN to 0, and
    // negative infinity to the smallest int.
    EXPECT_EQ(Vector3Int::RoundToInt(Vector3(2.5f, kNaN, -kInf)), Vector3Int(2, 0, kMinInt));
    EXPECT_EQ(Vector2Int(3, 4).magnitude(), 5.0f);
    Vector3 v(1, 2, 3);
    EXPECT_EQ(v[2], 3.0f);
    // Three components allow indices 0 to 2; anything outside throws and does not read past the
    // vector.
    EXPECT_THROW(v[3], ArgumentError);
    EXPECT_THROW(Vector2()[-1], ArgumentError);
}

TEST(MathTextTest, DefaultTextForms) {
    struct Case {
        std::string got, want;
    };
    // The float nearest to 1.005 is slightly below it, so it prints as 1.00. -0.125 is an exact
    // tie and rounds away from zero to -0.13. Bounds are built from a full size but print half of
    // it, so a size of 1 shows extents of 0.50.
    const Case cases[] = {
        {Vector3(1, 2, 3).ToString(), "(1.00, 2.00, 3.00)"},
        {Vector3(1.005f, -0.125f, 1e6f).ToString(), "(1.00, -0.13, 1000000.00)"},
        {Vector2(0.5f, -2).ToString(), "(0.50, -2.00)"},
        {Vector4(1, 2, 3, 4).ToString(), "(1.00, 2.00, 3.00, 4.00)"},
        {Vector2Int(1, -2).ToString(), "(1, -2)"},
        {Vector3Int(1, 2, 3).ToString(), "(1, 2, 3)"},
        {Quaternion::identity().ToString(), "(0.00000, 0.00000, 0.00000, 1.00000)"},
        {Color::red().ToString(), "RGBA(1.000, 0.000, 0.000, 1.000)"},
        {Color().ToString(), "RGBA(0.000, 0.000, 0.000, 0.000)"},
        {Color32(255, 0, 0, 255).ToString(), "RGBA(255, 0, 0, 255)"},
        {Rect(0, 0, 1, 1).ToString(), "(x:0.00, y:0.00, width:1.00, height:1.00)"},
        {Bounds(Vector3::zero(), Vector3::one()).ToString(),
         "Center: (0.00, 0.00, 0.00), Extents: (0.50, 0.50, 0.50)"},
        {Matrix4x4::identity().ToString(),
         "1.00000\t0.00000\t0.00000\t0.00000\n0.00000\t1.00000\t0.00000\t0.00000\n"
         "0.00000\t0.00000\t1.00000\t0.00000\n0.00000\t0.00000\t0.00000\t1.00000\n"},
        {Format("{0}", Vector2(1, 2)), "(1.00, 2.00)"},
        {Vector3(kNaN, 0, 0).ToString(), "(NaN, 0.00, 0.00)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(QuaternionTest, EulerIsZThenXThenY) {
    EXPECT_EQ(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    EXPECT_EQ(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
    EXPECT_EQ(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    EXPECT_EQ(Quaternion::Euler(90, 0, 0) * Vector3::up(), Vector3::forward());
    // A product applies its rightmost factor first, so this turns about z, then x, then y.
    const Quaternion composed = Quaternion::AngleAxis(45, Vector3::up()) *
                                Quaternion::AngleAxis(30, Vector3::right()) *
                                Quaternion::AngleAxis(60, Vector3::forward());
    EXPECT_EQ(Quaternion::Euler(30, 45, 60), composed);
    // z first: rolling right up, then pitching and yawing it.
    Vector3 p = Quaternion::Euler(90, 90, 90) * Vector3::right();
    Vector3 stepwise = Quaternion::Euler(0, 90, 0) *
                       (Quaternion::Euler(90, 0, 0) * (Quaternion::Euler(0, 0, 90) * Vector3::right()));
    EXPECT_EQ(p, stepwise);
    const Quaternion none;  // the default is all zeros, not identity
    EXPECT_EQ(none.w, 0.0f);
    EXPECT_NE(Quaternion(), Quaternion::identity());
}

TEST(QuaternionTest, EulerAnglesRoundTrip) {
    struct Case {
        Vector3 in, out;
    };
    // Angles come back in the range from 0 up to 360: -90 reads as 270, -30 as 330, and two full
    // turns of 720 as 0.
    const Case cases[] = {
        {{30, 45, 60}, {30, 45, 60}}, {{0, 0, 90}, {0, 0, 90}},         {{-90, 0, 0}, {270, 0, 0}},
        {{0, -30, 0}, {0, 330, 0}},   {{10, 350, 200}, {10, 350, 200}}, {{0, 0, 0}, {0, 0, 0}},
        {{45, 0, 0}, {45, 0, 0}},     {{0, 720, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        // Each angle within 0.01 degree, across the 0/360 seam.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Mathf::DeltaAngle(e[i], c.out[i]), 0, 0.01)
                << c.in.ToString() << " -> " << e.ToString();
        // Besides the angles, the rotation they describe is compared, so a triple that merely
        // looks close cannot pass.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), Quaternion::Euler(c.in))) << c.in.ToString();
    }
    // Gimbal lock: the angles differ but the rotation survives.
    Vector3 locked = Quaternion::Euler(90, 30, 20).eulerAngles();
    EXPECT_TRUE(SameRotation(Quaternion::Euler(locked), Quaternion::Euler(90, 30, 20))) << locked.ToString();
}

TEST(QuaternionTest, Operations) {
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::identity());
    EXPECT_NE(q, Quaternion(-q.x, -q.y, -q.z, -q.w));  // the same rotation, yet not ==
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90, 0.01);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f),
                             Quaternion::Euler(0, 45, 0)));
    // A fraction of 2 is limited to 1, so the result stops at the target and does not go on to 180
    // degrees.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 2.0f),
                             Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 0.5f),
                             Quaternion::Euler(0, 45, 0)));
    // The last argument is the largest turn in degrees, so 30 of the 90 degrees are covered.
    EXPECT_TRUE(
        SameRotation(Quaternion::RotateTowards(Quaternion::identity(), Quaternion::Euler(0, 90, 0), 30),
                     Quaternion::Euler(0, 30, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0)));
    // A zero direction gives nothing to look along, so the result is no rotation.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
    // The cross product of up and forward is zero here, so a plain construction would divide by
    // zero. The result must still point down and hold no NaN.
    Quaternion down = Quaternion::LookRotation(Vector3::down());  // up parallel to forward
    EXPECT_EQ(down * Vector3::forward(), Vector3::down());
    EXPECT_FALSE(std::isnan(down.w));
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::right(), Vector3::up()) * Vector3::right(), Vector3::up());
    // Opposite vectors have no unique axis, as their cross product is zero, yet the half turn must
    // still work.
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::right(), Vector3::left()) * Vector3::right(),
              Vector3::left());
    float angle = 0;
    Vector3 axis;
    // The axis is given with length 2 and comes back with length 1, so its length does not affect
    // the angle.
    Quaternion::AngleAxis(60, Vector3(0, 2, 0)).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 60, 1e-3);
    EXPECT_EQ(axis, Vector3::up());
    EXPECT_EQ(Quaternion::AngleAxis(60, Vector3::zero()), Quaternion::identity());
}

TEST(ColorTest, EqualityAndConversions) {
    EXPECT_EQ(Color(), Color(0, 0, 0, 0));
    // Leaving out alpha makes the color opaque, whereas the default constructor makes it fully
    // transparent.
    EXPECT_EQ(Color(1, 0, 0), Color::red());
    EXPECT_NE(Color(0.5f, 0, 0, 1), Color(0.5f + 1e-7f, 0, 0, 1));  // exact
    // The same two values that differ as colors are equal as vectors, because the vector
    // comparison has a tolerance.
    EXPECT_EQ(static_cast<Vector4>(Color(0.5f, 0, 0, 1)), static_cast<Vector4>(Color(0.5f + 1e-7f, 0, 0, 1)));
    struct Case {
        float in;
        uint8_t out;
    };
    // Channels are limited to 0..1, scaled by 255 and rounded: 0.5 gives 127.5 and becomes 128,
    // and 0.002 gives 0.51 and becomes 1. NaN becomes 0.
    const Case cases[] = {{0.5f, 128}, {1.0f, 255}, {2.0f, 255}, {-1.0f, 0},
                          {kNaN, 0},   {0.2f, 51},  {0.002f, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Color32(Color(c.in, 0, 0, 0)).r, c.out) << c.in;
    EXPECT_EQ(Color(Color32(255, 0, 51, 0)), Color(1, 0, 0.2f, 0));
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 2), Color::white());
    // Halfway between 0 and 255 is 127.5, which is cut down to 127 here, unlike the conversion
    // above, which rounds it to 128.
    EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 255, 255, 255), 0.5f),
              Color32(127, 127, 127, 127));
    EXPECT_FLOAT_EQ(Color::white().grayscale(), 1.0f);
    EXPECT_THROW(Color()[4], ArgumentError);
}

TEST(RectTest, ContainsOverlapsAndEdges) {
    Rect r(0, 0, 10, 5);
    EXPECT_TRUE(r.Contains(Vector2(0, 0)));
    EXPECT_FALSE(r.Contains(Vector2(10, 0)));  // the maxima are exclusive
    EXPECT_FALSE(r.Contains(Vector2(0, 5)));
    EXPECT_TRUE(r.Overlaps(Rect(9, 4, 5, 5)));
    EXPECT_FALSE(r.Overlaps(Rect(10, 0, 5, 5)));  // touching edges do not overlap
    // Covers the same area as r, but with negative sizes, so its minimum edges lie beyond its
    // maximum ones. Such a rectangle contains and overlaps nothing unless the last argument allows
    // inversion.
    Rect inverted(10, 5, -10, -5);
    EXPECT_FALSE(inverted.Contains(Vector3(5, 2, 0), false));
    EXPECT_TRUE(inverted.Contains(Vector3(5, 2, 0), true));
    EXPECT_FALSE(inverted.Overlaps(r));
    EXPECT_TRUE(inverted.Overlaps(r, true));
    Rect moved = r;
    // Moves the left edge while the right edge stays at 10, so the width shrinks from 10 to 8.
    moved.SetXMin(2);
    EXPECT_EQ(moved, Rect(2, 0, 8, 5));
    moved.SetCenter(Vector2(0, 0));
    EXPECT_EQ(moved.center(), Vector2(0, 0));
    // Takes corners, not sizes: the width is 4 - 1 = 3 and the height 6 - 2 = 4.
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
    EXPECT_EQ(r.center(), Vector2(5, 2.5f));
}

TEST(BoundsTest, EncapsulateAndContains) {
    // The second argument is the full size, so this box reaches from -1 to 1 on each axis.
    Bounds b(Vector3::zero(), Vector3(2, 2, 2));
    EXPECT_TRUE(b.Contains(Vector3(1, 1, 1)));  // inclusive
    EXPECT_FALSE(b.Contains(Vector3(1.01f, 0, 0)));
    // Only the side that needs it grows: x now runs from -1 to 3, which moves the center to 1.
    b.Encapsulate(Vector3(3, 0, 0));
    EXPECT_EQ(b.min(), Vector3(-1, -1, -1));
    EXPECT_EQ(b.max(), Vector3(3, 1, 1));
    EXPECT_EQ(b.center, Vector3(1, 0, 0));
    // The other box starts at x = 3, exactly where this one ends. Touching counts as intersecting
    // here, unlike for Rect.
    EXPECT_TRUE(b.Intersects(Bounds(Vector3(4, 0, 0), Vector3(2, 2, 2))));
    EXPECT_FALSE(b.Intersects(Bounds(Vector3(5, 0, 0), Vector3(1, 1, 1))));
    // The amount is added to the full size, so 4, 2, 2 becomes 6, 4, 4 and each face moves out by
    // 1.
    b.Expand(2);
    EXPECT_EQ(b.size(), Vector3(6, 4, 4));
}

TEST(MatrixTest, TransformsAndInverse) {
    const Vector3 position(1, 2, 3);
    const Quaternion rotation = Quaternion::Euler(10, 20, 30);
    const Vector3 scale(2, 3, 4);
    const Matrix4x4 trs = Matrix4x4::TRS(position, rotation, scale);
    const Vector3 p(0.5f, -1, 2);
    // The point is scaled first, then rotated, then moved; the expected value spells out that
    // order.
    EXPECT_EQ(trs.MultiplyPoint3x4(p), position + rotation * Vector3::Scale(scale, p));
    // The bottom row of such a matrix is 0, 0, 0, 1, so the full form's division by w changes
    // nothing.
    EXPECT_EQ(trs.MultiplyPoint(p), trs.MultiplyPoint3x4(p));
    // A vector is a direction, so the translation is left out.
    EXPECT_EQ(trs.MultiplyVector(p), rotation * Vector3::Scale(scale, p));
    EXPECT_EQ(trs.inverse() * trs, Matrix4x4::identity());
    EXPECT_EQ(trs.inverse().MultiplyPoint3x4(trs.MultiplyPoint3x4(p)), p);
    // A scale of 0 on one axis cannot be undone; the inverse is then the zero matrix, and nothing
    // is thrown.
    EXPECT_EQ(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse(), Matrix4x4::zero());
    // A rotation has determinant 1, so only the scales count: 2 * 3 * 4 = 24.
    EXPECT_NEAR(trs.determinant(), 24.0f, 1e-3);
    EXPECT_EQ(trs.transpose().transpose(), trs);
    EXPECT_EQ(trs.GetColumn(3), Vector4(1, 2, 3, 1));
    EXPECT_THROW(trs(4, 0), ArgumentError);
    // The near plane maps to -1 and the far plane to +1 (the camera looks down -z).
    const Matrix4x4 proj = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
    // MultiplyPoint is needed here because a perspective matrix gives its result only after
    // division by w.
    EXPECT_NEAR(proj.MultiplyPoint(Vector3(0, 0, -0.3f)).z, -1, 1e-4);
    EXPECT_NEAR(proj.MultiplyPoint(Vector3(0, 0, -1000)).z, 1, 1e-4);
    const Matrix4x4 ortho = Matrix4x4::Ortho(-2, 2, -1, 1, 0.1f, 10);
    // The point is the right, top, far corner of the box, so all three coordinates map to 1.
    EXPECT_EQ(ortho.MultiplyPoint(Vector3(2, 1, -10)), Vector3(1, 1, 1));
}

}  // namespace
}  // namespace kavo
