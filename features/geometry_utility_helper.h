// The six frustum planes of a camera or of a world-to-projection matrix, written into the caller's array
// (nothing is allocated), in the engine's order (left, right, bottom, top, near, far; normalised, normals
// pointing into the frustum).
#pragma once

#include <array>

#include "platform/core/delegate.h"
#include "platform/engine/matrix4x4.h"
#include "platform/engine/ray.h"

namespace kavo {

namespace platform::render {
class Camera;
}

class GeometryUtilityHelper {
  public:
    using ExtractPlanesRoutine = Delegate<void(std::array<Plane, 6>&, const Matrix4x4&)>;

    GeometryUtilityHelper() = delete;

    // The engine's own non-allocating plane routine, bound once when the class initialises if the engine
    // offers one, else null. The headless engine offers none; a host may bind one before first use. While
    // it is null, the engine's public frustum-plane calculation serves.
    static ExtractPlanesRoutine ExtractPlanesDelegate;

    // With the camera's projection matrix × its world-to-camera matrix.
    static void ExtractPlanes(std::array<Plane, 6>& planes, const platform::render::Camera& camera);
    static void ExtractPlanes(std::array<Plane, 6>& planes, const Matrix4x4& worldToProjectionMatrix);
};

}  // namespace kavo
