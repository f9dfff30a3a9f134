/*
 * Finds the handlers of a pointer gesture and calls them. Dispatch ties each gesture to its
 * interface and serves both purposes: with null data it only asks, with data it delivers. The
 * search up the parents uses the asking form, and ExecuteHierarchy then has Execute deliver to the
 * one object found, so a gesture does not travel further up.
 */
#include "platform/ui/event_system/execute_events.h"

#include <memory>

#include "platform/core/errors.h"
#include "platform/engine/log.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::ui::ExecuteEvents {

namespace {

// True when `c` implements handler H; then calls its method too, unless `data` is null (a test only).
template <class H, void (H::*Method)(PointerEventData&)>
bool Call(Component& c, PointerEventData* data) {
    // The interfaces do not derive from Component, so this casts sideways within the whole object
    // and gives null when it has no H.
    auto* handler = dynamic_cast<H*>(&c);
    if (!handler) return false;
    if (data) (handler->*Method)(*data);
    return true;
}

bool Dispatch(Component& c, PointerEventData* data, PointerGesture gesture) {
    switch (gesture) {
        case PointerGesture::Down:
            return Call<IPointerDownHandler, &IPointerDownHandler::OnPointerDown>(c, data);
        case PointerGesture::Up:
            return Call<IPointerUpHandler, &IPointerUpHandler::OnPointerUp>(c, data);
        case PointerGesture::Click:
            return Call<IPointerClickHandler, &IPointerClickHandler::OnPointerClick>(c, data);
        case PointerGesture::Enter:
            return Call<IPointerEnterHandler, &IPointerEnterHandler::OnPointerEnter>(c, data);
        case PointerGesture::Exit:
            return Call<IPointerExitHandler, &IPointerExitHandler::OnPointerExit>(c, data);
        case PointerGesture::InitializePotentialDrag:
            return Call<IInitializePotentialDragHandler, &IInitializePotentialDragHandler::OnInitializePotentialDrag>(c, data);
        case PointerGesture::BeginDrag:
            return Call<IBeginDragHandler, &IBeginDragHandler::OnBeginDrag>(c, data);
        case PointerGesture::Drag:
            return Call<IDragHandler, &IDragHandler::OnDrag>(c, data);
        case PointerGesture::EndDrag:
            return Call<IEndDragHandler, &IEndDragHandler::OnEndDrag>(c, data);
        case PointerGesture::Scroll:
            return Call<IScrollHandler, &IScrollHandler::OnScroll>(c, data);
    }
    // Reached only by a value outside the enum, as each named gesture returns above.
    return false;
}

bool Usable(const SceneObject& target) {
    return target.IsAlive() && target.ActiveInHierarchy();
}

}  // namespace

bool Execute(SceneObject* target, PointerEventData& data, PointerGesture gesture) {
    if (!target || !Usable(*target)) return false;
    bool any = false;
    // By index over the live list: a handler may add components (they are asked too); destruction is
    // deferred, so none goes away under the walk.
    for (size_t i = 0; i < target->Components().size(); ++i) {
        Component& c = *target->Components()[i];
        // Tested when its turn comes, so a component that an earlier handler disabled is passed
        // over.
        if (!c.IsActiveAndEnabled() || !Dispatch(c, nullptr, gesture)) continue;
        // Set before the call, so a handler that throws still counts as one.
        any = true;
        try {
            Dispatch(c, &data, gesture);
        } catch (...) {
            Log::Error(DescribeCurrentException(), &c);
        }
    }
    return any;
}

bool CanHandle(const SceneObject* target, PointerGesture gesture) {
    if (!target || !Usable(*target)) return false;
    for (const auto& c : target->Components())
        if (c->IsActiveAndEnabled() && Dispatch(*c, nullptr, gesture)) return true;
    return false;
}

// The start itself is asked first. Objects that are inactive or have no handler are stepped over
// and do not end the walk.
SceneObject* GetEventHandler(SceneObject* start, PointerGesture gesture) {
    for (SceneObject* o = start; o; o = o->Parent())
        if (CanHandle(o, gesture)) return o;
    return nullptr;
}

SceneObject* ExecuteHierarchy(SceneObject* start, PointerEventData& data, PointerGesture gesture) {
    SceneObject* handler = GetEventHandler(start, gesture);
    if (handler) Execute(handler, data, gesture);
    // The object is returned even if its handlers threw, so ProcessPress still has its pressed
    // object.
    return handler;
}

}  // namespace kavo::platform::ui::ExecuteEvents
