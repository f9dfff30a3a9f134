#include "binding/ui_data_bind.h"

#include "binding/ui_bind_data_table.h"
#include "foundation/engine_extensions.h"
#include "foundation/logger.h"

namespace kavo {

KAVO_TYPE(UIDataBind, platform::Behaviour);
KAVO_TYPE(UIDataBindSelectBase, UIDataBind);

void UIDataBind::Initialize(bool refresh) {
    if (!refresh && m_Binded) return;
    m_Binded = true;
    if (!m_DataTable) m_DataTable = ComponentExtensions::GetComponentInParentHard<UIBindDataTable>(*this);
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
    if (!m_Data) return;
    m_DataName = m_Data->Name();
    if (m_Data->DataValue()) m_DataType = m_Data->DataValue()->UIBindDataType();
}

void UIDataBindSelectBase::SetDataSelect(std::string key, UIDataSelect select) {
    for (auto& entry : m_DataSelectDic) {
        if (entry.first == key) {
            entry.second = std::move(select);
            return;
        }
    }
    m_DataSelectDic.emplace_back(std::move(key), std::move(select));
}

void UIDataBindSelectBase::BindData() {
    const UIDataValue::Action action = ChangeAction();
    for (auto& [key, select] : m_DataSelectDic) {
        if (key.empty()) continue;
        auto data = FindData(key);
        if (!data) continue;
        UIDataHelper::AddValueChangeAction(*data, action);
        select.RefreshData(std::move(data));
    }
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
