/*
 * Turns scripted pointer samples, named buttons and axes into per-frame input answers.
 * ScriptedInput queues samples, ApplyFrame consumes at most one per clock frame and derives
 * position, delta, scroll and button edges from it, and Input reads the result. Named buttons wait
 * for the next applied frame too, while axes and a directly set pointer position change at once.
 * All of it lives in the InputState that Current() returns.
 */
#include "platform/input/input.h"

#include <algorithm>

namespace kavo::platform::input {

InputState::InputState() {
    m_queue.reserve(16);
    m_named.reserve(8);
}

InputState::Named* InputState::FindNamed(std::string_view name) {
    for (Named& n : m_named)
        if (n.name == name) return &n;
    return nullptr;
}

const InputState::Named* InputState::FindNamed(std::string_view name) const {
    return const_cast<InputState*>(this)->FindNamed(name);
}

// Adds the entry on first use, whereas queries leave unknown names at false or 0. The reference
// holds only until another name is added, since push_back may reallocate.
InputState::Named& InputState::Slot(std::string_view name) {
    if (Named* n = FindNamed(name)) return *n;
    m_named.push_back(Named{std::string(name)});
    return m_named.back();
}

bool InputState::Button(std::string_view name) const {
    const Named* n = FindNamed(name);
    return n && n->held;
}

bool InputState::ButtonDown(std::string_view name) const {
    const Named* n = FindNamed(name);
    return n && n->held && !n->wasHeld;
}

bool InputState::ButtonUp(std::string_view name) const {
    const Named* n = FindNamed(name);
    return n && !n->held && n->wasHeld;
}

float InputState::Axis(std::string_view name) const {
    const Named* n = FindNamed(name);
    return n ? n->axis : 0.0f;
}

// Bypasses the queue and leaves m_delta alone; the next sample's delta is measured from here.
void InputState::SetPointerPositionNow(Vector2 position) {
    m_position = position;
    m_hasPointer = true;
}

// Only the last request before a frame counts: true then false between two frames gives no edge.
void InputState::SetButton(std::string_view name, bool held) {
    Slot(name).requested = held;
}

void InputState::SetAxis(std::string_view name, float value) {
    Slot(name).axis = std::clamp(value, -1.0f, 1.0f);
}

void InputState::ApplyFrame() {
    const long frame = World::Current().GetClock().FrameCount();
    // A second pass in the same frame would consume another sample and wipe the first one's edges.
    if (frame == m_appliedFrame) return;
    m_appliedFrame = frame;

    for (Named& n : m_named) {
        // Save the old value before replacing it. A new request gives wasHeld false and held true
        // for one frame, then both true, so ButtonDown lasts one frame.
        n.wasHeld = n.held;
        n.held = n.requested;
    }
    // These last one frame, so they are cleared even when no sample waits; m_held and m_position
    // carry over.
    std::fill(std::begin(m_pressed), std::end(m_pressed), false);
    std::fill(std::begin(m_released), std::end(m_released), false);
    m_delta = {};
    m_scroll = {};
    if (m_next >= m_queue.size()) return;

    // Taken by value, because the queue may be cleared before the sample is used.
    const PointerSample s = m_queue[m_next++];
    if (m_next == m_queue.size()) {
        m_queue.clear();
        m_next = 0;
    }
    // Without an earlier position the delta is zero, not a jump from the default position.
    m_delta = m_hasPointer ? s.position - m_position : Vector2{};
    m_position = s.position;
    m_hasPointer = true;
    m_scroll = s.scroll;
    const int b = Index(s.button);
    // Press comes before release, so a tap sets both edges in one frame and ends with m_held
    // false. Repeated presses give no new edge.
    if (s.press && !m_held[b]) {
        m_pressed[b] = true;
        m_held[b] = true;
    }
    if (s.release && m_held[b]) {
        m_released[b] = true;
        m_held[b] = false;
    }
}

namespace {
InputState& State() {
    InputState& s = InputState::Current();
    return s;
}
bool ValidButton(int button) {
    return button >= 0 && button < kPointerButtonCount;
}
}  // namespace

Vector2 Input::MousePosition() {
    return State().PointerPosition();
}
Vector2 Input::MouseScrollDelta() {
    return State().ScrollDelta();
}
bool Input::GetMouseButton(int button) {
    return ValidButton(button) && State().Held(static_cast<PointerButton>(button));
}
bool Input::GetMouseButtonDown(int button) {
    return ValidButton(button) && State().PressedThisFrame(static_cast<PointerButton>(button));
}
bool Input::GetMouseButtonUp(int button) {
    return ValidButton(button) && State().ReleasedThisFrame(static_cast<PointerButton>(button));
}
bool Input::GetButton(std::string_view name) {
    return State().Button(name);
}
bool Input::GetButtonDown(std::string_view name) {
    return State().ButtonDown(name);
}
bool Input::GetButtonUp(std::string_view name) {
    return State().ButtonUp(name);
}
float Input::GetAxis(std::string_view name) {
    return State().Axis(name);
}

void ScriptedInput::Tap(Vector2 point, PointerButton button) {
    State().Queue({point, button, true, true, {}});
}
void ScriptedInput::Press(Vector2 point, PointerButton button) {
    State().Queue({point, button, true, false, {}});
}
void ScriptedInput::Release(Vector2 point, PointerButton button) {
    State().Queue({point, button, false, true, {}});
}
// With neither flag set, the button is just a filler and its state stays untouched.
void ScriptedInput::MoveTo(Vector2 point) {
    State().Queue({point, PointerButton::Left, false, false, {}});
}
// Queues n + 2 samples. Moving x from 0 to 100 with frames 4 gives a press at 0, moves to 25, 50,
// 75 and 100, then a release at 100. Zero or negative frames still give one move.
void ScriptedInput::Drag(Vector2 from, Vector2 to, int frames, PointerButton button) {
    const int n = std::max(frames, 1);
    InputState& s = State();
    s.Queue({from, button, true, false, {}});
    for (int i = 1; i <= n; ++i)
        s.Queue({Vector2::LerpUnclamped(from, to, static_cast<float>(i) / static_cast<float>(n)), button, false,
                 false, {}});
    s.Queue({to, button, false, true, {}});
}
void ScriptedInput::Scroll(Vector2 point, Vector2 delta) {
    State().Queue({point, PointerButton::Left, false, false, delta});
}
void ScriptedInput::SetPointerPosition(Vector2 point) {
    State().SetPointerPositionNow(point);
}
void ScriptedInput::SetButton(std::string_view name, bool held) {
    State().SetButton(name, held);
}
void ScriptedInput::SetAxis(std::string_view name, float value) {
    State().SetAxis(name, value);
}
size_t ScriptedInput::Pending() {
    return State().Pending();
}

}  // namespace kavo::platform::input
