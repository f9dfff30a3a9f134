/*
 * Supplies what concrete groups share: the list of children to place, alignment arithmetic, the
 * stored totals and the call that positions a child. A rebuild begins with
 * CalculateLayoutInputHorizontal, which resets the list and the tracker. Derived groups then store
 * totals through SetLayoutInputForAxis and place children through SetChildAlongAxis, which fills
 * the tracker again.
 */
#include "platform/layout/layout_group.h"

#include "platform/document/field_codecs.h"
#include "platform/layout/layout_rebuilder.h"
#include "platform/layout/layout_utility.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::layout {

KAVO_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
          LowerCenter, LowerRight);

RectTransform& LayoutGroup::Rect() const {
    RectTransform* rect = GetSceneObject()->GetRectTransform();
    if (!rect) throw InvalidOperationError("A layout group needs a rect transform");
    return *rect;
}

float LayoutGroup::RectSize(Axis axis) const {
    const auto r = Rect().GetRect();
    return axis == Axis::Horizontal ? r.width : r.height;
}

void LayoutGroup::SetPadding(RectOffset padding) {
    SetProperty(m_Padding, padding);
}

void LayoutGroup::SetChildAlignment(TextAnchor alignment) {
    SetProperty(m_ChildAlignment, alignment);
}

// Collects in sibling order and skips children without a rect transform. The tracker is cleared
// here, once per rebuild, so children that left the group drop out of it; clearing it in the
// vertical pass would lose the horizontal records.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    m_RectChildren.clear();
    const auto children = GetSceneObject()->Children();
    for (size_t i = 0; i < children.size(); ++i) {
        RectTransform* child = children[i]->GetRectTransform();
        if (child && !LayoutUtility::IsIgnored(*child)) m_RectChildren.emplace_back(child);
    }
    m_Tracker.Clear();
}

// Relies on TextAnchor being numbered row by row, three to a row. LowerCenter is 7: 7 % 3 = 1
// gives 0.5 horizontally, 7 / 3 = 2 gives 1 vertically.
float LayoutGroup::GetAlignmentOnAxis(Axis axis) const {
    const int a = static_cast<int>(m_ChildAlignment);
    return axis == Axis::Horizontal ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(Axis axis, float requiredSpaceWithoutPadding) const {
    const bool horizontal = axis == Axis::Horizontal;
    const float required =
        requiredSpaceWithoutPadding + (horizontal ? m_Padding.Horizontal() : m_Padding.Vertical());
    // May be negative when the block does not fit. A centered block needing 140 in a rect of 100
    // starts 20 before the padding edge, so it overflows evenly on both sides.
    const float surplus = RectSize(axis) - required;
    return (horizontal ? m_Padding.left : m_Padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible,
                                        Axis axis) {
    const int i = Index(axis);
    m_TotalMinSize[i] = totalMin;
    m_TotalPreferredSize[i] = totalPreferred;
    m_TotalFlexibleSize[i] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, Axis axis, float pos, float size) {
    const bool horizontal = axis == Axis::Horizontal;
    using P = DrivenTransformProperties;
    // Records just this axis's properties, so the horizontal and vertical passes each add their
    // half.
    m_Tracker.Add(this, child,
                  horizontal ? P::AnchoredPositionX | P::AnchorMinX | P::AnchorMaxX | P::SizeDeltaX
                             : P::AnchoredPositionY | P::AnchorMinY | P::AnchorMaxY | P::SizeDeltaY);
    child.SetInsetAndSizeFromParentEdge(horizontal ? RectTransform::Edge::Left : RectTransform::Edge::Top,
                                        pos, size);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, Axis axis, float pos) {
    const auto r = child.GetRect();
    // Going through the sized overload means the size is recorded as driven even though it is
    // kept.
    SetChildAlongAxis(child, axis, pos, axis == Axis::Horizontal ? r.width : r.height);
}

void LayoutGroup::SetDirty() {
    LayoutRebuilder::MarkLayoutOf(*this, true);
}

void LayoutGroup::OnDisable() {
    // Once disabled, the group no longer drives its children, so its records are dropped before
    // the layout above is marked.
    m_Tracker.Clear();
    LayoutRebuilder::MarkLayoutOf(*this, false);
}

void LayoutGroup::DescribeFields(FieldList<LayoutGroup>& f) {
    f.Field("padding", &LayoutGroup::m_Padding)
        .Access(&LayoutGroup::Padding, &LayoutGroup::SetPadding)
        .Field("childAlignment", &LayoutGroup::m_ChildAlignment)
        .Access(&LayoutGroup::ChildAlignment, &LayoutGroup::SetChildAlignment);
}

KAVO_COMPONENT(LayoutGroup, Behaviour, ILayoutElement, ILayoutGroup);

}  // namespace kavo::platform::layout
