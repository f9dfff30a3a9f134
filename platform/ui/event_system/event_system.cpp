/*
 * Turns the pointer state of each frame into gestures on scene objects. Process applies the input,
 * raycasts once and hands the front-most hit to the steps for hover, press and release, and drag,
 * then sends the scroll. One record per button lives across frames and carries the pressed,
 * dragged and hovered objects from step to step, so the steps depend on their order.
 */
#include "platform/ui/event_system/event_system.h"

#include <algorithm>

#include "platform/scene/scene_object.h"

namespace kavo::platform::ui {

namespace {

bool ShouldStartDrag(Vector2 press, Vector2 current, float threshold, bool useDragThreshold) {
    // Squares are compared, which needs no root: with a threshold of 10, a move of (6, 8) gives
    // 100 >= 100 and starts the drag.
    return !useDragThreshold || (press - current).sqrMagnitude() >= threshold * threshold;
}

// The nearest object that holds both, which may be one of the two; null when either is null or
// they share no ancestor, and the walks in HandleExitAndEnter then run up to the root.
const SceneObject* CommonRoot(const SceneObject* a, const SceneObject* b) {
    if (!a || !b) return nullptr;
    for (const SceneObject* x = a; x; x = x->Parent())
        for (const SceneObject* y = b; y; y = y->Parent())
            if (x == y) return x;
    return nullptr;
}

}  // namespace

EventSystem::EventSystem() {
    // The input state runs its stage first: it was made first.
    input::InputState::Current();
    m_results.reserve(16);
    for (int i = 0; i < input::kPointerButtonCount; ++i) {
        auto d = std::make_shared<PointerEventData>();
        d->button = static_cast<input::PointerButton>(i);
        d->pointerId = PointerEventData::PointerIdOf(d->button);
        d->hovered.reserve(16);
        m_pointers[static_cast<size_t>(i)] = std::move(d);
    }
}

EventSystem::~EventSystem() = default;

void EventSystem::Process() {
    input::InputState& in = input::InputState::Current();
    // Must come before the reads below, which all mean this frame's input.
    in.ApplyFrame();
    if (!in.HasPointer()) return;

    const Vector2 position = in.PointerPosition();
    m_raycaster.Raycast(position, m_results);
    SceneObject* over = m_results.empty() ? nullptr : m_results.front().gameObject.Get();

    for (int i = 0; i < input::kPointerButtonCount; ++i) {
        const auto button = static_cast<input::PointerButton>(i);
        PointerEventData& d = *m_pointers[static_cast<size_t>(i)];
        d.Reset();
        d.delta = in.PointerDelta();
        d.position = position;
        // Only the left record carries the scroll, which is sent once, after the loop.
        d.scrollDelta = button == input::PointerButton::Left ? in.ScrollDelta() : Vector2{};
        if (m_results.empty()) {
            d.pointerCurrentRaycast.Clear();
        } else {
            d.pointerCurrentRaycast = m_results.front();
        }
        // Enter before down, as a touch that lands on an object: a tap reads enter, down, up, click.
        if (button == input::PointerButton::Left) HandleExitAndEnter(d, over);
        ProcessPress(d, over, in.PressedThisFrame(button), in.ReleasedThisFrame(button));
        ProcessDrag(d);
    }

    PointerEventData& left = *m_pointers[0];
    if (left.IsScrolling()) ExecuteEvents::ExecuteHierarchy(over, left, PointerGesture::Scroll);
}

void EventSystem::ProcessPress(PointerEventData& d, SceneObject* over, bool pressed, bool released) {
    if (pressed) {
        d.eligibleForClick = true;
        d.delta = {};
        d.dragging = false;
        // Set again on each press, so a handler that wants its drag to start at once has to clear
        // it during this press.
        d.useDragThreshold = true;
        d.pressPosition = d.position;
        d.pointerPressRaycast = d.pointerCurrentRaycast;
        d.pressEventCamera = d.pointerCurrentRaycast.eventCamera;

        SceneObject* newPressed = ExecuteEvents::ExecuteHierarchy(over, d, PointerGesture::Down);
        // An object that handles click but not down still counts as pressed; otherwise the release
        // would have no pressed object to match with its click handler.
        if (!newPressed) newPressed = ExecuteEvents::GetEventHandler(over, PointerGesture::Click);

        const float now = static_cast<float>(World::Current().GetClock().UnscaledTime());
        // Measured from the previous press, not the first: presses on one object at 1.0, 1.2 and
        // 1.4 seconds count 1, 2 and 3.
        if (newPressed && newPressed == d.lastPress.Get() && now - d.clickTime < kMultiClickTime) {
            ++d.clickCount;
        } else {
            d.clickCount = 1;
        }
        d.clickTime = now;
        d.pointerPress = Handle<SceneObject>(newPressed);
        d.lastPress = d.pointerPress;
        d.rawPointerPress = Handle<SceneObject>(over);

        d.pointerDrag = Handle<SceneObject>(ExecuteEvents::GetEventHandler(over, PointerGesture::Drag));
        if (SceneObject* drag = d.pointerDrag.Get())
            ExecuteEvents::Execute(drag, d, PointerGesture::InitializePotentialDrag);
    }
    // A separate test, not an else, so that a press and release in one frame run through both
    // blocks in order.
    if (released) {
        SceneObject* press = d.pointerPress.Get();
        ExecuteEvents::Execute(press, d, PointerGesture::Up);
        // Looked up from where the pointer is now: a press on one child and a release on another
        // still click when both lead up to the same handler.
        SceneObject* clickHandler = ExecuteEvents::GetEventHandler(over, PointerGesture::Click);
        if (press && press == clickHandler && d.eligibleForClick)
            ExecuteEvents::Execute(press, d, PointerGesture::Click);
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
        // A drag handler that was pressed but never reached the threshold gets no end drag, since
        // it got no begin drag.
        if (SceneObject* drag = d.pointerDrag.Get(); drag && d.dragging)
            ExecuteEvents::Execute(drag, d, PointerGesture::EndDrag);
        d.dragging = false;
        d.pointerDrag = nullptr;
    }
}

// Runs after ProcessPress, so in the frame of a release pointerDrag is already cleared and no drag
// can follow the end drag.
void EventSystem::ProcessDrag(PointerEventData& d) {
    SceneObject* drag = d.pointerDrag.Get();
    if (!drag || !d.IsPointerMoving()) return;
    if (!d.dragging &&
        ShouldStartDrag(d.pressPosition, d.position, static_cast<float>(m_dragThreshold), d.useDragThreshold)) {
        // The handler runs before the flag is set, so it still reads dragging as false; the first
        // drag follows in this same frame.
        ExecuteEvents::Execute(drag, d, PointerGesture::BeginDrag);
        d.dragging = true;
        // A gesture that became a drag is no click, whoever handles the two.
        d.eligibleForClick = false;
    }
    if (!d.dragging) return;
    // An object that handles both the press and the drag keeps its press, and its up waits for the
    // release.
    if (SceneObject* press = d.pointerPress.Get(); press && press != drag) {
        ExecuteEvents::Execute(press, d, PointerGesture::Up);
        d.eligibleForClick = false;
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
    }
    ExecuteEvents::Execute(drag, d, PointerGesture::Drag);
}

void EventSystem::HandleExitAndEnter(PointerEventData& d, SceneObject* newEnter) {
    SceneObject* oldEnter = d.pointerEnter.Get();
    // With no old object but entries left in hovered, the ancestors entered with it still get
    // their exit, and the whole new chain is entered below.
    if (!newEnter || !oldEnter) {
        // Everything hovered is left (objects destroyed meanwhile are skipped).
        for (size_t i = 0; i < d.hovered.size(); ++i)
            ExecuteEvents::Execute(d.hovered[i].Get(), d, PointerGesture::Exit);
        d.hovered.clear();
        if (!newEnter) {
            d.pointerEnter = nullptr;
            return;
        }
    }
    if (oldEnter == newEnter) return;

    // The shared part of the two chains hears nothing: from one child of a panel to its sibling,
    // the first child gets exit, the second gets enter, and the panel stays in hovered.
    const SceneObject* common = CommonRoot(oldEnter, newEnter);
    if (oldEnter) {
        for (SceneObject* t = oldEnter; t && t != common; t = t->Parent()) {
            ExecuteEvents::Execute(t, d, PointerGesture::Exit);
            auto it = std::find_if(d.hovered.begin(), d.hovered.end(),
                                   [t](const Handle<SceneObject>& h) { return h.Get() == t; });
            if (it != d.hovered.end()) d.hovered.erase(it);
        }
    }
    d.pointerEnter = Handle<SceneObject>(newEnter);
    for (SceneObject* t = newEnter; t && t != common; t = t->Parent()) {
        ExecuteEvents::Execute(t, d, PointerGesture::Enter);
        d.hovered.push_back(Handle<SceneObject>(t));
    }
}

}  // namespace kavo::platform::ui
