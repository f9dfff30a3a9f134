// A bounding sphere and its overlap tests (touching counts as overlapping).
#pragma once

#include "platform/engine/rect.h"
#include "platform/engine/vector.h"

namespace kavo {

struct SphereBounds {
    Vector3 Center;
    float Radius = 0;

    SphereBounds() = default;
    SphereBounds(Vector3 center, float radius) : Center(center), Radius(radius) {}

    bool Intersects(const SphereBounds& other) const;
    // The box contains the centre, or the centre lies within Radius of it.
    bool Intersects(const Bounds& box) const;
};

}  // namespace kavo
