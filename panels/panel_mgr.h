// The panel manager: the interface root, its layers and the panel flows. This header is a placeholder
// that declares what the interface objects and the factory reach of it; the manager itself replaces it.
#pragma once

#include "foundation/mgr_singleton.h"
#include "platform/core/engine_object.h"
#include "platform/scene/transform.h"

namespace kavo {

class PanelMgr : public MgrSingleton<PanelMgr> {
  public:
    // The cache layer's rectangle; absent until the root is built.
    platform::Handle<platform::RectTransform> UICache() { return nullptr; }
};

}  // namespace kavo
