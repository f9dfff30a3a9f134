/*
 * Writes one number into the key of the object's UIMaterialEffect and marks its graphic dirty, so
 * that the next rebuild picks the matching material.
 */
#include "features/ui_grayscale.h"

#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"

namespace kavo {

void UIGrayscale::SetGrayScale(int value) {
    if (value == grayscale) return;
    grayscale = value;
    Refresh();
}

void UIGrayscale::Refresh() {
    materialEffect = GetSceneObject()->GetOrAddComponent<UIMaterialEffect>();
    Apply(static_cast<uint8_t>(static_cast<uint32_t>(grayscale) & 0xFFu));
}

void UIGrayscale::OnDestroy() {
    // The effect component may already be gone, or never have been taken.
    if (materialEffect) Apply(0);
}

void UIGrayscale::Apply(uint8_t amount) {
    UIMaterialEffect& effect = *materialEffect;
    // Works on a copy of the whole key, so the other effects keep their settings.
    UIEffectMaterialKey key = effect.MaterialKey();
    key.GrayScale = amount;
    effect.SetMaterialKey(key);
    effect.MarkDirty();
}

void UIGrayscale::DescribeFields(platform::FieldList<UIGrayscale>& f) {
    f.Field("grayscale", &UIGrayscale::grayscale);
}

KAVO_COMPONENT(UIGrayscale, platform::Behaviour);

}  // namespace kavo
