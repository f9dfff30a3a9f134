/*
 * Detects a long press by starting a countdown on pointer down and judging the press when it ends.
 * Pointer down records the start position and clears the exit flag, pointer exit only sets that
 * flag, and OnPressEnd weighs both before it raises the event. Pointer up, disabling and
 * destruction all go through RemoveCountdown.
 */
#include "binding/ui_event_bind_press.h"

#include <cmath>

#include "platform/document/field_codecs.h"
#include "platform/input/input.h"

namespace kavo::framework {

void UIEventBindPress::Awake() {
    if (!m_Selectable) m_Selectable = GetComponent<platform::ui::Selectable>();
}

void UIEventBindPress::OnPointerDown(platform::ui::PointerEventData&) {
    // Both values must be reset before the immediate OnPressEnd below, which reads them.
    m_PointerExit = false;
    m_LastPos = platform::input::Input::MousePosition();
    if (m_PressTime <= 0) {
        OnPressEnd(0, 0, 0);
        return;
    }
    // The service refuses a second countdown of this callback until the pointer up removes the first.
    if (CountDownMgr::Exist()) CountDownMgr::Inst()->Add(PressEndCallback(), m_PressTime, false);
}

void UIEventBindPress::OnPointerUp(platform::ui::PointerEventData&) {
    RemoveCountdown();
}

void UIEventBindPress::OnPointerExit(platform::ui::PointerEventData&) {
    // Stays set until the next pointer down: coming back onto the node does not clear it, and the
    // countdown runs on.
    m_PointerExit = true;
}

void UIEventBindPress::OnDisable() {
    RemoveCountdown();
}

void UIEventBindPress::OnDestroy() {
    RemoveCountdown();
}

void UIEventBindPress::RemoveCountdown() {
    if (!CountDownMgr::Exist()) return;
    auto mgr = CountDownMgr::Inst();
    // The countdown may have run out already or never have started, so it is looked up before it
    // is removed.
    if (mgr->ExistTimerCallback(PressEndCallback())) mgr->Remove(PressEndCallback());
}

// The three times are ignored, which is why the immediate press can pass zeros. The selectable is
// tested here, at the end of the press, so a control switched off meanwhile raises nothing.
void UIEventBindPress::OnPressEnd(double, double, double) {
    if (m_Selectable && !m_Selectable->Interactable()) return;
    if (m_SkipExit && m_PointerExit) return;
    const Vector2 position = platform::input::Input::MousePosition();
    // Compares only the start and end positions, each axis on its own. With a range of 50 and a
    // start at x = 100, an end at 150 still counts and one at 151 does not.
    if (std::abs(position.x - m_LastPos.x) > m_EffectiveRange.x ||
        std::abs(position.y - m_LastPos.y) > m_EffectiveRange.y)
        return;
    RunLogged([&] { OnUIEvent(); });
}

void UIEventBindPress::OnUIEvent() {
    Raise<>();
}

void UIEventBindPress::DescribeFields(platform::FieldList<UIEventBindPress>& f) {
    f.Field("m_PressTime", &UIEventBindPress::m_PressTime)
        .Field("m_SkipExit", &UIEventBindPress::m_SkipExit)
        .Field("m_EffectiveRange", &UIEventBindPress::m_EffectiveRange)
        .Field("m_Selectable", &UIEventBindPress::m_Selectable);
}

KAVO_COMPONENT(UIEventBindPress, UIEventBind, platform::ui::IPointerDownHandler,
               platform::ui::IPointerUpHandler, platform::ui::IPointerExitHandler);

}  // namespace kavo::framework
