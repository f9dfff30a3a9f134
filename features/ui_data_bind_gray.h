// Greys a graphic while a data condition is false: drives the UIGrayscale of its object (taken at the
// refresh when none is set) with m_EnabledGray when the condition holds and m_DisabledGray when not.
//
// The first change runs before the first refresh (the bind base's order), when the target may not be
// known yet, so the refresh that takes the target applies the current result once.
#pragma once

#include "binding/ui_data_bind_bool.h"
#include "features/ui_grayscale.h"
#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"

namespace kavo {

class UIDataBindGray : public UIDataBindBool {
  public:
    int EnabledGray() const { return m_EnabledGray; }
    void SetEnabledGray(int value) { m_EnabledGray = value; }
    int DisabledGray() const { return m_DisabledGray; }
    void SetDisabledGray(int value) { m_DisabledGray = value; }
    UIGrayscale* Grayscale() const { return m_Grayscale.Get(); }
    void SetGrayscale(platform::Handle<UIGrayscale> target) { m_Grayscale = std::move(target); }

    void OnValueChanged() override;

    static void DescribeFields(platform::FieldList<UIDataBindGray>& f);

  protected:
    void OnRefreshData() override;

  private:
    int m_EnabledGray = 0;
    int m_DisabledGray = 255;
    platform::Handle<UIGrayscale> m_Grayscale;
};

}  // namespace kavo
