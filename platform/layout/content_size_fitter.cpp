/*
 * Resizes the component's own rect to its minimum or preferred layout size, separately for each
 * axis. Changing a fit mode marks the layout for rebuild; the horizontal and vertical layout calls
 * then go through Fit, which records the driven property and sets the size. The horizontal call
 * must come first, because it also resets the tracker that both axes share.
 */
#include "platform/layout/content_size_fitter.h"

#include "platform/document/field_codecs.h"
#include "platform/layout/layout_rebuilder.h"
#include "platform/layout/layout_utility.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::layout {

KAVO_ENUM(ContentSizeFitter::FitMode, Unconstrained, MinSize, PreferredSize);

void ContentSizeFitter::SetHorizontalFit(FitMode fit) {
    if (fit == m_HorizontalFit) return;
    m_HorizontalFit = fit;
    SetDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode fit) {
    if (fit == m_VerticalFit) return;
    m_VerticalFit = fit;
    SetDirty();
}

// An object without a rect transform, or an unconstrained axis, is left untouched and nothing is
// recorded for it. Only the size delta of the axis being fitted is marked as driven.
void ContentSizeFitter::Fit(RectTransform::Axis axis) {
    RectTransform* rect = GetSceneObject()->GetRectTransform();
    if (!rect) return;
    const bool horizontal = axis == RectTransform::Axis::Horizontal;
    const FitMode fit = horizontal ? m_HorizontalFit : m_VerticalFit;
    if (fit == FitMode::Unconstrained) return;
    m_Tracker.Add(this, *rect,
                  horizontal ? DrivenTransformProperties::SizeDeltaX : DrivenTransformProperties::SizeDeltaY);
    const float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(*rect, axis)
                                               : LayoutUtility::GetPreferredSize(*rect, axis);
    rect->SetSizeWithCurrentAnchors(axis, size);
}

void ContentSizeFitter::SetLayoutHorizontal() {
    // Cleared only in the horizontal pass: clearing in the vertical one as well would drop the
    // horizontal record just made. It also removes the record of an axis that has since become
    // Unconstrained.
    m_Tracker.Clear();
    Fit(RectTransform::Axis::Horizontal);
}

void ContentSizeFitter::SetLayoutVertical() {
    Fit(RectTransform::Axis::Vertical);
}

void ContentSizeFitter::SetDirty() {
    LayoutRebuilder::MarkLayoutOf(*this, true);
}

void ContentSizeFitter::OnDisable() {
    m_Tracker.Clear();
    LayoutRebuilder::MarkLayoutOf(*this, false);
}

void ContentSizeFitter::DescribeFields(FieldList<ContentSizeFitter>& f) {
    f.Field("horizontalFit", &ContentSizeFitter::m_HorizontalFit)
        .Access(&ContentSizeFitter::HorizontalFit, &ContentSizeFitter::SetHorizontalFit)
        .Field("verticalFit", &ContentSizeFitter::m_VerticalFit)
        .Access(&ContentSizeFitter::VerticalFit, &ContentSizeFitter::SetVerticalFit);
}

KAVO_COMPONENT(ContentSizeFitter, Behaviour, ILayoutSelfController);

}  // namespace kavo::platform::layout
