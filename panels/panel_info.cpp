#include "panels/panel_info.h"

#include "foundation/logger.h"

namespace kavo {

void PanelInfo::Reset(const std::shared_ptr<UIBase>& uiBase) {
    if (!uiBase) {
        m_UIBasePanel.reset();
        return;
    }
    auto panel = std::dynamic_pointer_cast<BasePanel>(uiBase);
    if (!panel) {
        Logger::LogError("当前UI 不是Panel 请检查 " + m_PkgName + " " + m_ResName);
        return;
    }
    // The panel closes and expires through the record that holds it, whose key may differ from its name.
    if (auto self = std::static_pointer_cast<PanelInfo>(weak_from_this().lock())) panel->SetHoldingRecord(self);
    m_UIBasePanel = std::move(panel);
}

void PanelInfo::SetNames(std::string name, std::string pkgName, std::string resName) {
    m_Name = std::move(name);
    m_PkgName = std::move(pkgName);
    m_ResName = std::move(resName);
}

KAVO_TYPE(PanelInfo);
KAVO_ENUM(EPanelLayer, Top, Tips, Popup, Panel, Scene, Bottom, Cache, Count, Any);
KAVO_FLAGS(EPanelOption, None, Container, ForeverCache, TimeCache, DisClose, IgnoreBack);
KAVO_ENUM(EPanelStackOption, None, Visible, VisibleTween, Omit);

}  // namespace kavo
