// Horizontal and vertical groups: children in one line along the group's axis, `spacing` apart.
//
// Along the axis the group needs padding + the children's sizes + spacing between them (min, preferred);
// across it, padding + the largest child. With childControlWidth / childControlHeight (the default) the
// group sets its children's sizes: along the axis from min towards preferred as the room allows, then the
// surplus shared by flexible size; across it the room clamped to [min, preferred] (or the whole room for a
// flexible child). childForceExpand* counts every child as flexible (at least 1); off by default. Without
// control a child keeps its size and is only moved (alignment applied within its cell).
#pragma once

#include "platform/layout/layout_group.h"

namespace kavo::platform::layout {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  public:
    float Spacing() const { return m_Spacing; }
    void SetSpacing(float spacing) { SetProperty(m_Spacing, spacing); }
    bool ChildForceExpandWidth() const { return m_ChildForceExpandWidth; }
    void SetChildForceExpandWidth(bool value) { SetProperty(m_ChildForceExpandWidth, value); }
    bool ChildForceExpandHeight() const { return m_ChildForceExpandHeight; }
    void SetChildForceExpandHeight(bool value) { SetProperty(m_ChildForceExpandHeight, value); }
    bool ChildControlWidth() const { return m_ChildControlWidth; }
    void SetChildControlWidth(bool value) { SetProperty(m_ChildControlWidth, value); }
    bool ChildControlHeight() const { return m_ChildControlHeight; }
    void SetChildControlHeight(bool value) { SetProperty(m_ChildControlHeight, value); }

    // The axis the children are lined up along.
    virtual bool IsVertical() const = 0;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    static void DescribeFields(FieldList<HorizontalOrVerticalLayoutGroup>& f);

  protected:
    HorizontalOrVerticalLayoutGroup() = default;

  private:
    struct ChildSizes {
        float min, preferred, flexible;
    };
    ChildSizes GetChildSizes(const RectTransform& child, Axis axis) const;
    void CalcAlongAxis(Axis axis);
    void SetChildrenAlongAxis(Axis axis);

    float m_Spacing = 0;
    bool m_ChildForceExpandWidth = false;
    bool m_ChildForceExpandHeight = false;
    bool m_ChildControlWidth = true;
    bool m_ChildControlHeight = true;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  public:
    HorizontalLayoutGroup() = default;
    bool IsVertical() const override { return false; }
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  public:
    VerticalLayoutGroup() = default;
    bool IsVertical() const override { return true; }
};

}  // namespace kavo::platform::layout
