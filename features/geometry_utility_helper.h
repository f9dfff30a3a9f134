// The six frustum planes of a camera or of a world-to-projection matrix, written into the caller's array
// (nothing is allocated), in the order left, right, bottom, top, near, far, each normalised with its
// normal pointing into the frustum. The matrices follow the engine's conventions: column vectors, clip z in
// [-1, 1].
#pragma once

#include <array>

#include "platform/engine/matrix4x4.h"
#include "platform/engine/ray.h"

namespace kavo {

namespace platform::render {
class Camera;
}

class GeometryUtilityHelper {
  public:
    GeometryUtilityHelper() = delete;

    // With the camera's projection matrix × its world-to-camera matrix.
    static void ExtractPlanes(std::array<Plane, 6>& planes, const platform::render::Camera& camera);
    static void ExtractPlanes(std::array<Plane, 6>& planes, const Matrix4x4& worldToProjectionMatrix);
};

}  // namespace kavo
