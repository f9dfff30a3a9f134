/*
 * Clamps the group's alpha and lists its four serialized fields, each tied to its getter and
 * setter; a load ends in Revalidate, which sends the stored alpha through SetAlpha again.
 */
#include "platform/ui/canvas_group.h"

#include "platform/document/field_codecs.h"

#include <cmath>

namespace kavo::platform::ui {

void CanvasGroup::SetAlpha(float alpha) {
    // NaN is tested first because it fails both comparisons and would be stored unchanged; 1.5
    // becomes 1.
    m_alpha = std::isnan(alpha) ? 0.0f : alpha < 0 ? 0.0f : alpha > 1 ? 1.0f : alpha;
}

void CanvasGroup::DescribeFields(FieldList<CanvasGroup>& f) {
    f.Field("alpha", &CanvasGroup::m_alpha)
        .Access(&CanvasGroup::Alpha, &CanvasGroup::SetAlpha)
        .Field("interactable", &CanvasGroup::m_interactable)
        .Access(&CanvasGroup::Interactable, &CanvasGroup::SetInteractable)
        .Field("blocksRaycasts", &CanvasGroup::m_blocksRaycasts)
        .Access(&CanvasGroup::BlocksRaycasts, &CanvasGroup::SetBlocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::m_ignoreParentGroups)
        .Access(&CanvasGroup::IgnoreParentGroups, &CanvasGroup::SetIgnoreParentGroups)
        .AfterLoad(&CanvasGroup::Revalidate);
}

KAVO_COMPONENT(CanvasGroup, Behaviour, ICanvasRaycastFilter);

}  // namespace kavo::platform::ui
