// The record of one pointer's gesture, handed to every pointer handler, and the raycast hit it carries.
#pragma once

#include <vector>

#include "platform/core/engine_object.h"
#include "platform/core/ref_object.h"
#include "platform/engine/vector.h"
#include "platform/input/input.h"

namespace kavo::platform {
class SceneObject;
namespace render {
class Camera;
}
}  // namespace kavo::platform

namespace kavo::platform::ui {

class Graphic;

// One graphic under a screen point.
struct RaycastResult {
    Handle<SceneObject> gameObject;
    Graphic* graphic = nullptr;  // a borrow for the frame it was found in
    Vector2 screenPosition;
    // Place in the front-to-back order of the raycast that found it (0: front-most).
    int index = 0;
    // The camera the raycast ran for; null for a screen-space overlay.
    render::Camera* eventCamera = nullptr;

    bool IsValid() const { return static_cast<bool>(gameObject); }
    void Clear() { *this = RaycastResult{}; }
};

// Kept by the event system per pointer button for as long as the world runs; handlers may keep a
// reference (it is a RefObject, so it boxes into an Object for the binds that pass it on).
class PointerEventData : public RefObject {
  public:
    // The engine's ids of the mouse buttons: left -1, right -2, middle -3.
    static int PointerIdOf(input::PointerButton button) { return -1 - static_cast<int>(button); }

    // Screen pixels.
    Vector2 position;
    Vector2 delta;          // movement since the last frame
    Vector2 pressPosition;  // where the button went down
    Vector2 scrollDelta;
    input::PointerButton button = input::PointerButton::Left;
    int pointerId = -1;
    bool dragging = false;
    // False: a drag begins at once, without the threshold (a handler of the potential drag may say so).
    bool useDragThreshold = true;
    // Still a click candidate: pressed and no drag has begun.
    bool eligibleForClick = false;
    int clickCount = 0;
    float clickTime = 0;  // unscaled seconds of the last press
    render::Camera* pressEventCamera = nullptr;
    render::Camera* enterEventCamera = nullptr;

    // The objects of the gesture.
    Handle<SceneObject> pointerEnter;     // under the pointer, that received the enter
    Handle<SceneObject> pointerPress;     // that took the down (or would take the click)
    Handle<SceneObject> rawPointerPress;  // hit at the press, handler or not
    Handle<SceneObject> lastPress;        // the press before, for the click count
    Handle<SceneObject> pointerDrag;      // that takes the drag
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    // The objects that got an enter and no exit yet, innermost first.
    std::vector<Handle<SceneObject>> hovered;

    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
    bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0; }
    // Marks the event as handled (a handler's note for the ones after it).
    void Use() { m_used = true; }
    bool Used() const { return m_used; }
    void Reset() { m_used = false; }

  private:
    bool m_used = false;
};

}  // namespace kavo::platform::ui
