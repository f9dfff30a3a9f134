// The pointer, buttons and axes of the current world, and the scripted input that drives them.
//
// Nothing reads a device: ScriptedInput is the one way tests, the runner and the sample module press
// anything. What it queues is applied one frame at a time at the input stage of World::Step (before the
// event system dispatches the gestures of that frame and before the Update hooks), so a script reads as
// the frames it takes:
//
//   ScriptedInput::Tap({120, 80});            // next frame: pointer there, pressed and released
//   world.Step(dt);                           // the click is dispatched in this frame
//   ScriptedInput::Drag({0, 0}, {0, 100}, 5); // press, 5 frames of movement, release: 7 frames
//   ScriptedInput::SetButton("Fire1", true);  // held from the next frame until set false
//
// Queries (Input::) answer for the frame being run: a press or release counts as "down"/"up" only in the
// frame that applied it. Positions are screen pixels, origin bottom-left. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/vector.h"
#include "platform/runtime/world.h"

namespace kavo::platform::input {

// The pointer's buttons; the engine's mouse buttons 0, 1, 2.
enum class PointerButton { Left = 0, Right = 1, Middle = 2 };
inline constexpr int kPointerButtonCount = 3;

// What one frame of scripted input does to the pointer.
struct PointerSample {
    Vector2 position;
    PointerButton button = PointerButton::Left;
    bool press = false;    // the button goes down at `position`
    bool release = false;  // the button goes up (after the press, when both are set)
    Vector2 scroll;        // scroll wheel movement this frame
};

// The per-world state behind Input and ScriptedInput.
class InputState final : public WorldService {
  public:
    InputState();
    static InputState& Current() { return World::Current().Service<InputState>(); }

    // The frame's pointer.
    Vector2 PointerPosition() const { return m_position; }
    Vector2 PointerDelta() const { return m_delta; }
    Vector2 ScrollDelta() const { return m_scroll; }
    bool Held(PointerButton b) const { return m_held[Index(b)]; }
    bool PressedThisFrame(PointerButton b) const { return m_pressed[Index(b)]; }
    bool ReleasedThisFrame(PointerButton b) const { return m_released[Index(b)]; }
    // True once some sample has placed the pointer (until then there is no pointer on the screen).
    bool HasPointer() const { return m_hasPointer; }

    // Named buttons and axes.
    bool Button(std::string_view name) const;
    bool ButtonDown(std::string_view name) const;
    bool ButtonUp(std::string_view name) const;
    float Axis(std::string_view name) const;

    // Scripting.
    void Queue(const PointerSample& sample) { m_queue.push_back(sample); }
    // Frames still queued.
    size_t Pending() const { return m_queue.size() - m_next; }
    void SetPointerPositionNow(Vector2 position);
    void SetButton(std::string_view name, bool held);
    void SetAxis(std::string_view name, float value);

    // Applies the next queued sample (the input stage; the event system calls it before it dispatches).
    // Idempotent within a frame.
    void ApplyFrame();
    unsigned Stages() const override { return 1u << static_cast<int>(WorldStage::Input); }
    void RunStage(WorldStage) override { ApplyFrame(); }

  private:
    static int Index(PointerButton b) { return static_cast<int>(b); }
    struct Named {
        std::string name;
        bool requested = false;
        bool held = false;
        bool wasHeld = false;
        float axis = 0;
    };
    Named* FindNamed(std::string_view name);
    const Named* FindNamed(std::string_view name) const;
    Named& Slot(std::string_view name);

    std::vector<PointerSample> m_queue;  // applied from m_next on; reset when drained, keeping its capacity
    size_t m_next = 0;
    long m_appliedFrame = -1;
    Vector2 m_position;
    Vector2 m_delta;
    Vector2 m_scroll;
    bool m_hasPointer = false;
    bool m_held[kPointerButtonCount] = {};
    bool m_pressed[kPointerButtonCount] = {};
    bool m_released[kPointerButtonCount] = {};
    std::vector<Named> m_named;
};

// The engine's input queries, for the frame being run.
class Input {
  public:
    Input() = delete;
    static Vector2 MousePosition();
    static Vector2 MouseScrollDelta();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Named buttons ("Fire1", "Jump", ...) and axes ("Horizontal", "Vertical"); unknown names read
    // released and 0.
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name) { return GetAxis(name); }
};

// The script: each call queues frames (or, for buttons and axes, sets what the next frame applies).
class ScriptedInput {
  public:
    ScriptedInput() = delete;

    // One frame: the pointer moves to `point`, the button goes down and up (a click when nothing drags).
    static void Tap(Vector2 point, PointerButton button = PointerButton::Left);
    // One frame: the pointer moves to `point` and the button goes down / up there.
    static void Press(Vector2 point, PointerButton button = PointerButton::Left);
    static void Release(Vector2 point, PointerButton button = PointerButton::Left);
    // One frame: the pointer moves to `point` (buttons as they are).
    static void MoveTo(Vector2 point);
    // frames + 2 frames: press at `from`, `frames` steps of equal length ending at `to`, release at `to`.
    // frames < 1 counts as 1.
    static void Drag(Vector2 from, Vector2 to, int frames, PointerButton button = PointerButton::Left);
    // One frame: the pointer at `point` scrolls by `delta`.
    static void Scroll(Vector2 point, Vector2 delta);
    // Places the pointer at once, without a frame (a pointer that rests there; no movement is dispatched).
    static void SetPointerPosition(Vector2 point);
    // Named buttons and axes, from the next frame on.
    static void SetButton(std::string_view name, bool held);
    static void SetAxis(std::string_view name, float value);
    // Frames still queued.
    static size_t Pending();
};

}  // namespace kavo::platform::input
