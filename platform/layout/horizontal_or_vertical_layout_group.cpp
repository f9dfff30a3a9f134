/*
 * Turns child sizes into group totals and then into child positions, one axis at a time.
 * CalcAlongAxis folds the children's sizes into totals stored in the base class;
 * SetChildrenAlongAxis later compares those totals with the rect's real size to choose each
 * child's cell. Both ask GetChildSizes, so measuring and placing follow the same rules. The
 * horizontal input call has to come first, because it collects the child list that the other three
 * steps walk.
 */
#include "platform/layout/horizontal_or_vertical_layout_group.h"

#include <algorithm>

#include "platform/document/field_codecs.h"
#include "platform/engine/mathf.h"
#include "platform/layout/layout_utility.h"

namespace kavo::platform::layout {

HorizontalOrVerticalLayoutGroup::ChildSizes HorizontalOrVerticalLayoutGroup::GetChildSizes(
    const RectTransform& child, Axis axis) const {
    const bool horizontal = axis == Axis::Horizontal;
    const bool control = horizontal ? m_ChildControlWidth : m_ChildControlHeight;
    const bool forceExpand = horizontal ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    ChildSizes s{};
    if (control) {
        s.min = LayoutUtility::GetMinSize(child, axis);
        s.preferred = LayoutUtility::GetPreferredSize(child, axis);
        s.flexible = LayoutUtility::GetFlexibleSize(child, axis);
    } else {
        const auto r = child.GetRect();
        // An uncontrolled child reports its current size as both min and preferred, so
        // interpolating between them yields that size however tight the room is.
        s.min = s.preferred = horizontal ? r.width : r.height;
        s.flexible = 0;
    }
    // Applied after both branches, so an uncontrolled child can also get a wider cell while its
    // own size stays put. A child that already reports 3 keeps 3 and its larger share.
    if (forceExpand) s.flexible = std::max(s.flexible, 1.0f);
    return s;
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(Axis axis) {
    const float padding = axis == Axis::Horizontal ? m_Padding.Horizontal() : m_Padding.Vertical();
    // True for the width of a vertical group and the height of a horizontal one, where the largest
    // child counts instead of the sum.
    const bool across = IsVertical() == (axis == Axis::Horizontal);
    // Starting from the padding means a group without children still reports its padding as min
    // and preferred.
    float totalMin = padding, totalPreferred = padding, totalFlexible = 0;
    int counted = 0;
    for (const auto& handle : RectChildren()) {
        const RectTransform* child = handle.Get();
        if (!child) continue;
        const ChildSizes s = GetChildSizes(*child, axis);
        if (across) {
            totalMin = std::max(s.min + padding, totalMin);
            totalPreferred = std::max(s.preferred + padding, totalPreferred);
            totalFlexible = std::max(s.flexible, totalFlexible);
        } else {
            // The gap goes before a child, and counted skips handles that are gone, so no stray
            // spacing is added. With padding 20, spacing 10 and three children of 50 the total is
            // 20 + 50 + 60 + 60 = 190.
            const float gap = counted > 0 ? m_Spacing : 0;
            totalMin += s.min + gap;
            totalPreferred += s.preferred + gap;
            totalFlexible += s.flexible;
        }
        ++counted;
    }
    // Keeps preferred from falling below min, so the range divided by in SetChildrenAlongAxis
    // cannot be negative.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(Axis axis) {
    const bool horizontal = axis == Axis::Horizontal;
    const float size = RectSize(axis);
    const bool control = horizontal ? m_ChildControlWidth : m_ChildControlHeight;
    const float alignment = GetAlignmentOnAxis(axis);
    const bool across = IsVertical() == horizontal;
    if (across) {
        const float inner = size - (horizontal ? m_Padding.Horizontal() : m_Padding.Vertical());
        for (const auto& handle : RectChildren()) {
            RectTransform* child = handle.Get();
            if (!child) continue;
            const ChildSizes s = GetChildSizes(*child, axis);
            // The upper bound is raised to at least min because std::clamp needs ordered bounds.
            // With size 100, inner 80, min 20 and preferred 50, the result is 50, or 80 if the
            // child is flexible. A min of 120 stays 120 and overflows.
            const float required =
                std::clamp(inner, s.min, std::max(s.min, s.flexible > 0 ? size : s.preferred));
            const float start = GetStartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                const auto r = child->GetRect();
                const float own = horizontal ? r.width : r.height;
                // Without flexible size the cell equals the child's own size and the shift is 0. A
                // flexible child of 50 in a cell of 80, centered, moves by 15.
                SetChildAlongAxis(*child, axis, start + (required - own) * alignment);
            }
        }
        return;
    }

    float pos = horizontal ? m_Padding.left : m_Padding.top;
    float flexibleMultiplier = 0;
    const float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        // With nobody to absorb the surplus, the whole block is aligned instead. Padding is
        // subtracted because GetStartOffset adds it again: size 300, preferred 200 including 10 +
        // 10 padding, centered, gives 10 + 100 * 0.5 = 60. Otherwise the surplus is divided by
        // total flexible: 90 over weights 1 and 2 adds 30 and 60.
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                           (horizontal ? m_Padding.Horizontal() : m_Padding.Vertical()));
        else
            flexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    float minToPreferred = 0;
    // The test avoids dividing by zero when min and preferred totals match. For totals 100 and 200
    // in a rect of 150 the factor is 0.5, so a child with min 20 and preferred 60 gets 40. Below
    // the total min the clamp holds children at min and they overflow.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minToPreferred = Mathf::Clamp01((size - GetTotalMinSize(axis)) /
                                        (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    for (const auto& handle : RectChildren()) {
        RectTransform* child = handle.Get();
        if (!child) continue;
        const ChildSizes s = GetChildSizes(*child, axis);
        const float childSize =
            Mathf::Lerp(s.min, s.preferred, minToPreferred) + s.flexible * flexibleMultiplier;
        if (control) {
            SetChildAlongAxis(*child, axis, pos, childSize);
        } else {
            const auto r = child->GetRect();
            const float own = horizontal ? r.width : r.height;
            SetChildAlongAxis(*child, axis, pos + (childSize - own) * alignment);
        }
        // Advances by the cell, not by the child's own size, so an uncontrolled child does not
        // pull the next one out of its cell.
        pos += childSize + m_Spacing;
    }
}

void HorizontalOrVerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    // The base call refills the child list; without it the sums would use the children of the
    // previous calculation.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(Axis::Horizontal);
}

