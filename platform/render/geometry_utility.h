// The engine's frustum-plane calculation. The planes of a world-to-projection matrix go into the caller's
// array (nothing is allocated) in the engine's order, left, right, bottom, top, near, far, each normalised
// with its normal pointing into the frustum. Matrices follow the engine's conventions: column vectors,
// clip z in [-1, 1].
#pragma once

#include <array>

#include "platform/engine/matrix4x4.h"
#include "platform/engine/ray.h"

namespace kavo::platform::render {

class GeometryUtility {
  public:
    GeometryUtility() = delete;

    // A row combination whose normal has no length (a degenerate matrix) gives the default plane.
    static void CalculateFrustumPlanes(const Matrix4x4& worldToProjectionMatrix,
                                       std::array<Plane, 6>& planes);
};

}  // namespace kavo::platform::render
