/*
 * Holds hand-set layout values and turns a real change into a rebuild request. Setters compare
 * before writing, so assigning the same value again requests nothing. On a disabled component the
 * new value is stored without a request, and OnEnable marks the layout once it takes effect.
 */
#include "platform/layout/layout_element.h"

#include "platform/document/field_codecs.h"
#include "platform/layout/layout_rebuilder.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::layout {

void LayoutElement::SetIgnoreLayout(bool value) {
    if (value == m_IgnoreLayout) return;
    m_IgnoreLayout = value;
    // The request climbs to the topmost active group above, and groups collect their children
    // afresh in the horizontal input pass, which is where the new flag is picked up.
    SetDirty();
}

void LayoutElement::SetLayoutPriority(int value) {
    if (value == m_LayoutPriority) return;
    m_LayoutPriority = value;
    SetDirty();
}

// Shared by the six size setters. Negative values are stored unclamped, since below 0 means the
// element has no opinion.
void LayoutElement::Set(float& field, float value) {
    if (value == field) return;
    field = value;
    SetDirty();
}

void LayoutElement::OnDisable() {
    // Even on an object being deactivated: the group above must close the gap.
    LayoutRebuilder::MarkLayoutOf(*this, false);
}

void LayoutElement::SetDirty() {
    LayoutRebuilder::MarkLayoutOf(*this, true);
}

void LayoutElement::DescribeFields(FieldList<LayoutElement>& f) {
    f.Field("ignoreLayout", &LayoutElement::m_IgnoreLayout)
        .Access(&LayoutElement::IgnoreLayout, &LayoutElement::SetIgnoreLayout)
        .Field("minWidth", &LayoutElement::m_MinWidth)
        .Access(&LayoutElement::MinWidth, &LayoutElement::SetMinWidth)
        .Field("minHeight", &LayoutElement::m_MinHeight)
        .Access(&LayoutElement::MinHeight, &LayoutElement::SetMinHeight)
        .Field("preferredWidth", &LayoutElement::m_PreferredWidth)
        .Access(&LayoutElement::PreferredWidth, &LayoutElement::SetPreferredWidth)
        .Field("preferredHeight", &LayoutElement::m_PreferredHeight)
        .Access(&LayoutElement::PreferredHeight, &LayoutElement::SetPreferredHeight)
        .Field("flexibleWidth", &LayoutElement::m_FlexibleWidth)
        .Access(&LayoutElement::FlexibleWidth, &LayoutElement::SetFlexibleWidth)
        .Field("flexibleHeight", &LayoutElement::m_FlexibleHeight)
        .Access(&LayoutElement::FlexibleHeight, &LayoutElement::SetFlexibleHeight)
        .Field("layoutPriority", &LayoutElement::m_LayoutPriority)
        .Access(&LayoutElement::LayoutPriority, &LayoutElement::SetLayoutPriority);
}

KAVO_COMPONENT(LayoutElement, Behaviour, ILayoutElement, ILayoutIgnorer);

}  // namespace kavo::platform::layout
