// A layout element set by hand: overrides the sizes an object reports (values below 0 leave them to the
// other elements on the object), or takes the object out of its parent group (ignoreLayout).
// Changing a value, enabling or disabling it, or moving it to another parent marks the layout for rebuild.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/layout/layout_interfaces.h"
#include "platform/scene/component.h"

namespace kavo::platform::layout {

class LayoutElement : public Behaviour, public ILayoutElement, public ILayoutIgnorer {
  public:
    LayoutElement() = default;

    bool IgnoreLayout() const override { return m_IgnoreLayout; }
    void SetIgnoreLayout(bool value);
    float MinWidth() const override { return m_MinWidth; }
    void SetMinWidth(float value) { Set(m_MinWidth, value); }
    float MinHeight() const override { return m_MinHeight; }
    void SetMinHeight(float value) { Set(m_MinHeight, value); }
    float PreferredWidth() const override { return m_PreferredWidth; }
    void SetPreferredWidth(float value) { Set(m_PreferredWidth, value); }
    float PreferredHeight() const override { return m_PreferredHeight; }
    void SetPreferredHeight(float value) { Set(m_PreferredHeight, value); }
    float FlexibleWidth() const override { return m_FlexibleWidth; }
    void SetFlexibleWidth(float value) { Set(m_FlexibleWidth, value); }
    float FlexibleHeight() const override { return m_FlexibleHeight; }
    void SetFlexibleHeight(float value) { Set(m_FlexibleHeight, value); }
    int LayoutPriority() const override { return m_LayoutPriority; }
    void SetLayoutPriority(int value);

    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnTransformParentChanged() override { SetDirty(); }

    static void DescribeFields(FieldList<LayoutElement>& f);

  private:
    void Set(float& field, float value);
    void SetDirty();

    bool m_IgnoreLayout = false;
    float m_MinWidth = -1;
    float m_MinHeight = -1;
    float m_PreferredWidth = -1;
    float m_PreferredHeight = -1;
    float m_FlexibleWidth = -1;
    float m_FlexibleHeight = -1;
    int m_LayoutPriority = 1;
};

}  // namespace kavo::platform::layout
