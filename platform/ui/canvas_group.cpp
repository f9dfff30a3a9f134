#include "platform/ui/canvas_group.h"

#include <cmath>

namespace kavo::platform::ui {

void CanvasGroup::SetAlpha(float alpha) {
    m_alpha = std::isnan(alpha) ? 0.0f : alpha < 0 ? 0.0f : alpha > 1 ? 1.0f : alpha;
}

void CanvasGroup::DescribeFields(FieldList<CanvasGroup>& f) {
    f.Field("alpha", &CanvasGroup::m_alpha)
        .Field("interactable", &CanvasGroup::m_interactable)
        .Field("blocksRaycasts", &CanvasGroup::m_blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::m_ignoreParentGroups)
        .AfterLoad(&CanvasGroup::Revalidate);
}

KAVO_COMPONENT(CanvasGroup, Behaviour, ICanvasRaycastFilter);

}  // namespace kavo::platform::ui
