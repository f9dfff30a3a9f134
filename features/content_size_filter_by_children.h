// Sizes a rect to its active children laid end to end (Add) or to the largest of them (Max), along the
// fitted axes, and reports that size to the layout as its preferred size. A horizontal or vertical layout
// group on the same object (taken at wake) adds its padding, and its spacing along its own axis replaces
// m_Space. Children that are inactive themselves or ignore layout do not count. The result is capped by
// m_MaxSize and raised to m_minWidth / m_minHeight when those are above 0; an axis that is not fitted
// reports -1.
#pragma once

#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/layout/horizontal_or_vertical_layout_group.h"
#include "platform/layout/layout_interfaces.h"
#include "platform/scene/component.h"

namespace kavo {

class ContentSizeFilterByChildren : public platform::Behaviour,
                                    public platform::layout::ILayoutElement,
                                    public platform::layout::ILayoutController {
  public:
    enum class FitMode { Width = 0, Height = 1, Both = 2 };
    enum class SizeMode { Add = 0, Max = 1 };

    FitMode fit() const { return m_Fit; }
    void SetFit(FitMode fit) { m_Fit = fit; }
    SizeMode size() const { return m_Size; }
    void SetSize(SizeMode size) { m_Size = size; }
    float maxSize() const { return m_MaxSize; }
    void SetMaxSize(float value) { m_MaxSize = value; }
    int layoutPriority() const { return m_layoutPriority; }
    void SetLayoutPriority(int value) { m_layoutPriority = value; }
    float minWidth() const { return m_minWidth; }
    void SetMinWidth(float value) { m_minWidth = value; }
    float minHeight() const { return m_minHeight; }
    void SetMinHeight(float value) { m_minHeight = value; }
    float space() const { return m_Space; }
    void SetSpace(float value) { m_Space = value; }

    float MinWidth() const override { return m_minWidth; }
    float MinHeight() const override { return m_minHeight; }
    float PreferredWidth() const override;
    float PreferredHeight() const override;
    float FlexibleWidth() const override { return -1; }
    float FlexibleHeight() const override { return -1; }
    int LayoutPriority() const override { return m_layoutPriority; }
    void CalculateLayoutInputHorizontal() override { AutoSize(); }
    void CalculateLayoutInputVertical() override { AutoSize(); }
    void SetLayoutHorizontal() override { AutoSize(); }
    void SetLayoutVertical() override { AutoSize(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(platform::FieldList<ContentSizeFilterByChildren>& f);

  private:
    float Preferred(bool horizontal) const;
    void AutoSize();
    platform::RectTransform* Rect() const;

    SizeMode m_Size = SizeMode::Add;
    FitMode m_Fit = FitMode::Height;
    float m_MaxSize = 2147483648.0f;
    int m_layoutPriority = 1;
    float m_minWidth = -1;
    float m_minHeight = -1;
    float m_Space = 0;
    mutable platform::Handle<platform::RectTransform> m_Rect;
    platform::Handle<platform::layout::HorizontalOrVerticalLayoutGroup> m_LayoutGroup;
};

}  // namespace kavo
