// The default open and close effect of panels. Both complete at once: they show or hide the window and set
// its scale to 1; `time` is accepted for the downloaded module's calls and not used.
#pragma once

#include <memory>

#include "platform/async/task.h"

namespace kavo {

class UIBase;

namespace platform::tween {
class Tween;
}

class WindowFadeAnim {
  public:
    // Nothing when the object or its owner is gone; else shows it, then scale (1, 1, 1).
    static Task<void> In(UIBase* uiBase, float time = 0.25f);
    // Nothing when the object or its owner is gone; else scale (1, 1, 1), then hides it.
    static Task<void> Out(UIBase* uiBase, float time = 0.25f);
    // Completes once `tween` is not active or is complete, testing at once and after each next-frame
    // wait. Offered to the downloaded module's tween hooks.
    static Task<void> AsyncWaitForCompletion(std::shared_ptr<platform::tween::Tween> tween);
};

}  // namespace kavo
