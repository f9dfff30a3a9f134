// The long-press bind: raises its bound parameterless event once the pointer has stayed down on its node for
// m_PressTime seconds (at once for 0 or less), without moving further than m_EffectiveRange pixels on
// either axis from where it went down and, with m_SkipExit, without leaving the node meanwhile.
//
// The countdown runs on CountDownMgr, keyed by this bind's press end, when the service exists (it is never
// created here; without it only the immediate press works). It is removed on pointer up, and also when the
// bind is disabled or destroyed, so that a press cut short that way never fires later and the next press
// still works. Positions are the input system's current pointer position in screen pixels.
#pragma once

#include <vector>

#include "binding/ui_event_bind.h"
#include "foundation/count_down_mgr.h"
#include "platform/engine/vector.h"
#include "platform/ui/event_system/event_handlers.h"
#include "platform/ui/selectable.h"

namespace kavo::framework {

class UIEventBindPress : public UIEventBind,
                         public platform::ui::IPointerDownHandler,
                         public platform::ui::IPointerUpHandler,
                         public platform::ui::IPointerExitHandler {
  public:
    // Seconds.
    float m_PressTime = 0;
    bool m_SkipExit = false;
    Vector2 m_EffectiveRange{50, 50};
    // The node's selectable control; filled from the node when empty at creation.
    platform::Handle<platform::ui::Selectable> m_Selectable;
    std::vector<EUIEventParamType> m_FilterParamType;
    bool m_PointerExit = false;
    Vector2 m_LastPos;

    std::vector<EUIEventParamType> GetFilterParamType() const override { return m_FilterParamType; }

    void OnPointerDown(platform::ui::PointerEventData& eventData) final;
    void OnPointerUp(platform::ui::PointerEventData& eventData) final;
    void OnPointerExit(platform::ui::PointerEventData& eventData) final;
    // What the long press does: raises the bound parameterless event.
    virtual void OnUIEvent();

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void DescribeFields(platform::FieldList<UIEventBindPress>& f);

  private:
    CountDownMgr::TimerCallback PressEndCallback() { return {this, &UIEventBindPress::OnPressEnd}; }
    void OnPressEnd(double residueTime, double elapseTime, double totalTime);
    void RemoveCountdown();
};

}  // namespace kavo::framework
