/*
 * Swaps a graphic's material for the shared one of its key. The material is taken at the first
 * rebuild while enabled, not when the key is set, and held until the key changes or the component
 * is destroyed.
 */
#include "features/ui_material_effect.h"

#include "platform/document/serialized_fields.h"
#include "platform/scene/scene_object.h"

namespace kavo {

void UIMaterialEffect::Awake() {
    graphic = GetComponent<platform::ui::Graphic>();
}

// Does not mark the graphic dirty; callers follow with MarkDirty.
void UIMaterialEffect::SetMaterialKey(const UIEffectMaterialKey& key) {
    if (key.Equals(materialKey)) return;
    materialKey = key;
    ReleaseMaterial();
}

void UIMaterialEffect::MarkDirty() {
    if (auto* g = graphic.Get()) g->SetMaterialDirty();
}

platform::render::Material* UIMaterialEffect::GetModifiedMaterial(platform::render::Material* baseMaterial) {
    platform::render::Material* result = baseMaterial;
    if (IsActiveAndEnabled()) {
        if (!material) material = UIEffectMaterials::Get(materialKey);
        if (auto* held = material.Get()) result = held;
    }
    // Masking applies even while this component is disabled.
    if (auto* maskable = dynamic_cast<platform::ui::MaskableGraphic*>(graphic.Get()))
        result = maskable->GetModifiedMaterial(result);
    return result;
}

void UIMaterialEffect::OnDestroy() {
    ReleaseMaterial();
}

void UIMaterialEffect::ReleaseMaterial() {
    platform::render::Material* held = material.Get();
    // Cleared before Free, so no handle to a destroyed material stays here.
    material = nullptr;
    if (held) UIEffectMaterials::Free(held);
}

KAVO_COMPONENT(UIMaterialEffect, platform::Behaviour, platform::ui::IMaterialModifier);

}  // namespace kavo
