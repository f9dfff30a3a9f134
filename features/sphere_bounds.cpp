/*
 * Tests a sphere against another sphere or a box, comparing squared distances to avoid square
 * roots.
 */
#include "features/sphere_bounds.h"

namespace kavo {

bool SphereBounds::Intersects(const SphereBounds& other) const {
    const float reach = Radius + other.Radius;
    return (Center - other.Center).sqrMagnitude() <= reach * reach;
}

bool SphereBounds::Intersects(const Bounds& box) const {
    if (box.Contains(Center)) return true;
    const Vector3 lo = box.min(), hi = box.max();
    float sqr = 0;
    const float c[3] = {Center.x, Center.y, Center.z};
    const float mins[3] = {lo.x, lo.y, lo.z};
    const float maxs[3] = {hi.x, hi.y, hi.z};
    // Sums the squared gap per axis; an axis inside the box adds nothing. A centre 2 beyond one
    // face gives 4, which a radius of 2 just reaches.
    for (int i = 0; i < 3; ++i) {
        if (c[i] < mins[i])
            sqr += (mins[i] - c[i]) * (mins[i] - c[i]);
        else if (c[i] > maxs[i])
            sqr += (c[i] - maxs[i]) * (c[i] - maxs[i]);
    }
    return sqr <= Radius * Radius;
}

}  // namespace kavo
