/*
 * Turns box, sphere and capsule components into plain world-space shapes, then answers overlap and
 * ray questions from those shapes alone. Each GetWorldShape reads the transform anew, so a moved
 * object or a changed size needs no refresh step. Overlap tests two boxes by separating axes and
 * treats round shapes as a segment with a radius, while the ray test solves each kind for its
 * entry point. Ray directions must have length 1, because the ray parameter is returned as the
 * distance. Enabling a collider adds it to the PhysicsWorld and disabling removes it.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/document/field_codecs.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/world.h"
#include "platform/scene/transform.h"

namespace kavo::platform::physics {

namespace detail {
namespace {

// Projects p on the line and clamps to the ends: for a = (0,0,0), b = (4,0,0), p = (1,3,0), t = 4
// / 16 = 0.25, giving (1,0,0).
Vector3 ClosestOnSegment(Vector3 p, Vector3 a, Vector3 b) {
    const Vector3 ab = b - a;
    const float len2 = Vector3::Dot(ab, ab);
    // A sphere arrives here as a segment of no length; returning early avoids dividing by zero.
    if (len2 <= 1e-12f) return a;
    const float t = std::clamp(Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

// Clamps p's offset along each box axis to the half extent. A point inside the box comes back as
// itself, so its distance is 0. The axes must be unit and perpendicular, and the half extents not
// negative, as std::clamp needs low <= high.
Vector3 ClosestOnBox(const WorldShape& box, Vector3 p) {
    const Vector3 d = p - box.center;
    Vector3 q = box.center;
    const float half[3] = {box.half.x, box.half.y, box.half.z};
    for (int i = 0; i < 3; ++i) {
        const float t = std::clamp(Vector3::Dot(d, box.axes[i]), -half[i], half[i]);
        q = q + box.axes[i] * t;
    }
    return q;
}

// The closest points of two segments (the standard clamped solution).
float SegmentSegmentDistanceSq(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2) {
    const Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = Vector3::Dot(d1, d1), e = Vector3::Dot(d2, d2), f = Vector3::Dot(d2, r);
    float s = 0, t = 0;
    if (a <= 1e-12f && e <= 1e-12f) return Vector3::Dot(r, r);
    if (a <= 1e-12f) {
        // The first segment is a point, so s stays 0 and only t is solved. e cannot be near zero
        // here, because the case of two points has already returned.
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = Vector3::Dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = Vector3::Dot(d1, d2);
            const float denom = a * e - b * b;
            // For parallel segments denom is about 0 and many pairs are equally close, so s = 0 is
            // taken and t follows from it.
            s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t falls outside 0..1 it is pinned to that end, and s must be solved again for
            // the pinned point; the earlier s belonged to the unclamped t.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vector3 diff = (p1 + d1 * s) - (p2 + d2 * t);
    return Vector3::Dot(diff, diff);
}

// Separating axis test of two oriented boxes.
bool BoxBox(const WorldShape& s, const WorldShape& t) {
    const Vector3 d = t.center - s.center;
    const float hs[3] = {s.half.x, s.half.y, s.half.z};
    const float ht[3] = {t.half.x, t.half.y, t.half.z};
    // The axis need not be unit length: the centre distance and both reaches grow by the same
    // factor. The comparison is strict, so touching boxes overlap: half extents 0.5 and 0.5 with
    // centres 1 apart give 1 > 1, which is false.
    auto separated = [&](Vector3 axis) {
        const float len2 = Vector3::Dot(axis, axis);
        if (len2 < 1e-10f) return false;  // parallel edges: covered by the face axes
        float rs = 0, rt = 0;
        for (int i = 0; i < 3; ++i) {
            rs += hs[i] * std::fabs(Vector3::Dot(s.axes[i], axis));
            rt += ht[i] * std::fabs(Vector3::Dot(t.axes[i], axis));
        }
        return std::fabs(Vector3::Dot(d, axis)) > rs + rt;
    };
    // Face axes go first, then the nine edge pairs. One separating axis proves a gap, but overlap
    // is proved only after all 15 have failed to separate.
    for (int i = 0; i < 3; ++i)
        if (separated(s.axes[i]) || separated(t.axes[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(Vector3::Cross(s.axes[i], t.axes[j]))) return false;
    return true;
}

// A segment against a box: alternating projection converges on the closest points of the two convex sets.
float SegmentBoxDistanceSq(Vector3 a, Vector3 b, const WorldShape& box) {
    Vector3 p = (a + b) * 0.5f;
    Vector3 q = ClosestOnBox(box, p);
    for (int i = 0; i < 16; ++i) {
        const Vector3 np = ClosestOnSegment(q, a, b);
        const Vector3 nq = ClosestOnBox(box, np);
        // Settled means that both points moved less than 1e-6 in this round. The loop stops after
        // 16 rounds at the latest and then uses the points reached.
        const bool settled = (np - p).sqrMagnitude() < 1e-12f && (nq - q).sqrMagnitude() < 1e-12f;
        p = np;
        q = nq;
        if (settled) break;
    }
    return (p - q).sqrMagnitude();
}

// A sphere is a capsule whose ends meet.
void AsSegment(const WorldShape& s, Vector3& a, Vector3& b) {
    if (s.kind == WorldShape::Kind::Capsule) {
        a = s.a;
        b = s.b;
    } else {
        a = b = s.center;
    }
}

// Solves t² + 2bt + c = 0, which holds only for a direction of length 1. With radius 1 and a ray
// from 3 units away aimed at the centre, c = 8, b = -3, disc = 1 and t = 3 - 1 = 2. t and normal
// are written only on a hit.
bool RaySphere(Vector3 center, float radius, const Ray& ray, float& t, Vector3& normal) {
    const Vector3 m = ray.origin - center;
    const float c = Vector3::Dot(m, m) - radius * radius;
    if (c <= 0) return false;  // starts inside
    const float b = Vector3::Dot(m, ray.direction);
    // The origin is outside at this point, so a ray heading away from the centre cannot hit. This
    // also keeps t from going negative.
    if (b > 0) return false;
    const float disc = b * b - c;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    normal = (ray.GetPoint(t) - center).normalized();
    return true;
}

}  // namespace

bool Overlap(const WorldShape& s, const WorldShape& t) {
    using K = WorldShape::Kind;
    if (s.kind == K::Box && t.kind == K::Box) return BoxBox(s, t);
    if (s.kind == K::Box || t.kind == K::Box) {
        const WorldShape& box = s.kind == K::Box ? s : t;
        const WorldShape& round = s.kind == K::Box ? t : s;
        Vector3 a, b;
        AsSegment(round, a, b);
        // Compares squared distances to save a square root. Touching counts as overlap, and a
        // segment that passes through the box has distance 0.
        return SegmentBoxDistanceSq(a, b, box) <= round.radius * round.radius;
    }
    Vector3 a1, b1, a2, b2;
    AsSegment(s, a1, b1);
    AsSegment(t, a2, b2);
    const float r = s.radius + t.radius;
    return SegmentSegmentDistanceSq(a1, b1, a2, b2) <= r * r;
}

bool Raycast(const WorldShape& s, const Ray& ray, float maxDistance, float& distance, Vector3& normal) {
    using K = WorldShape::Kind;
    float t = 0;
    Vector3 n;
    switch (s.kind) {
        case K::Sphere:
            if (!RaySphere(s.center, s.radius, ray, t, n)) return false;
            break;
        case K::Box: {
            // Slabs in the box's frame.
            const Vector3 o = ray.origin - s.center;
            const float half[3] = {s.half.x, s.half.y, s.half.z};
            // tmin is the latest entry into a slab and tmax the earliest exit; the ray is in the
            // box only between them, so tmin > tmax is a miss.
            float tmin = -std::numeric_limits<float>::infinity(),
                  tmax = std::numeric_limits<float>::infinity();
            int axis = -1;
            float sign = 1;
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                const float oi = Vector3::Dot(o, s.axes[i]);
                const float di = Vector3::Dot(ray.direction, s.axes[i]);
                if (std::fabs(oi) > half[i]) inside = false;
                // A ray parallel to this slab never crosses its faces: it misses if it starts
                // outside them, otherwise the slab sets no limit. Skipping it also avoids dividing
                // by almost zero.
                if (std::fabs(di) < 1e-9f) {
                    if (std::fabs(oi) > half[i]) return false;
                    continue;
                }
                float t1 = (-half[i] - oi) / di, t2 = (half[i] - oi) / di;
                // The normal faces against the ray. With half 1, oi = -3 and di = 1, t1 = 2 is the
                // negative face and the sign stays -1; with oi = 3 and di = -1 the two times swap
                // and the sign becomes 1.
                float enterSign = -1;
                if (t1 > t2) {
                    std::swap(t1, t2);
                    enterSign = 1;
                }
                if (t1 > tmin) {
                    tmin = t1;
                    axis = i;
                    sign = enterSign;
                }
                tmax = std::min(tmax, t2);
                if (tmin > tmax) return false;
            }
            // A negative tmin means the box lies behind the origin. An origin exactly on the
            // surface counts as inside.
            if (inside || axis < 0 || tmin < 0) return false;
            t = tmin;
            n = s.axes[axis] * sign;
            break;
        }
        case K::Capsule: {
            const Vector3 closest = ClosestOnSegment(ray.origin, s.a, s.b);
            // The cap spheres cannot make this check alone: a ray starting in the middle of a long
            // capsule is outside both and would report a cap from within.
            if ((ray.origin - closest).sqrMagnitude() <= s.radius * s.radius) return false;  // inside
            bool hit = false;
            float best = std::numeric_limits<float>::infinity();
            float ts;
            Vector3 ns;
            // ts is set only when RaySphere succeeds, so the call must stay left of the
            // comparison. A cap's hidden half needs no filter, as a ray from outside meets the
            // cylinder's wall first and the smallest distance wins.
            if (RaySphere(s.a, s.radius, ray, ts, ns) && ts < best) best = ts, n = ns, hit = true;
            if (RaySphere(s.b, s.radius, ray, ts, ns) && ts < best) best = ts, n = ns, hit = true;
            // The cylinder between the caps.
            const Vector3 axisVec = s.b - s.a;
            const float len = axisVec.magnitude();
            if (len > 1e-6f) {
                const Vector3 u = axisVec / len;
                const Vector3 m = ray.origin - s.a;
                // Removing the part along the axis leaves a 2D circle problem. A ray parallel to
                // the axis leaves qa near 0 and can hit only the caps.
                const Vector3 dp = ray.direction - u * Vector3::Dot(ray.direction, u);
                const Vector3 mp = m - u * Vector3::Dot(m, u);
                const float qa = Vector3::Dot(dp, dp), qb = 2 * Vector3::Dot(dp, mp);
                const float qc = Vector3::Dot(mp, mp) - s.radius * s.radius;
                const float disc = qb * qb - 4 * qa * qc;
                if (qa > 1e-12f && disc >= 0) {
                    const float tc = (-qb - std::sqrt(disc)) / (2 * qa);
                    const float along = Vector3::Dot(m + ray.direction * tc, u);
                    // The quadratic describes an endless cylinder, so a hit counts only where its
                    // height along the axis lies between the two ends.
                    if (tc >= 0 && along >= 0 && along <= len && tc < best) {
                        best = tc;
                        const Vector3 p = ray.GetPoint(tc);
                        n = (p - (s.a + u * along)).normalized();
                        hit = true;
                    }
                }
            }
            if (!hit) return false;
            t = best;
            break;
        }
    }
    // A hit exactly at maxDistance counts. The outputs are written only after this check, so a
    // miss leaves the caller's values alone.
    if (t > maxDistance) return false;
    distance = t;
    normal = n;
    return true;
}

}  // namespace detail

namespace {
float MaxAbs(float a, float b) {
    return std::max(std::fabs(a), std::fabs(b));
}
}  // namespace

// Searches on each call instead of caching, so the answer follows the current hierarchy.
Rigidbody* Collider::AttachedRigidbody() const {
    return GetComponentInParent<Rigidbody>(true).Get();
}

bool Collider::Raycast(const Ray& ray, float maxDistance, Vector3& point, Vector3& normal,
                       float& distance) const {
    if (!IsActiveAndEnabled()) return false;
    float t;
    Vector3 n;
    if (!detail::Raycast(GetWorldShape(), ray, maxDistance, t, n)) return false;
    distance = t;
    normal = n;
    point = ray.GetPoint(t);
    return true;
}

void Collider::OnEnable() {
    PhysicsWorld::Current().Add(*this);
}

void Collider::OnDisable() {
    // The lookup may give null; without a PhysicsWorld there is no list to leave.
    if (auto* world = World::Current().FindService<PhysicsWorld>()) world->Remove(*this);
}

void Collider::DescribeFields(FieldList<Collider>& f) {
    // m_slot is left out because it is meaningful only while the collider is registered.
    f.Field("isTrigger", &Collider::m_isTrigger).Field("center", &Collider::m_center);
}

void BoxCollider::SetSize(Vector3 size) {
    ThrowIfDestroyed();
    m_size = {std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)};
}

detail::WorldShape BoxCollider::GetWorldShape() const {
    const Transform& t = GetTransform();
    const Vector3 scale = t.LossyScale();
    const Quaternion r = t.Rotation();
    detail::WorldShape s;
    s.kind = detail::WorldShape::Kind::Box;
    s.center = t.TransformPoint(Center());
    s.axes[0] = r * Vector3{1, 0, 0};
    s.axes[1] = r * Vector3{0, 1, 0};
    s.axes[2] = r * Vector3{0, 0, 1};
    // The axes come from the rotation alone and stay unit length, so scale goes into the half
    // extents. Mirroring must not make them negative: size 2 with scale -3 gives |-6| * 0.5 = 3.
    s.half = {std::fabs(m_size.x * scale.x) * 0.5f, std::fabs(m_size.y * scale.y) * 0.5f,
              std::fabs(m_size.z * scale.z) * 0.5f};
    return s;
}

void BoxCollider::DescribeFields(FieldList<BoxCollider>& f) {
    f.Field("size", &BoxCollider::m_size);
}

void SphereCollider::SetRadius(float radius) {
    ThrowIfDestroyed();
    m_radius = std::fabs(radius);
}

detail::WorldShape SphereCollider::GetWorldShape() const {
    const Transform& t = GetTransform();
    const Vector3 scale = t.LossyScale();
    detail::WorldShape s;
    s.kind = detail::WorldShape::Kind::Sphere;
    s.center = t.TransformPoint(Center());
    // The largest factor keeps the shape round under uneven scale: radius 0.5 with scale (1, -3,
    // 2) becomes 1.5.
    s.radius = m_radius * std::max(MaxAbs(scale.x, scale.y), std::fabs(scale.z));
    return s;
}

void SphereCollider::DescribeFields(FieldList<SphereCollider>& f) {
    f.Field("radius", &SphereCollider::m_radius);
}

void CapsuleCollider::SetRadius(float radius) {
    ThrowIfDestroyed();
    m_radius = std::fabs(radius);
}

void CapsuleCollider::SetHeight(float height) {
    ThrowIfDestroyed();
    m_height = std::fabs(height);
}

void CapsuleCollider::SetDirection(int axis) {
    ThrowIfDestroyed();
    if (axis < 0 || axis > 2) throw ArgumentError("A capsule's direction is 0 (x), 1 (y) or 2 (z)");
    m_direction = axis;
}

detail::WorldShape CapsuleCollider::GetWorldShape() const {
    const Transform& t = GetTransform();
    const Vector3 scale = t.LossyScale();
    const float sc[3] = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    const int d = m_direction;
    // The two axes other than d set the thickness; for d = 1 these are z and x.
    const float radialScale = std::max(sc[(d + 1) % 3], sc[(d + 2) % 3]);
    detail::WorldShape s;
    s.kind = detail::WorldShape::Kind::Capsule;
    s.radius = m_radius * radialScale;
    // The height includes the caps, so the radius comes off each half: height 2 and radius 0.5
    // unscaled give 1 - 0.5 = 0.5. A height too short for its radius stops at 0, where both ends
    // meet in a sphere.
    const float halfLength = std::max(0.0f, m_height * sc[d] * 0.5f - s.radius);
    Vector3 axis;
    axis[d] = 1;
    const Vector3 worldAxis = t.Rotation() * axis;
    s.center = t.TransformPoint(Center());
    s.a = s.center - worldAxis * halfLength;
    s.b = s.center + worldAxis * halfLength;
    return s;
}

void CapsuleCollider::DescribeFields(FieldList<CapsuleCollider>& f) {
    f.Field("radius", &CapsuleCollider::m_radius)
        .Field("height", &CapsuleCollider::m_height)
        .Field("direction", &CapsuleCollider::m_direction);
}

KAVO_COMPONENT(Collider, Behaviour);
KAVO_COMPONENT(BoxCollider, Collider);
KAVO_COMPONENT(SphereCollider, Collider);
KAVO_COMPONENT(CapsuleCollider, Collider);

}  // namespace kavo::platform::physics
