/*
 * Tests whether a world point falls inside a polygon drawn in its object's local plane.
 * OverlapPoint carries the point into local space along world z, takes off the offset, then walks
 * the edges, where OnSegment settles points on the outline before crossings are counted.
 */
#include "platform/physics/polygon_collider_2d.h"

#include <cmath>

#include "platform/document/field_codecs.h"
#include "platform/scene/transform.h"

namespace kavo::platform::physics {

namespace {

// On the segment a–b, within a small tolerance.
bool OnSegment(Vector2 p, Vector2 a, Vector2 b) {
    // The cross product is the distance from the line times the segment's length, so the limit
    // grows with lengths above 1. For a segment of length 10 the limit is 0.001, which is a
    // distance of 0.0001.
    const Vector2 ab = b - a;
    const Vector2 ap = p - a;
    const float cross = ab.x * ap.y - ab.y * ap.x;
    const float length = ab.magnitude();
    if (std::fabs(cross) > 1e-4f * (length > 1 ? length : 1)) return false;
    const float dot = Vector2::Dot(ap, ab);
    return dot >= 0 && dot <= Vector2::Dot(ab, ab);
}

}  // namespace

bool PolygonCollider2D::OverlapPoint(Vector2 worldPoint) const {
    if (!IsActiveAndEnabled() || m_points.size() < 3) return false;
    // Into the collider's plane along z.
    const Transform& t = GetTransform();
    // Two world points one unit apart in z give the view line in local space.
    const Vector3 origin = t.InverseTransformPoint({worldPoint.x, worldPoint.y, 0});
    const Vector3 along = t.InverseTransformPoint({worldPoint.x, worldPoint.y, 1}) - origin;
    Vector2 p{origin.x, origin.y};
    // Slides along that line to local z = 0: with origin.z = 2 and along.z = 1, s is -2. When the
    // plane is seen edge-on there is no usable crossing, and the division is skipped.
    if (std::fabs(along.z) > 1e-6f) {
        const float s = -origin.z / along.z;
        p = {origin.x + along.x * s, origin.y + along.y * s};
    }
    // Moving the point back once equals adding the offset to every corner.
    p -= m_offset;
    bool inside = false;
    const size_t n = m_points.size();
    // j trails i and starts at the last corner, so the closing edge is included.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vector2 a = m_points[i];
        const Vector2 b = m_points[j];
        if (OnSegment(p, a, b)) return true;
        // Comparing with > on both ends counts a corner shared by two edges consistently, and the
        // differing results guarantee that b.y - a.y is not zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

void PolygonCollider2D::DescribeFields(FieldList<PolygonCollider2D>& f) {
    f.Field("points", &PolygonCollider2D::m_points).Field("offset", &PolygonCollider2D::m_offset);
}

bool Physics2D::Simulate(float) {
    return true;
}

KAVO_COMPONENT(PolygonCollider2D, Behaviour);

}  // namespace kavo::platform::physics
