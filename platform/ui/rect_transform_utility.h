// Conversions between screen points and rect transforms, through a camera or (camera null) for an overlay,
// whose world units are screen pixels.
#pragma once

#include "platform/engine/ray.h"
#include "platform/engine/vector.h"

namespace kavo::platform {
class RectTransform;
namespace render {
class Camera;
}
}  // namespace kavo::platform

namespace kavo::platform::ui {

struct RectTransformUtility {
    // The camera's ray through the point; without a camera, the line through the pixel along +z (from z 0;
    // it meets a rect's plane on either side of the screen).
    static Ray ScreenPointToRay(const render::Camera* camera, Vector2 screenPoint);
    // Where that ray meets the plane of `rect`. False (and `worldPoint` untouched) when it runs parallel to
    // the plane or, through a camera, meets it behind the camera's near plane.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const render::Camera* camera, Vector3& worldPoint);
    // The same point in `rect`'s local space (x, y; the plane is local z = 0).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const render::Camera* camera, Vector2& localPoint);
    // The point lies on the rect (edges included).
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                             const render::Camera* camera);
    // The screen point of a world point; without a camera, its x and y.
    static Vector2 WorldToScreenPoint(const render::Camera* camera, Vector3 worldPoint);
};

}  // namespace kavo::platform::ui
