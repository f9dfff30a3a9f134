#include "features/ui_data_bind_gray.h"

#include "platform/core/type_registry.h"
#include "platform/scene/scene_object.h"

namespace kavo {

void UIDataBindGray::OnRefreshData() {
    UIDataBindBool::OnRefreshData();
    if (m_Grayscale) return;
    m_Grayscale = GetComponent<UIGrayscale>();
    if (m_Grayscale) OnValueChanged();
}

void UIDataBindGray::OnValueChanged() {
    UIGrayscale* target = m_Grayscale.Get();
    if (!target) return;
    target->SetGrayScale(GetResult() ? m_EnabledGray : m_DisabledGray);
}

KAVO_TYPE(UIDataBindGray, UIDataBindBool);

}  // namespace kavo
