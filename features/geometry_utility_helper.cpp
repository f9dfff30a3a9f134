/*
 * Hands the matrix to the bound delegate if there is one, otherwise to the engine's public
 * calculation; the camera overload only builds that matrix.
 */
#include "features/geometry_utility_helper.h"

#include "platform/render/camera.h"
#include "platform/render/geometry_utility.h"

namespace kavo {

GeometryUtilityHelper::ExtractPlanesRoutine GeometryUtilityHelper::ExtractPlanesDelegate;

void GeometryUtilityHelper::ExtractPlanes(std::array<Plane, 6>& planes,
                                          const platform::render::Camera& camera) {
    // The projection stands on the left because a point goes through the view matrix first.
    ExtractPlanes(planes, camera.ProjectionMatrix() * camera.WorldToCameraMatrix());
}

void GeometryUtilityHelper::ExtractPlanes(std::array<Plane, 6>& planes, const Matrix4x4& m) {
    if (ExtractPlanesDelegate) {
        ExtractPlanesDelegate(planes, m);
        return;
    }
    platform::render::GeometryUtility::CalculateFrustumPlanes(m, planes);
}

}  // namespace kavo
