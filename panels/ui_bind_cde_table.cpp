/*
 * Forwards engine lifecycle calls to the callbacks installed on the component and keeps a registry
 * of child interface objects by name. The four engine hooks share one runner, which skips an empty
 * relay and logs an exception before passing it on. Registry misses and duplicates are only
 * logged, while the typed lookup in the header ends in ThrowWrongUIBaseType when the entry has
 * another class.
 */
#include "panels/ui_bind_cde_table.h"

#include "foundation/logger.h"
#include "platform/document/field_codecs.h"

namespace kavo {

namespace {
// Runs an installed relay; a copy, so that a relay replaced while it runs stays alive until it returns.
void RunRelay(const UIBindCDETable::Relay& relay) {
    if (!relay) return;
    UIBindCDETable::Relay call = relay;
    try {
        call();
    } catch (...) {
        Logger::LogError(DescribeCurrentException());
        throw;
    }
}
}  // namespace

std::shared_ptr<UIBase> UIBindCDETable::FindUIBase(std::string_view name) const {
    if (auto it = m_AllChildUIBase.find(name); it != m_AllChildUIBase.end()) return it->second;
    Logger::LogError(Name() + " 不存在 " + std::string(name) + " 请检查");
    return nullptr;
}

// The name is checked before it is moved into the map, so it is still intact for the log. On a
// duplicate the passed reference is simply dropped on return.
void UIBindCDETable::AddUIBase(std::string name, std::shared_ptr<UIBase> ui) {
    if (m_AllChildUIBase.contains(name)) {
        Logger::LogError(Name() + " 已存在 " + name + " 请检查为何重复添加 是否存在同名组件");
        return;
    }
    m_AllChildUIBase.emplace(std::move(name), std::move(ui));
}

void UIBindCDETable::BindUIBase(std::shared_ptr<UIBase> ui) {
    // The log does not stop the call. Passing null releases the bound object.
    if (m_UIBase) Logger::LogError(Name() + " m_UIBase 已存在 请检查为何重复调用");
    m_UIBase = std::move(ui);
}

void UIBindCDETable::OnEnable() {
    RunRelay(UIBaseOnEnable);
}

void UIBindCDETable::Start() {
    RunRelay(UIBaseStart);
}

void UIBindCDETable::OnDisable() {
    RunRelay(UIBaseOnDisable);
}

void UIBindCDETable::OnDestroy() {
    RunRelay(UIBaseOnDestroy);
}

void UIBindCDETable::ThrowWrongUIBaseType(const UIBase& ui, const TypeInfo& wanted) {
    throw CastError("the interface object " + ui.GetType().Name() + " is not a " + wanted.Name());
}

// The bound object, the child registry and the relays are not listed, because they belong to one
// running instance.
void UIBindCDETable::DescribeFields(platform::FieldList<UIBindCDETable>& f) {
    f.Field("ComponentTable", &UIBindCDETable::ComponentTable)
        .Field("DataTable", &UIBindCDETable::DataTable)
        .Field("EventTable", &UIBindCDETable::EventTable)
        .Field("PkgName", &UIBindCDETable::PkgName)
        .Field("ResName", &UIBindCDETable::ResName)
        .Field("AllChildCdeTable", &UIBindCDETable::AllChildCdeTable)
        .Field("IsSplitData", &UIBindCDETable::IsSplitData)
        .Field("PanelSplitData", &UIBindCDETable::PanelSplitData);
}

KAVO_COMPONENT(UIBindCDETable, platform::Behaviour);

}  // namespace kavo
