// Reports its rect's own current size to the layout (on the fitted axes; -1 on the others) as both its
// minimum and preferred size, with priority 1. It drives nothing.
#pragma once

#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/layout/layout_interfaces.h"
#include "platform/scene/component.h"

namespace kavo {

class ContentSizeFilterByRect : public platform::Behaviour, public platform::layout::ILayoutElement {
  public:
    enum class FitMode { Width = 0, Height = 1, Both = 2 };

    FitMode fit() const { return m_Fit; }
    void SetFit(FitMode fit) { m_Fit = fit; }

    float MinWidth() const override { return PreferredWidth(); }
    float MinHeight() const override { return PreferredHeight(); }
    float PreferredWidth() const override;
    float PreferredHeight() const override;
    float FlexibleWidth() const override { return -1; }
    float FlexibleHeight() const override { return -1; }
    int LayoutPriority() const override { return 1; }

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(platform::FieldList<ContentSizeFilterByRect>& f);

  private:
    platform::RectTransform* Rect() const;

    FitMode m_Fit = FitMode::Both;
    mutable platform::Handle<platform::RectTransform> m_Rect;
};

}  // namespace kavo
