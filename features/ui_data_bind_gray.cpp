/*
 * Turns a bound boolean result into one of two gray settings on a UIGrayscale, looked up on
 * refresh if none is assigned.
 */
#include "features/ui_data_bind_gray.h"

#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"

namespace kavo {

void UIDataBindGray::OnRefreshData() {
    UIDataBindBool::OnRefreshData();
    if (m_Grayscale) return;
    m_Grayscale = GetComponent<UIGrayscale>();
    // Applied at once, because value changes that came before the component was found returned
    // without effect.
    if (m_Grayscale) OnValueChanged();
}

void UIDataBindGray::OnValueChanged() {
    UIGrayscale* target = m_Grayscale.Get();
    if (!target) return;
    target->SetGrayScale(GetResult() ? m_EnabledGray : m_DisabledGray);
}

void UIDataBindGray::DescribeFields(platform::FieldList<UIDataBindGray>& f) {
    f.Field("m_EnabledGray", &UIDataBindGray::m_EnabledGray)
        .Field("m_DisabledGray", &UIDataBindGray::m_DisabledGray)
        .Field("m_Grayscale", &UIDataBindGray::m_Grayscale);
}

KAVO_COMPONENT(UIDataBindGray, UIDataBindBool);

}  // namespace kavo
