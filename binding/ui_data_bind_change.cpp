/*
 * Writes a set of authored values into bound data. A click passes through AcceptsClick to
 * ChangeDataValue, which walks m_Datas, writes each value, refreshes the entry and finally raises
 * the change action. A direct call to ChangeDataValue goes through none of the click checks.
 */
#include "binding/ui_data_bind_change.h"

#include "binding/ui_data_helper.h"
#include "foundation/logger.h"
#include "platform/core/format.h"
#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/event_system/pointer_event_data.h"
#include "platform/ui/selectable.h"

namespace kavo {

KAVO_COMPONENT(UIDataBindChange, UIDataBindSelectBase, platform::ui::IPointerClickHandler);

void UIDataChangeRef::DescribeFields(platform::FieldList<UIDataChangeRef>& f) {
    f.Field("m_Data", &UIDataChangeRef::m_Data)
        .Field("m_DataName", &UIDataChangeRef::m_DataName)
        .Field("m_ChangeData", &UIDataChangeRef::m_ChangeData);
}

void UIDataBindChange::DescribeFields(platform::FieldList<UIDataBindChange>& f) {
    f.Event("OnChangeDataValueAction", &UIDataBindChange::OnChangeDataValueAction)
        .Field("m_Datas", &UIDataBindChange::m_Datas)
        .Field("m_InvokeClick", &UIDataBindChange::m_InvokeClick)
        .Field("m_SkipWhenDrag", &UIDataBindChange::m_SkipWhenDrag)
        .Field("m_Selectable", &UIDataBindChange::m_Selectable);
}

void UIDataChangeRef::Refresh(std::shared_ptr<UIData> data) {
    m_Data = std::move(data);
    if (!m_Data) return;
    m_DataName = m_Data->Name();
    const std::shared_ptr<UIDataValue>& value = m_Data->DataValue();
    // An authored change value survives as long as its kind matches. A datum without a value gives
    // no kind to match, so the change value is then left alone.
    if (value && (!m_ChangeData || m_ChangeData->UIBindDataType() != value->UIBindDataType()))
        m_ChangeData = UIDataHelper::GetNewDataValue(value->UIBindDataType());
}

void UIDataBindChange::ChangeDataValue() {
    if (m_Datas.empty()) return;
    for (UIDataChangeRef& entry : m_Datas) {
        const std::shared_ptr<UIData> data = entry.Data();  // the write may re-point the entry
        if (!data || !data->DataValue()) {
            Logger::LogErrorContext(this, Format("{0}: the change entry \"{1}\" has no datum; skipped",
                                                 Name(), entry.DataName()));
            continue;
        }
        UIDataHelper::SetValueFrom(*data, entry.ChangeData().get());
        // Uses the datum held above, so an entry re-pointed during the write comes back to the
        // datum just written.
        entry.Refresh(data);
    }
    // Only the change action runs inside this try. An exception from a write leaves the loop above
    // without reaching it, and the action does not run.
    try {
        OnChangeDataValueAction.Invoke();
    } catch (...) {
        Logger::LogError(DescribeCurrentException());
        throw;
    }
}

void UIDataBindChange::OnRefreshData() {
    // A selectable that is already set wins over the lookup. If the lookup finds none either,
    // AcceptsClick leaves out the interactable check.
    if (!m_Selectable) m_Selectable = GetComponent<platform::ui::Selectable>();
    KeepInStep(m_Datas);
}

void UIDataBindChange::OnPointerClick(platform::ui::PointerEventData& eventData) {
    if (AcceptsClick(eventData.dragging)) ChangeDataValue();
}

bool UIDataBindChange::AcceptsClick(bool isDrag) const {
    if (!m_InvokeClick) return false;
    if (platform::ui::Selectable* s = m_Selectable.Get(); s && !s->Interactable()) return false;
    // Refuses only when both flags are true; a drag with m_SkipWhenDrag off still writes.
    return !(m_SkipWhenDrag && isDrag);
}

}  // namespace kavo
