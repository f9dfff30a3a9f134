// A button: raises onClick when clicked while active, enabled and interactable.
// Main thread only, as every widget: widgets are components of the scene graph.
#pragma once

#include "platform/core/delegate.h"
#include "platform/ui/selectable.h"

namespace kavo::platform::ui {

class Button : public Selectable {
  public:
    Button() = default;

    // Listeners of the click. A listener's exception is logged and the others still run, as for every call
    // the engine makes into game code.
    MulticastDelegate<void()> onClick;

    // A user's click (tests, tools): raises onClick when the button is active and enabled and interactable.
    // True when it was raised.
    bool Click();

    static void DescribeFields(FieldList<Button>& f);
};

}  // namespace kavo::platform::ui
