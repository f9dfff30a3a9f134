// The panel base: what the panel manager opens, stacks and caches. This is its first slice, enough for the
// panel records to tell a panel from other interface objects; the window options, handlers and tweens
// follow with the window base.
#pragma once

#include "panels/ui_base.h"

namespace kavo {

class BasePanel : public UIBase {
  protected:
    BasePanel() = default;
};

}  // namespace kavo
