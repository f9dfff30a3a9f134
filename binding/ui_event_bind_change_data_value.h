// Raises its bound parameterless event each time the change bind on its node has written its data.
#pragma once

#include <vector>

#include "binding/ui_data_bind_change.h"
#include "binding/ui_event_bind.h"

namespace kavo {

class UIEventBindChangeDataValue final : public UIEventBind {
  public:
    // Filled from the node when empty before the first frame.
    platform::Handle<UIDataBindChange> m_UIDataBindChange;
    std::vector<EUIEventParamType> m_FilterParamType;

    std::vector<EUIEventParamType> GetFilterParamType() const override { return m_FilterParamType; }

    void Start() override;
    void OnDestroy() override;

    static void DescribeFields(platform::FieldList<UIEventBindChangeDataValue>& f);

  private:
    UIDataBindChange::Action Listener() { return {this, &UIEventBindChangeDataValue::OnChangeDataValue}; }
    void OnChangeDataValue();
};

}  // namespace kavo
