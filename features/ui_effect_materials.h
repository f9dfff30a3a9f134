// Effect materials for interface graphics: a value key describes an effect of the "KAVO/UIEffect" shader
// (blur, overlay texture, inner bevel, grayscale, switched by keywords), and the shared cache gives every
// user of an equal key the same material, made on the first Get and destroyed by the Free that drops its
// last reference.
//
// Key equality: floats, enums, the bool and the byte exactly; the overlay texture by identity; the two
// colours and the offset within a squared difference of 9.99999944e-11 per component. GetHashCode combines
// every field (hash × 397 XOR field hash, wrapping as unsigned); the cache's own hash leaves out the colours
// and the offset, so that keys equal within the tolerance always meet in the cache.
//
// The cache's state belongs to the running host: shutting the host down destroys what is left in it.
// Errors go to the engine's log.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/assets/texture.h"
#include "platform/core/engine_object.h"
#include "platform/engine/color.h"
#include "platform/engine/vector.h"
#include "platform/render/material.h"

namespace kavo {

struct UIEffectMaterialsState;

enum class ColorModeEnum : int32_t { Blend = 0, Additive = 1, Screen = 2 };

struct UIEffectMaterialKey {
    float BlurDistance = 0;
    platform::Handle<platform::assets::Texture2D> OverlayTexture;
    ColorModeEnum OverlayColorMode = ColorModeEnum::Blend;
    float OverlaySpeed = 0;
    bool EnableInnerBevel = false;
    Color HighlightColor;
    ColorModeEnum HighlightColorMode = ColorModeEnum::Blend;
    Color ShadowColor;
    ColorModeEnum ShadowColorMode = ColorModeEnum::Blend;
    Vector2 HighlightOffset;
    uint8_t GrayScale = 0;

    bool Equals(const UIEffectMaterialKey& other) const;
    bool operator==(const UIEffectMaterialKey& other) const { return Equals(other); }
    int32_t GetHashCode() const;
    // A new material for the key; null when the key asks for no effect, or (logged) when the shader is
    // missing. The caller owns it.
    std::shared_ptr<platform::render::Material> CreateMaterial() const;
};

class UIEffectMaterials {
  public:
    class MaterialRef {
      public:
        explicit MaterialRef(std::shared_ptr<platform::render::Material> material)
            : m_material(std::move(material)) {}
        platform::render::Material* Material() const { return m_material.get(); }
        int RefCount() const { return m_refcount; }
        void SetRefCount(int count) { m_refcount = count; }

      private:
        friend class UIEffectMaterials;
        friend struct UIEffectMaterialsState;
        std::shared_ptr<platform::render::Material> m_material;
        int m_refcount = 1;
    };

    // Equal keys by the key's own equality; the hash leaves out the fields compared with a tolerance.
    struct MaterialKeyComparer {
        bool operator()(const UIEffectMaterialKey& a, const UIEffectMaterialKey& b) const {
            return a.Equals(b);
        }
        size_t operator()(const UIEffectMaterialKey& key) const;
    };

    // The shared material of `key` with one more reference, or a new one; null (and no entry) when the key
    // makes none.
    static platform::Handle<platform::render::Material> Get(const UIEffectMaterialKey& key);
    // Drops one reference; the last one destroys the material. A material the cache did not make is
    // refused with "Can not find the material key.".
    static void Free(platform::render::Material* material);

    // For inspection: the entries alive, and a material's references (0 when it is not in the cache).
    static int Count();
    static int RefCountOf(const platform::render::Material* material);

  private:
    friend struct UIEffectMaterialsState;
};

}  // namespace kavo
