// The interface object base: the plain object paired with one template instance (panels, views and reusable
// components derive from it). This is its first slice: the owner object and the binding record, and what
// the panel records read of them. The binding component, the initialisation and the lifecycle hooks follow
// with UIBindCDETable.
#pragma once

#include <string>

#include "panels/ui_bind_vo.h"
#include "platform/core/engine_object.h"
#include "platform/core/ref_object.h"
#include "platform/scene/scene_object.h"

namespace kavo {

class UIBase : public RefObject {
  public:
    ~UIBase() override = default;

    // The owner exists and its own active flag is set (activeSelf, not active in the hierarchy).
    bool ActiveSelf() const;
    const std::string& UIPkgName() const { return m_UIBindVo.PkgName; }
    const std::string& UIResName() const { return m_UIBindVo.ResName; }

    platform::Handle<platform::SceneObject> OwnerSceneObject;
    platform::Handle<platform::RectTransform> OwnerRectTransform;

  protected:
    UIBase() = default;

    UIBindVo m_UIBindVo;
};

}  // namespace kavo
