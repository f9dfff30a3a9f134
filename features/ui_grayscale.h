// Sets only the grayscale amount of its object's UIMaterialEffect (added when missing): the low 8 bits of
// `grayscale` (256 reads as 0, -1 as 255) become the key's GrayScale, on creation and on every change.
// Destroying it sets the amount back to 0, which hands a grayscale-only material back.
#pragma once

#include "features/ui_material_effect.h"
#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo {

class UIGrayscale : public platform::Behaviour {
  public:
    int GrayScale() const { return grayscale; }
    // A different value is kept and applied.
    void SetGrayScale(int value);
    void Refresh();
    UIMaterialEffect* MaterialEffect() const { return materialEffect.Get(); }

    void Awake() override { Refresh(); }
    void OnDestroy() override;

    static void DescribeFields(platform::FieldList<UIGrayscale>& f);

  private:
    void Apply(uint8_t amount);

    int grayscale = 0;
    platform::Handle<UIMaterialEffect> materialEffect;
};

}  // namespace kavo
