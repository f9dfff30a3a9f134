#include "platform/ui/selectable.h"

#include "platform/document/field_codecs.h"

#include "platform/scene/scene_object.h"
#include "platform/ui/canvas_group.h"

namespace kavo::platform::ui {

bool Selectable::IsInteractable() const {
    if (!m_interactable) return false;
    for (const SceneObject* o = GetSceneObject(); o; o = o->Parent())
        for (const auto& c : o->Components())
            if (auto* group = dynamic_cast<const CanvasGroup*>(c); group && group->Enabled())
                if (!group->Interactable()) return false;
    return true;
}

void Selectable::DescribeFields(FieldList<Selectable>& f) {
    f.Field("interactable", &Selectable::m_interactable)
        .Access(&Selectable::Interactable, &Selectable::SetInteractable);
}

KAVO_COMPONENT(Selectable, Behaviour);

}  // namespace kavo::platform::ui
