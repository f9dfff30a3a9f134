/*
 * Builds materials from effect keys and shares each one among users with equal keys, counting
 * references. Get searches `materials` by key and on a miss lets the key build the material; Free
 * receives the raw pointer, goes through `lookup` from address to key, and from there to the
 * counted entry. Both maps sit in one UIEffectMaterialsState and gain and lose their entries
 * together. Each Get that returned a material needs one matching Free.
 */
#include "features/ui_effect_materials.h"

#include <bit>
#include <cstring>

#include "platform/engine/log.h"
#include "platform/render/shader.h"
#include "platform/runtime/host.h"

namespace kavo {

using platform::Log;
using platform::render::Material;

namespace {

// Limit for a squared difference, so about 0.00001 in the value itself: 0.5 and 0.500001 are near
// (1e-12), 0.5 and 0.5001 are not (1e-8).
constexpr float kTolerance = 9.99999944e-11f;

bool Near(float a, float b) {
    const float d = a - b;
    return d * d < kTolerance;
}
bool Near(Color a, Color b) {
    return Near(a.r, b.r) && Near(a.g, b.g) && Near(a.b, b.b) && Near(a.a, b.a);
}
bool Near(Vector2 a, Vector2 b) {
    return Near(a.x, b.x) && Near(a.y, b.y);
}

// The bits of a float, with +0 and -0 alike.
uint32_t HashOf(float v) {
    // Exact comparison holds 0 and -0 equal although their bits differ, so without this case equal
    // keys could hash apart.
    return v == 0 ? 0u : std::bit_cast<uint32_t>(v);
}
uint32_t HashOf(Color c) {
    return HashOf(c.r) ^ (HashOf(c.g) << 2) ^ (HashOf(c.b) >> 2) ^ (HashOf(c.a) >> 1);
}
// The shift makes the position count: (1, 0) gives 0x3F800000 and (0, 1) gives 0xFE000000, where a
// plain XOR would give the same for both.
uint32_t HashOf(Vector2 v) {
    return HashOf(v.x) ^ (HashOf(v.y) << 2);
}
uint32_t HashOf(ColorModeEnum m) {
    return static_cast<uint32_t>(m);
}
// Multiplying before the XOR makes the order of the fields count: Combine(1, 2) is 397 ^ 2 = 399,
// Combine(2, 1) is 794 ^ 1 = 795.
uint32_t Combine(uint32_t hash, uint32_t field) {
    return hash * 397u ^ field;
}

}  // namespace

// Fields of switched-off effects count too: keys that differ only in HighlightColor get separate
// materials even with the bevel off. A field added to the key must be compared here, or different
// effects would share one material.
bool UIEffectMaterialKey::Equals(const UIEffectMaterialKey& o) const {
    return BlurDistance == o.BlurDistance && OverlayTexture == o.OverlayTexture &&
           OverlayColorMode == o.OverlayColorMode && OverlaySpeed == o.OverlaySpeed &&
           EnableInnerBevel == o.EnableInnerBevel && Near(HighlightColor, o.HighlightColor) &&
           HighlightColorMode == o.HighlightColorMode && Near(ShadowColor, o.ShadowColor) &&
           ShadowColorMode == o.ShadowColorMode && Near(HighlightOffset, o.HighlightOffset) &&
           GrayScale == o.GrayScale;
}

int32_t UIEffectMaterialKey::GetHashCode() const {
    uint32_t h = HashOf(BlurDistance);
    // A key without a texture skips this step rather than mixing in a zero; the cache's own hash
    // does the same.
    if (const auto* texture = OverlayTexture.GetEvenIfDestroyed())
        h = Combine(h, static_cast<uint32_t>(texture->InstanceId()));
    h = Combine(h, HashOf(OverlayColorMode));
    h = Combine(h, HashOf(OverlaySpeed));
    h = Combine(h, EnableInnerBevel ? 1u : 0u);
    h = Combine(h, HashOf(HighlightColor));
    h = Combine(h, HashOf(HighlightColorMode));
    h = Combine(h, HashOf(ShadowColor));
    h = Combine(h, HashOf(ShadowColorMode));
    h = Combine(h, HashOf(HighlightOffset));
    h = Combine(h, GrayScale);
    return std::bit_cast<int32_t>(h);
}

std::shared_ptr<Material> UIEffectMaterialKey::CreateMaterial() const {
    const bool overlay = static_cast<bool>(OverlayTexture.GetEvenIfDestroyed());
    // Tested before the shader is searched, so a key without effects gives null with no error
    // logged, even when the shader is missing.
    if (BlurDistance == 0 && !overlay && !EnableInnerBevel && GrayScale == 0) return nullptr;
    const platform::render::Shader* shader = platform::render::Shader::Find("KAVO/UIEffect");
    if (!shader) {
        Log::Error("Can not found shader: 'KAVO/UIEffect'");
        return nullptr;
    }
    auto m = std::make_shared<Material>(*shader);
    if (BlurDistance > 0) {
        m->EnableKeyword("UIEFFECT_BLUR");
        m->SetFloat("_BlurDistance", BlurDistance);
    }
    if (overlay) {
        // The speed picks one of two keywords: above 0 the animated overlay, otherwise the still
        // one, which is given no speed.
        if (OverlaySpeed > 0) {
            m->EnableKeyword("UIEFFECT_OVERLAY_ANIMATION");
            m->SetFloat("_OverlaySpeed", OverlaySpeed);
        } else {
            m->EnableKeyword("UIEFFECT_OVERLAY");
        }
        m->SetTexture("_OverlayTex", OverlayTexture);
        m->SetInt("_OverlayColorMode", static_cast<int>(OverlayColorMode));
    }
    if (EnableInnerBevel) {
        m->EnableKeyword("UIEFFECT_INNER_BEVEL");
        m->SetColor("_HighlightColor", HighlightColor);
        m->SetInt("_HighlightColorMode", static_cast<int>(HighlightColorMode));
        m->SetColor("_ShadowColor", ShadowColor);
        m->SetInt("_ShadowColorMode", static_cast<int>(ShadowColorMode));
        m->SetVector("_HighlightOffset", Vector4{HighlightOffset.x, HighlightOffset.y, 0, 0});
    }
    // 255 has its own keyword and 0 adds none; between them the factor falls as the amount rises:
    // 51 gives 1 - 0.2 = 0.8, 204 gives 0.2.
    if (GrayScale == 255) {
        m->EnableKeyword("UIEFFECT_GRAYSCALE");
    } else if (GrayScale != 0) {
        m->EnableKeyword("UIEFFECT_GRAYSCALE_LERP");
        m->SetFloat("_GrayLerp", 1 - GrayScale / 255.0f);
    }
    return m;
}

// An unordered_map finds equal keys only when their hashes match. Two keys whose highlight red
// differs by 0.000001 are equal but have different colour bits, so a tolerant field must stay out
// of here; a field compared exactly may join.
size_t UIEffectMaterials::MaterialKeyComparer::operator()(const UIEffectMaterialKey& k) const {
    uint32_t h = HashOf(k.BlurDistance);
    if (const auto* texture = k.OverlayTexture.GetEvenIfDestroyed())
        h = Combine(h, static_cast<uint32_t>(texture->InstanceId()));
    h = Combine(h, HashOf(k.OverlayColorMode));
    h = Combine(h, HashOf(k.OverlaySpeed));
    h = Combine(h, k.EnableInnerBevel ? 1u : 0u);
    h = Combine(h, HashOf(k.HighlightColorMode));
    h = Combine(h, HashOf(k.ShadowColorMode));
    h = Combine(h, k.GrayScale);
    return h;
}

// Two views of the same entries: `materials` leads from key to counted material, `lookup` from a
// material's address to its own copy of the key. A change to one map needs the same change to the
// other.
struct UIEffectMaterialsState {
    std::unordered_map<UIEffectMaterialKey, UIEffectMaterials::MaterialRef,
                       UIEffectMaterials::MaterialKeyComparer, UIEffectMaterials::MaterialKeyComparer>
        materials;
    std::unordered_map<const Material*, UIEffectMaterialKey> lookup;

