// The panel manager's vocabulary: the layers, the panel and stack options, the record kept per panel key,
// and the two interfaces a panel of the downloaded module may implement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "panels/base_panel.h"
#include "platform/core/ref_object.h"
#include "platform/core/type_registry.h"

namespace kavo {

// Index 0 is front-most; the layers are drawn Cache first, Top last. Count and Any have no rectangle.
enum class EPanelLayer : int32_t {
    Top = 0,
    Tips = 1,
    Popup = 2,
    Panel = 3,  // the only layer with back-stack behaviour; BasePanel's default
    Scene = 4,
    Bottom = 5,  // back-most visible layer; the fallback for a layer without a rectangle
    Cache = 6,   // the hidden cached panels
    Count = 7,   // number of real layers
    Any = 8,     // wildcard of the top-panel search
};

enum class EPanelOption : int32_t {
    None = 0,
    Container = 1,     // passed over by the top-panel search while its ignore mask has this bit
    ForeverCache = 2,  // closed: hidden under Cache for good (wins over TimeCache)
    TimeCache = 4,     // closed: hidden under Cache, destroyed after the panel's cache time
    DisClose = 8,      // a close is refused unless IKAVOBanClose::DoBanClose() agrees
    IgnoreBack = 16,   // its open and close leave the other panels of the Panel layer alone
};
KAVO_FLAG_OPERATORS(EPanelOption)

// What a panel of the Panel layer does when another panel covers it / uncovers it.
enum class EPanelStackOption : int32_t {
    None = 0,          // unchanged / unchanged, the restore stops here
    Visible = 1,       // hidden / shown, the restore stops here
    VisibleTween = 2,  // close tween then hidden / shown then open tween, the restore stops here
    Omit = 3,          // closed / passed over, the restore goes on below
};

struct PanelOptionExt {
    static void Set(EPanelOption& owner, EPanelOption option) { owner = owner | option; }
    static void Unset(EPanelOption& owner, EPanelOption option) { owner = owner & ~option; }
};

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
