// The event system of one world: at the input stage of every frame it applies the frame's scripted input
// and turns the pointer into gestures, as the engine's standalone input module does.
//
// Per frame, with one raycast at the pointer's position: first the move (left pointer), then for each
// pointer button (left, right, middle) its press, release and drag, then the scroll.
//   move      exit → the objects left (innermost first), enter → the objects entered (innermost first); every
//             object up to the common ancestor is told, handler or not.
//   press     down → the first object up the chain from the hit that handles it (else the click handler's
//             object) becomes the pressed object; the drag handler's object gets the potential drag.
//   release   up → the pressed object; click → it again when the click handler up the chain from the
//             current hit is that same object and no drag began; end drag → the dragged object.
//   drag      once the pointer has moved at least PixelDragThreshold() pixels from the press (at once when a
//             handler turned useDragThreshold off): begin drag, and the gesture is no longer a click; a
//             pressed object other than the dragged one gets its up; the dragged object gets drag on each
//             frame the pointer moves.
//   scroll    scroll → the first object up the chain that handles it.
// A tap (press and release in one frame) reads enter, down, up, click.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/input/input.h"
#include "platform/runtime/world.h"
#include "platform/ui/event_system/execute_events.h"
#include "platform/ui/event_system/graphic_raycaster.h"
#include "platform/ui/event_system/pointer_event_data.h"

namespace kavo::platform::ui {

class EventSystem final : public WorldService {
  public:
    EventSystem();
    ~EventSystem() override;
    static EventSystem& Current() { return World::Current().Service<EventSystem>(); }

    // The engine's default: 10 pixels.
    int PixelDragThreshold() const { return m_dragThreshold; }
    void SetPixelDragThreshold(int pixels) { m_dragThreshold = pixels < 0 ? 0 : pixels; }
    // Two presses on one object within this many unscaled seconds count as a double click.
    static constexpr float kMultiClickTime = 0.3f;

    // The raycast of the current pointer position, front-most first.
    const std::vector<RaycastResult>& LastRaycast() const { return m_results; }
    GraphicRaycaster& Raycaster() { return m_raycaster; }
    // Raycasts `screenPoint` into `results` (front-most first).
    void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& results) {
        m_raycaster.Raycast(screenPoint, results);
    }
    // Whether the pointer is over a raycast target.
    bool IsPointerOverGameObject() const { return !m_results.empty(); }
    // The record of a pointer button (kept for the life of the world).
    PointerEventData& PointerData(input::PointerButton button) { return *m_pointers[static_cast<int>(button)]; }

    // The frame's work (the input stage).
    void Process();
    unsigned Stages() const override { return 1u << static_cast<int>(WorldStage::Input); }
    void RunStage(WorldStage) override { Process(); }

  private:
    void ProcessPress(PointerEventData& d, SceneObject* over, bool pressed, bool released);
    void ProcessDrag(PointerEventData& d);
    void HandleExitAndEnter(PointerEventData& d, SceneObject* newEnter);

    GraphicRaycaster m_raycaster;
    std::vector<RaycastResult> m_results;
    std::array<std::shared_ptr<PointerEventData>, input::kPointerButtonCount> m_pointers;
    int m_dragThreshold = 10;
};

}  // namespace kavo::platform::ui
