// A button: raises onClick when clicked with the left pointer button while active, enabled and
// interactable.
#pragma once

#include "platform/core/delegate.h"
#include "platform/ui/selectable.h"

namespace kavo::platform::ui {

class Button : public Selectable, public IPointerClickHandler {
  public:
    Button() = default;

    // Listeners of the click. A listener's exception is logged and the others still run, as for every call
    // the engine makes into game code.
    MulticastDelegate<void()> onClick;

    // The engine's pointer click (from the event system).
    void OnPointerClick(PointerEventData& eventData) override;
    // A click from code, as the engine's own Press: raises onClick when the button accepts input. True when
    // it was raised. Tests press buttons through scripted input instead.
    bool Click();

    static void DescribeFields(FieldList<Button>& f);
};

}  // namespace kavo::platform::ui
