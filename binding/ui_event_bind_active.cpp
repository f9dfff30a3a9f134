/*
 * Raises the bound event with its node and true on enable, false on disable.
 */
#include "binding/ui_event_bind_active.h"

#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"

namespace kavo {

void UIEventBindActive::OnEnable() {
    RaiseActive(true);
}

void UIEventBindActive::OnDisable() {
    RaiseActive(false);
}

void UIEventBindActive::RaiseActive(bool active) {
    // Raise cannot deduce its parameter types, so they are spelled out.
    RunLogged([&] { Raise<platform::Handle<platform::SceneObject>, bool>(GetSceneObject(), active); });
}

KAVO_COMPONENT(UIEventBindActive, UIEventBind);

}  // namespace kavo
