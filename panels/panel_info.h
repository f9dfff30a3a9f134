// The record the panel manager keeps per panel key, and the two interfaces a panel of the downloaded module
// may implement. The layers and options are in panel_options.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "panels/base_panel.h"
#include "panels/panel_options.h"
#include "platform/core/ref_object.h"
#include "platform/core/type_registry.h"

namespace kavo {

// One per panel key, made by the panel manager only; it outlives its panel (a close that does not cache,
// or a timed cache's expiry, empties it, and the next open fills it again).
class PanelInfo : public RefObject {
  public:
    PanelInfo() = default;

    // The live panel; null until the panel exists.
    const std::shared_ptr<BasePanel>& UIBasePanel() const { return m_UIBasePanel; }
    const std::string& PkgName() const { return m_PkgName; }
    const std::string& ResName() const { return m_ResName; }
    // The key: the panel name for operations by name, the class's simple name for operations by class.
    const std::string& Name() const { return m_Name; }
    // False without a panel, else the panel's own ActiveSelf.
    bool ActiveSelf() const { return m_UIBasePanel && m_UIBasePanel->ActiveSelf(); }

    // Framework-internal. Null empties the record; a BasePanel fills it; anything else is refused with an
    // error log and the previous panel stays.
    void Reset(const std::shared_ptr<UIBase>& uiBase);
    // Framework-internal: the manager names the record right after making it.
    void SetNames(std::string name, std::string pkgName, std::string resName);

  private:
    std::shared_ptr<BasePanel> m_UIBasePanel;
    std::string m_PkgName;
    std::string m_ResName;
    std::string m_Name;
};

// Implemented by panels of the downloaded module; called on a panel of the Panel layer before its stack
// option is applied, with the record of the other panel involved.
class IKAVOBack {
  public:
    virtual ~IKAVOBack() = default;
    // `info` is being opened over this panel.
    virtual void DoBackClose(PanelInfo& info) = 0;
    // `info`'s close uncovers this panel.
    virtual void DoBackAdd(PanelInfo& info) = 0;
    // `info` is the home panel; this panel is about to be closed by the home operation.
    virtual void DoBackHome(PanelInfo& info) = 0;
};

// Implemented by panels of the downloaded module: asked only when a DisClose panel is to be closed.
class IKAVOBanClose {
  public:
    virtual ~IKAVOBanClose() = default;
    // True lets the close go ahead.
    virtual bool DoBanClose() = 0;
};

}  // namespace kavo
