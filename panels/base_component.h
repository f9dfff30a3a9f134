// The base of component-kind interface objects (reusable parts of a template, as opposed to panels and
// views). The downloaded module derives its generated components from it.
#pragma once

#include "panels/ui_base.h"

namespace kavo {

class BaseComponent : public UIBase {
  protected:
    BaseComponent() = default;

    // The framework's own hooks have nothing to do for a component.
    void SealedInitialize() final {}
    void SealedStart() final {}
    void SealedOnDestroy() final {}
};

}  // namespace kavo
