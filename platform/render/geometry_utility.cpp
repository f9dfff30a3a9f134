#include "platform/render/geometry_utility.h"

#include <cmath>

namespace kavo::platform::render {

namespace {

// The plane a·x + b·y + c·z + d = 0 of a row combination, normalised.
Plane FromRow(Vector4 r) {
    Plane p;
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    if (!(length > 0)) return p;
    p.normal = Vector3(r.x / length, r.y / length, r.z / length);
    p.distance = r.w / length;
    return p;
}

}  // namespace

void GeometryUtility::CalculateFrustumPlanes(const Matrix4x4& m, std::array<Plane, 6>& planes) {
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    planes[0] = FromRow(r3 + r0);  // left
    planes[1] = FromRow(r3 - r0);  // right
    planes[2] = FromRow(r3 + r1);  // bottom
    planes[3] = FromRow(r3 - r1);  // top
    planes[4] = FromRow(r3 + r2);  // near
    planes[5] = FromRow(r3 - r2);  // far
}

}  // namespace kavo::platform::render
