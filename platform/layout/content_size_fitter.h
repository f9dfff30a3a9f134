// Sizes its own rect to the layout size of its object (what the elements on it, e.g. a layout group,
// report), per axis: Unconstrained leaves the axis alone, MinSize and PreferredSize set it with the
// current anchors. A self controller: it runs before the other controllers of its object.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/layout/driven_rect_transform_tracker.h"
#include "platform/layout/layout_interfaces.h"
#include "platform/scene/component.h"

namespace kavo::platform::layout {

class ContentSizeFitter final : public Behaviour, public ILayoutSelfController {
  public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    ContentSizeFitter() = default;

    FitMode HorizontalFit() const { return m_HorizontalFit; }
    void SetHorizontalFit(FitMode fit);
    FitMode VerticalFit() const { return m_VerticalFit; }
    void SetVerticalFit(FitMode fit);

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    const DrivenRectTransformTracker& Tracker() const { return m_Tracker; }

    static void DescribeFields(FieldList<ContentSizeFitter>& f);

  private:
    void Fit(RectTransform::Axis axis);
    void SetDirty();

    FitMode m_HorizontalFit = FitMode::Unconstrained;
    FitMode m_VerticalFit = FitMode::Unconstrained;
    DrivenRectTransformTracker m_Tracker;
};

}  // namespace kavo::platform::layout
