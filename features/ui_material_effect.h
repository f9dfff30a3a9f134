// The component that puts a shared effect material on its graphic: when the graphic rebuilds its material
// and this component is enabled, it takes the material of its key from UIEffectMaterials (once; it keeps
// it) and hands that on instead of the graphic's base material, through the graphic's own masking step.
// A key change hands the held material back. Destroying the component hands it back too, so a shared
// material never outlives its last user. Enabling and disabling only mark the graphic's material dirty.
#pragma once

#include "features/ui_effect_materials.h"
#include "platform/core/engine_object.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"
#include "platform/ui/graphic.h"

namespace kavo {

class UIMaterialEffect : public platform::Behaviour, public platform::ui::IMaterialModifier {
  public:
    const UIEffectMaterialKey& MaterialKey() const { return materialKey; }
    // An equal key does nothing; another one is kept and the held material handed back.
    void SetMaterialKey(const UIEffectMaterialKey& key);
    // Asks the graphic (if any) to rebuild its material.
    void MarkDirty();
    platform::render::Material* GetModifiedMaterial(platform::render::Material* baseMaterial) override;

    platform::ui::Graphic* GetGraphic() const { return graphic.Get(); }
    // The shared material held, or null.
    platform::render::Material* HeldMaterial() const { return material.Get(); }

    void Awake() override;
    void OnEnable() override { MarkDirty(); }
    void OnDisable() override { MarkDirty(); }
    void OnDestroy() override;

  private:
    void ReleaseMaterial();

    platform::Handle<platform::ui::Graphic> graphic;
    UIEffectMaterialKey materialKey;
    platform::Handle<platform::render::Material> material;
};

}  // namespace kavo
