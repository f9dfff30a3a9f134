// Raises its bound event with (its own scene object, true) each time it is enabled, the first time after
// creation included, and with (its own scene object, false) each time it is disabled.
#pragma once

#include <vector>

#include "binding/ui_event_bind.h"

namespace kavo {

class UIEventBindActive final : public UIEventBind {
  public:
    std::vector<EUIEventParamType> m_FilterParamType{EUIEventParamType::EngineSceneObject,
                                                     EUIEventParamType::Bool};

    std::vector<EUIEventParamType> GetFilterParamType() const override { return m_FilterParamType; }

    void OnEnable() override;
    void OnDisable() override;

  private:
    void RaiseActive(bool active);
};

}  // namespace kavo
