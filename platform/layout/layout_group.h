// The base of the layout groups: a component that places its children (the active rect children that do
// not ignore layout, in sibling order) inside its rect less the padding, and reports the size it needs as
// a layout element (priority 0), so that a fitter or a parent group can size it.
//
// Children are placed from the left and top edges: a placed child gets anchors and pivot-independent
// offsets through SetInsetAndSizeFromParentEdge, and the group records what it drives in its tracker.
// Where the children need less room than the rect offers, childAlignment places the block (upper left
// by default). Changing a setting, enabling or disabling the group, a change of its children (added,
// removed, reordered) or of its rect's size marks its layout for rebuild.
#pragma once

#include <vector>

#include "platform/document/serialized_fields.h"
#include "platform/layout/driven_rect_transform_tracker.h"
#include "platform/layout/layout_interfaces.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace kavo::platform::layout {

// Inner margins in canvas units.
struct RectOffset {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    int Horizontal() const { return left + right; }
    int Vertical() const { return top + bottom; }
    friend bool operator==(const RectOffset&, const RectOffset&) = default;
    KAVO_FIELDS(RectOffset, left, right, top, bottom)
};

// Where a block sits in the room it has: row (upper, middle, lower) × column (left, center, right).
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

class LayoutGroup : public Behaviour, public ILayoutElement, public ILayoutGroup {
  public:
    using Axis = RectTransform::Axis;

    const RectOffset& Padding() const { return m_Padding; }
    void SetPadding(RectOffset padding);
    TextAnchor ChildAlignment() const { return m_ChildAlignment; }
    void SetChildAlignment(TextAnchor alignment);

    // The layout input of the last calculation.
    float MinWidth() const override { return m_TotalMinSize[0]; }
    float PreferredWidth() const override { return m_TotalPreferredSize[0]; }
    float FlexibleWidth() const override { return m_TotalFlexibleSize[0]; }
    float MinHeight() const override { return m_TotalMinSize[1]; }
    float PreferredHeight() const override { return m_TotalPreferredSize[1]; }
    float FlexibleHeight() const override { return m_TotalFlexibleSize[1]; }
    int LayoutPriority() const override { return 0; }

    // Collects the children to place; derived groups call it first, then set the horizontal input.
    void CalculateLayoutInputHorizontal() override;

    // The children of the last calculation (absent ones are skipped when placing).
    const std::vector<Handle<RectTransform>>& RectChildren() const { return m_RectChildren; }
    const DrivenRectTransformTracker& Tracker() const { return m_Tracker; }

    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { SetDirty(); }
    void OnTransformChildrenChanged() override { SetDirty(); }

    static void DescribeFields(FieldList<LayoutGroup>& f);

  protected:
    LayoutGroup() = default;

    static int Index(Axis axis) { return axis == Axis::Horizontal ? 0 : 1; }
    RectTransform& Rect() const;
    // The own rect's size along `axis`.
    float RectSize(Axis axis) const;
    // 0 (start), 0.5 or 1 (end) along `axis`, from childAlignment.
    float GetAlignmentOnAxis(Axis axis) const;
    // Where a block of `requiredSpaceWithoutPadding` starts along `axis`, alignment applied.
    float GetStartOffset(Axis axis, float requiredSpaceWithoutPadding) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, Axis axis);
    float GetTotalMinSize(Axis axis) const { return m_TotalMinSize[Index(axis)]; }
    float GetTotalPreferredSize(Axis axis) const { return m_TotalPreferredSize[Index(axis)]; }
    float GetTotalFlexibleSize(Axis axis) const { return m_TotalFlexibleSize[Index(axis)]; }
    // Places `child` `pos` from the start edge of `axis`, `size` long (or keeping its size).
    void SetChildAlongAxis(RectTransform& child, Axis axis, float pos, float size);
    void SetChildAlongAxis(RectTransform& child, Axis axis, float pos);

    // Marks the layout for rebuild while the group is active.
    void SetDirty();
    template <class T>
    void SetProperty(T& field, const T& value) {
        if (field == value) return;
        field = value;
        SetDirty();
    }

    RectOffset m_Padding;
    TextAnchor m_ChildAlignment = TextAnchor::UpperLeft;
    DrivenRectTransformTracker m_Tracker;

  private:
    std::vector<Handle<RectTransform>> m_RectChildren;
    float m_TotalMinSize[2] = {0, 0};
    float m_TotalPreferredSize[2] = {0, 0};
    float m_TotalFlexibleSize[2] = {0, 0};
};

}  // namespace kavo::platform::layout