    static UIEffectMaterialsState& Get() {
        static UIEffectMaterialsState state;
        return state;
    }
    // Ignores the reference counts, and destroys the materials while the map still owns them.
    void Reset() {
        for (auto& [key, ref] : materials)
            ref.m_material->Destroy();
        materials.clear();
        lookup.clear();
    }
};

namespace {
const platform::HostRegistration kEffectMaterials({"ui effect materials", {}, nullptr, [] {
                                                       UIEffectMaterialsState::Get().Reset();
                                                   }});
}  // namespace

platform::Handle<Material> UIEffectMaterials::Get(const UIEffectMaterialKey& key) {
    auto& s = UIEffectMaterialsState::Get();
    if (auto it = s.materials.find(key); it != s.materials.end()) {
        ++it->second.m_refcount;
        return platform::Handle<Material>(it->second.m_material);
    }
    std::shared_ptr<Material> made = key.CreateMaterial();
    // Nothing is stored for a failure, so the next Get of this key tries again.
    if (!made) return nullptr;
    s.lookup.emplace(made.get(), key);
    // A new MaterialRef starts with a count of 1, which is this caller's reference.
    s.materials.emplace(key, MaterialRef(made));
    return platform::Handle<Material>(made);
}

void UIEffectMaterials::Free(Material* material) {
    auto& s = UIEffectMaterialsState::Get();
    const auto keyIt = s.lookup.find(material);
    if (keyIt == s.lookup.end()) {
        Log::Error("Can not find the material key.");
        return;
    }
    const auto refIt = s.materials.find(keyIt->second);
    if (refIt == s.materials.end()) {
        Log::Error("Can not find the material reference.");
        return;
    }
    // After two Gets of equal keys the count is 2: the first Free leaves 1 and returns here, the
    // second reaches 0 and goes on.
    if (--refIt->second.m_refcount > 0) return;
    // Keeps the material alive past the erasures, so that both maps have forgotten its address
    // before it is destroyed.
    const std::shared_ptr<Material> gone = std::move(refIt->second.m_material);
    s.materials.erase(refIt);
    s.lookup.erase(keyIt);
    gone->Destroy();
}

int UIEffectMaterials::Count() {
    return static_cast<int>(UIEffectMaterialsState::Get().materials.size());
}

int UIEffectMaterials::RefCountOf(const Material* material) {
    auto& s = UIEffectMaterialsState::Get();
    const auto keyIt = s.lookup.find(material);
    if (keyIt == s.lookup.end()) return 0;
    const auto refIt = s.materials.find(keyIt->second);
    return refIt == s.materials.end() ? 0 : refIt->second.RefCount();
}

}  // namespace kavo
