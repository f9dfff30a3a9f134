// The graphic raycaster: what lies under a screen point, front-most first.
//
// It walks the world's enabled graphics (GraphicRegistry) and keeps each one that is a raycast target on
// an object active in the hierarchy, whose rect holds the point and whose raycast filters accept it (see
// Graphic::PassesRaycastFilters: a canvas group that does not block raycasts lets the point through to what
// lies behind). Hits are sorted by draw order, front-most first: later in hierarchy order is in front (a
// child in front of its parent, a later sibling in front of an earlier one, a later scene's objects in
// front of an earlier scene's). Canvases come first in their order (see canvas.h): a graphic under a root
// canvas is hit where that canvas's ray at the point (its event camera's, or straight along +z for an
// overlay) meets the rect's plane, and its filters are asked with that camera. Graphics outside every
// canvas lie behind all canvases; for them screen pixels are world units on the plane z = 0 and
// `eventCamera` is what their filters are given.
#pragma once

#include <vector>

#include "platform/engine/vector.h"
#include "platform/ui/event_system/pointer_event_data.h"

namespace kavo::platform::ui {

class Canvas;

class GraphicRaycaster {
  public:
    GraphicRaycaster();
    // Replaces `results` with the hits at `screenPoint` (keeps its capacity: a steady raycast allocates
    // nothing once the vector has grown).
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results,
                 render::Camera* eventCamera = nullptr);
    // Whether `a` draws before (behind) `b`.
    static bool DrawsBefore(const SceneObject& a, const SceneObject& b);

  private:
    struct Hit {
        Graphic* graphic;
        Canvas* canvas;
        render::Camera* camera;
    };
    std::vector<Hit> m_hits;
};

}  // namespace kavo::platform::ui