void HorizontalOrVerticalLayoutGroup::CalculateLayoutInputVertical() {
    // Reuses the list collected by the horizontal input.
    CalcAlongAxis(Axis::Vertical);
}

void HorizontalOrVerticalLayoutGroup::SetLayoutHorizontal() {
    SetChildrenAlongAxis(Axis::Horizontal);
}

void HorizontalOrVerticalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(Axis::Vertical);
}

void HorizontalOrVerticalLayoutGroup::DescribeFields(FieldList<HorizontalOrVerticalLayoutGroup>& f) {
    using G = HorizontalOrVerticalLayoutGroup;
    f.Field("spacing", &G::m_Spacing)
        .Access(&G::Spacing, &G::SetSpacing)
        .Field("childForceExpandWidth", &G::m_ChildForceExpandWidth)
        .Access(&G::ChildForceExpandWidth, &G::SetChildForceExpandWidth)
        .Field("childForceExpandHeight", &G::m_ChildForceExpandHeight)
        .Access(&G::ChildForceExpandHeight, &G::SetChildForceExpandHeight)
        .Field("childControlWidth", &G::m_ChildControlWidth)
        .Access(&G::ChildControlWidth, &G::SetChildControlWidth)
        .Field("childControlHeight", &G::m_ChildControlHeight)
        .Access(&G::ChildControlHeight, &G::SetChildControlHeight);
}

KAVO_COMPONENT(HorizontalOrVerticalLayoutGroup, LayoutGroup);
KAVO_COMPONENT(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup);
KAVO_COMPONENT(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup);

}  // namespace kavo::platform::layout
