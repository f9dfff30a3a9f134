/*
 * Connects a bind to the data it selects by name. Initialize settles the table, drops the old
 * subscriptions, subscribes anew and refreshes; OnDestroy unbinds again. A selection's dictionary
 * key drives the lookup, while its stored datum is what unbinding works from, so BindData
 * re-points that datum whenever it subscribes.
 */
#include "binding/ui_data_bind.h"

#include "binding/ui_bind_data_table.h"
#include "foundation/engine_extensions.h"
#include "foundation/logger.h"
#include "platform/document/field_codecs.h"

namespace kavo {

KAVO_COMPONENT(UIDataBind, platform::Behaviour);
KAVO_COMPONENT(UIDataBindSelectBase, UIDataBind);

void UIDataBind::DescribeFields(platform::FieldList<UIDataBind>& f) {
    f.Field("m_DataTable", &UIDataBind::m_DataTable);
}

void UIDataSelect::DescribeFields(platform::FieldList<UIDataSelect>& f) {
    f.Field("m_DataName", &UIDataSelect::m_DataName)
        .Field("m_DataType", &UIDataSelect::m_DataType)
        .Field("m_Data", &UIDataSelect::m_Data);
}

void UIDataBindSelectBase::DescribeFields(platform::FieldList<UIDataBindSelectBase>& f) {
    f.Field("m_DataSelectDic", &UIDataBindSelectBase::m_DataSelectDic);
}

void UIDataBind::Initialize(bool refresh) {
    if (!refresh && m_Binded) return;
    m_Binded = true;
    if (!m_DataTable) m_DataTable = ComponentExtensions::GetComponentInParentHard<UIBindDataTable>(*this);
    // Unbinding works on the data stored by the last binding, so a refresh after a change of table
    // still detaches from the old table's data.
    UnBindData();
    BindData();
    OnRefreshData();
}

std::shared_ptr<UIData> UIDataBind::FindData(std::string_view dataName) const {
    if (dataName.empty()) {
        Logger::LogWarning(Name() + " 不能找一个空变量 请检查配置");
        return nullptr;
    }
    UIBindDataTable* table = m_DataTable.Get();
    if (!table) {
        Logger::LogErrorContext(
            this, Name() + " 未设置变量表 所以无法找到变量 " + std::string(dataName) + " 请检查配置");
        return nullptr;
    }
    auto data = table->FindData(dataName);
    if (!data)
        Logger::LogErrorContext(this, Name() + " 没有找到这个变量 " + std::string(dataName) + " 请检查配置");
    return data;
}

void UIDataBind::OnDestroy() {
    UnBindData();
    m_Binded = false;
}

void UIDataSelect::RefreshData(std::shared_ptr<UIData> uiData) {
    m_Data = std::move(uiData);
    // Null drops the datum but keeps the name and kind; a datum without a value updates the name
    // only.
    if (!m_Data) return;
    m_DataName = m_Data->Name();
    if (m_Data->DataValue()) m_DataType = m_Data->DataValue()->UIBindDataType();
}

void UIDataBindSelectBase::SetDataSelect(std::string key, UIDataSelect select) {
    m_DataSelectDic.Set(std::move(key), std::move(select));
}

void UIDataBindSelectBase::BindData() {
    const UIDataValue::Action action = ChangeAction();
    for (auto& [key, select] : m_DataSelectDic) {
        if (key.empty()) continue;
        auto data = FindData(key);
        // A failed lookup, already logged by FindData, skips just this entry, which keeps the
        // datum it held.
        if (!data) continue;
        // Subscribing has to precede RefreshData, since the move leaves the local pointer empty.
        UIDataHelper::AddValueChangeAction(*data, action);
        select.RefreshData(std::move(data));
    }
    // Applied once after the loop, when the entries found have been re-pointed, rather than once
    // per entry.
    OnValueChanged();
}

void UIDataBindSelectBase::UnBindData() {
    const UIDataValue::Action action = ChangeAction();
    for (auto& entry : m_DataSelectDic) {
        if (const auto& data = entry.second.Data()) {
            UIDataHelper::RemoveValueChangeAction(*data, action);
        } else {
            Logger::LogErrorContext(this, Name() + "空数据 请检查为什么 当前是否不在预制件编辑器中使用了");
        }
    }
}

}  // namespace kavo
