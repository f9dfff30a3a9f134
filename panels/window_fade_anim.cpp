/*
 * Shows or hides a window at once and offers a frame-by-frame wait for a tween. In and Out are
 * plain functions rather than coroutines, so their work is done before the caller receives the
 * finished task.
 */
#include "panels/window_fade_anim.h"

#include "panels/ui_base.h"
#include "platform/async/awaitables.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween.h"

namespace kavo {

namespace {
platform::SceneObject* LiveOwner(UIBase* uiBase) {
    return uiBase ? uiBase->OwnerSceneObject.Get() : nullptr;
}
}  // namespace

Task<void> WindowFadeAnim::In(UIBase* uiBase, float) {
    if (platform::SceneObject* owner = LiveOwner(uiBase)) {
        uiBase->SetActive(true);
        owner->GetTransform().SetLocalScale({1, 1, 1});
    }
    return CompletedTask();
}

Task<void> WindowFadeAnim::Out(UIBase* uiBase, float) {
    if (platform::SceneObject* owner = LiveOwner(uiBase)) {
        owner->GetTransform().SetLocalScale({1, 1, 1});
        uiBase->SetActive(false);
    }
    return CompletedTask();
}

// The tween is taken by value so that the coroutine frame keeps it alive across the waits. A null
// tween completes at once.
Task<void> WindowFadeAnim::AsyncWaitForCompletion(std::shared_ptr<platform::tween::Tween> tween) {
    while (tween && tween->IsActive() && !tween->IsComplete())
        co_await NextFrame();
}

}  // namespace kavo
