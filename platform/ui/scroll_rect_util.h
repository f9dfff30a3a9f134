// The geometry of a scroll view, shared by every control that scrolls a content rect inside a viewport:
// the boxes in viewport space, the edge offset, the rubber band and the growth of a small content to the
// viewport. Pure functions; sizes and positions in the viewport's local units.
#pragma once

#include "platform/engine/rect.h"
#include "platform/engine/vector.h"

namespace kavo::platform {
class RectTransform;
}

namespace kavo::platform::ui {

enum class ScrollMovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

struct ScrollRectUtil {
    // The viewport's own rect as a box (zero depth).
    static Bounds ViewBounds(const RectTransform& viewport);
    // The box of `content`'s four world corners in `viewport`'s local space.
    static Bounds ContentBoundsIn(const RectTransform& viewport, const RectTransform& content);
    // Grows `contentSize` to the view's size on each axis where it is smaller, moving `contentPos` so that
    // the extra lies according to the content's pivot.
    static void AdjustBounds(const Bounds& viewBounds, Vector2 contentPivot, Vector3& contentSize,
                             Vector3& contentPos);
    // How far the content box, moved by `delta`, lies inside an edge of the view on the movable axes (the
    // move that would bring it back); zero for Unrestricted and within a 0.001 dead zone.
    static Vector2 CalculateOffset(const Bounds& viewBounds, const Bounds& contentBounds, bool horizontal,
                                   bool vertical, ScrollMovementType movementType, Vector2 delta);
    // The displacement an elastic edge allows for a pull of `overStretching` on a view of `viewSize`.
    static float RubberDelta(float overStretching, float viewSize);
    // The correction that keeps a clamped content covering the view (zero when it does).
    static Vector2 ClampCorrection(const Bounds& viewBounds, const Bounds& contentBounds);
};

}  // namespace kavo::platform::ui
