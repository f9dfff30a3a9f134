// The panel manager's vocabulary: the layers a panel is placed on, its panel options and its stack option.
// Apart from the records (panel_info.h) so that the panel base can answer them.
#pragma once

#include <cstdint>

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

}  // namespace kavo
