/*
 * Decides whether a widget may be used, from its own flag and the canvas groups above it, and
 * follows the pointer in two flags. The pointer handlers update those flags without asking whether
 * the widget is interactable.
 */
#include "platform/ui/selectable.h"

#include "platform/document/field_codecs.h"

#include "platform/scene/scene_object.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system/pointer_event_data.h"

namespace kavo::platform::ui {

bool Selectable::IsInteractable() const {
    if (!m_interactable) return false;
    // Walks from the widget's own object up to the root, so nearer groups decide first.
    for (const SceneObject* o = GetSceneObject(); o; o = o->Parent())
        for (const auto& c : o->Components())
            if (auto* group = dynamic_cast<const CanvasGroup*>(c); group && group->Enabled()) {
                if (!group->Interactable()) return false;
                // Tested after the group's own Interactable, so a group that ignores its parents
                // can still block the widget itself.
                if (group->IgnoreParentGroups()) return true;
            }
    return true;
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button == input::PointerButton::Left) m_pointerDown = true;
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
    // Releasing another button leaves a left press standing.
    if (eventData.button == input::PointerButton::Left) m_pointerDown = false;
}

void Selectable::OnPointerEnter(PointerEventData&) {
    m_pointerInside = true;
}

void Selectable::OnPointerExit(PointerEventData&) {
    m_pointerInside = false;
}

void Selectable::OnDisable() {
    // Reset here so that a widget enabled again does not start out hovered or pressed.
    m_pointerInside = false;
    m_pointerDown = false;
}

void Selectable::DescribeFields(FieldList<Selectable>& f) {
    f.Field("interactable", &Selectable::m_interactable)
        .Access(&Selectable::Interactable, &Selectable::SetInteractable);
}

KAVO_COMPONENT(Selectable, Behaviour, IPointerDownHandler, IPointerUpHandler, IPointerEnterHandler,
               IPointerExitHandler);

}  // namespace kavo::platform::ui
