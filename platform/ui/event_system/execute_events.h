// Sending one gesture to an object: every active and enabled handler of it on that object, in component
// order. A handler's exception is logged with the component as context, and the others still run.
#pragma once

#include "platform/ui/event_system/event_handlers.h"

namespace kavo::platform {
class SceneObject;
}

namespace kavo::platform::ui {

enum class PointerGesture {
    Down,
    Up,
    Click,
    Enter,
    Exit,
    InitializePotentialDrag,
    BeginDrag,
    Drag,
    EndDrag,
    Scroll,
};

namespace ExecuteEvents {

// Sends `gesture` to the handlers on `target`; true when there was at least one. Null target: false.
bool Execute(SceneObject* target, PointerEventData& data, PointerGesture gesture);
// Whether `target` has an active and enabled handler of `gesture`.
bool CanHandle(const SceneObject* target, PointerGesture gesture);
// The first object from `start` up its parents that can handle `gesture`, or null.
SceneObject* GetEventHandler(SceneObject* start, PointerGesture gesture);
// Sends `gesture` to the first object up the chain that handles it; returns that object, or null.
SceneObject* ExecuteHierarchy(SceneObject* start, PointerEventData& data, PointerGesture gesture);

}  // namespace ExecuteEvents

}  // namespace kavo::platform::ui
