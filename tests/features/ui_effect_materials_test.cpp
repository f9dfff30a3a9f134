// Effect materials: the key → material table, sharing by reference count, the effect and grayscale
// components on a graphic, and the gray bind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/ui_bind_data_table.h"
#include "binding/ui_data_helper.h"
#include "features/ui_data_bind_gray.h"
#include "features/ui_effect_materials.h"
#include "features/ui_grayscale.h"
#include "features/ui_material_effect.h"
#include "platform/engine/log.h"
#include "platform/render/shader.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::LogLevel;
using platform::SceneObject;
using platform::render::Material;

// Copies the keywords in the order the material lists them, so the comparisons below check order
// as well as content. Keywords() is called twice, so both calls have to refer to the same
// underlying range.
std::vector<std::string> KeywordsOf(const Material& m) {
    return {m.Keywords().begin(), m.Keywords().end()};
}

// Each case sets one effect on an otherwise default key and expects exactly one keyword, so a
// keyword leaking in from another effect fails the comparison. The checks after the loop then read
// the properties behind those keywords.
TEST_F(KavoTest, EffectKeysMakeTheirKeywordsAndProperties) {
    auto overlay = std::make_shared<platform::assets::Texture2D>("stripes", 4, 4);
    struct Case {
        const char* what;
        UIEffectMaterialKey key;
        std::vector<std::string> keywords;
    };
    UIEffectMaterialKey gray255, gray128, blur, still, moving, bevel;
    gray255.GrayScale = 255;
    gray128.GrayScale = 128;
    blur.BlurDistance = 2;
    still.OverlayTexture = overlay;
    still.OverlayColorMode = ColorModeEnum::Screen;
    // Copied before the speed is set, so the two overlay keys differ only in OverlaySpeed. That
    // alone moves the result from UIEFFECT_OVERLAY to UIEFFECT_OVERLAY_ANIMATION, and only the
    // moving one carries _OverlaySpeed.
    moving = still;
    moving.OverlaySpeed = 1;
    bevel.EnableInnerBevel = true;
    bevel.HighlightColor = Color(1, 0.5f, 0, 1);
    bevel.HighlightColorMode = ColorModeEnum::Additive;
    bevel.ShadowColor = Color(0, 0, 0, 0.5f);
    bevel.HighlightOffset = {2, -3};
    for (const Case& c :
         {Case{"gray 255", gray255, {"UIEFFECT_GRAYSCALE"}},
          Case{"gray 128", gray128, {"UIEFFECT_GRAYSCALE_LERP"}}, Case{"blur", blur, {"UIEFFECT_BLUR"}},
          Case{"still overlay", still, {"UIEFFECT_OVERLAY"}},
          Case{"moving overlay", moving, {"UIEFFECT_OVERLAY_ANIMATION"}},
          Case{"bevel", bevel, {"UIEFFECT_INNER_BEVEL"}}}) {
        auto m = c.key.CreateMaterial();
        ASSERT_TRUE(m) << c.what;
        EXPECT_EQ(m->ShaderName(), "KAVO/UIEffect") << c.what;
        EXPECT_EQ(KeywordsOf(*m), c.keywords) << c.what;
    }
    EXPECT_FALSE(gray255.CreateMaterial()->HasProperty("_GrayLerp"));
    // The byte is inverted on its way to the shader: 128 gives 1 - 128/255, about 0.498. Full gray
    // has its own keyword and leaves the property unset.
    EXPECT_FLOAT_EQ(gray128.CreateMaterial()->GetFloat("_GrayLerp"), 1 - 128 / 255.0f);
    EXPECT_FLOAT_EQ(blur.CreateMaterial()->GetFloat("_BlurDistance"), 2);
    auto s = still.CreateMaterial();
    EXPECT_FALSE(s->HasProperty("_OverlaySpeed"));
    EXPECT_TRUE(s->GetTexture("_OverlayTex") == overlay);
    EXPECT_EQ(s->GetInt("_OverlayColorMode"), 2);
    EXPECT_FLOAT_EQ(moving.CreateMaterial()->GetFloat("_OverlaySpeed"), 1);
    auto b = bevel.CreateMaterial();
    EXPECT_EQ(b->GetColor("_HighlightColor"), bevel.HighlightColor);
    EXPECT_EQ(b->GetInt("_HighlightColorMode"), 1);
    EXPECT_EQ(b->GetColor("_ShadowColor"), bevel.ShadowColor);
    // The bevel key never sets a shadow mode, so this 0 is the default, next to 1 for Additive and
    // 2 for Screen above.
    EXPECT_EQ(b->GetInt("_ShadowColorMode"), 0);
    // The two-component offset is widened to a Vector4 with zeros in z and w.
    EXPECT_EQ(b->GetVector("_HighlightOffset"), Vector4(2, -3, 0, 0));

    // A default key yields null silently: the single error expected below belongs to the missing
    // shader. The shader is removed last because every earlier check needs it to make a material.
    EXPECT_FALSE(UIEffectMaterialKey{}.CreateMaterial());
    platform::render::ShaderRegistry::Current().Remove("KAVO/UIEffect");
    EXPECT_FALSE(gray255.CreateMaterial());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"Can not found shader: 'KAVO/UIEffect'"});
}

TEST_F(KavoTest, EffectKeysCompareColoursWithinATolerance) {
    UIEffectMaterialKey a, b;
    a.HighlightColor = b.HighlightColor = Color(0.5f, 0.5f, 0.5f, 1);
    b.HighlightColor.r += 5e-6f;  // squared difference 2.5e-11: equal
    EXPECT_TRUE(a.Equals(b));
    // The difference is now about 1.5e-5, squared 2.25e-10, which is too far. The limit on the
    // squared difference therefore lies between 2.5e-11 and 2.25e-10.
    b.HighlightColor.r += 1e-5f;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.BlurDistance = 1e-7f;  // floats outside the colours compare exactly
    EXPECT_FALSE(a.Equals(b));
    // Equal keys within the tolerance meet in the cache: one material.
    a.GrayScale = b.GrayScale = 255;
    // Drops the 1e-7 blur left in b, which would keep the keys unequal however close the rest is.
    b = a;
    // Offsets get a tolerance as well: 3e-6 squared is 9e-12. Any hash used in the lookup must
    // give both keys the same value, or they would end up with two materials.
    b.HighlightOffset.x = 3e-6f;
    auto first = UIEffectMaterials::Get(a);
    auto second = UIEffectMaterials::Get(b);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(UIEffectMaterials::RefCountOf(first.Get()), 2);
}

TEST_F(KavoTest, EffectKeyHashesWrapAsUnsigned) {
    // The float bits 0x7f61b1e6, then nine times "× 397 XOR field" (1 for the bevel, 255 for the gray),
    // modulo 2^32 and read as a signed int.
    UIEffectMaterialKey key;
    // A float this large has bits of about 2.1e9, so the first multiplication by 397 already
    // passes 2^32. Signed arithmetic would overflow there, which is undefined in C++.
    key.BlurDistance = 3.0e38f;
    key.EnableInnerBevel = true;
    key.GrayScale = 255;
    EXPECT_EQ(key.GetHashCode(), -876844072);
    // The two zeros compare equal but have different bits, 0x80000000 and 0, so hashing the raw
    // bits would break the rule that equal keys hash alike.
    key.BlurDistance = -0.0f;  // equal keys: +0 and -0 hash alike
    const int32_t negativeZero = key.GetHashCode();
    key.BlurDistance = 0.0f;
    EXPECT_EQ(key.GetHashCode(), negativeZero);
}

TEST_F(KavoTest, SharedEffectMaterialsLiveUntilTheirLastFree) {
    UIEffectMaterialKey key;
    key.BlurDistance = 1;
    // The handles do not keep the material alive; the count does. Each Get adds one and needs its
    // own Free, and it does not matter that both Frees go through the same handle.
    Handle<Material> m = UIEffectMaterials::Get(key);
    Handle<Material> again = UIEffectMaterials::Get(key);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m == again);
    EXPECT_EQ(UIEffectMaterials::RefCountOf(m.Get()), 2);
    UIEffectMaterials::Free(m.Get());
    EXPECT_TRUE(m);
    UIEffectMaterials::Free(m.Get());
    EXPECT_FALSE(m);  // destroyed
    EXPECT_EQ(UIEffectMaterials::Count(), 0);

    // Has the right shader name but did not come from Get. Free must recognise materials by its
    // own table and leave this one alone, since it lives on the stack.
    Material foreign("KAVO/UIEffect");
    UIEffectMaterials::Free(&foreign);
    EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"Can not find the material key."});
    EXPECT_FALSE(UIEffectMaterials::Get(UIEffectMaterialKey{}));
    EXPECT_EQ(UIEffectMaterials::Count(), 0);

    // What is left when the host stops is destroyed with it.
    Handle<Material> left = UIEffectMaterials::Get(key);
    RestartHost();
    EXPECT_FALSE(left);
    EXPECT_EQ(UIEffectMaterials::Count(), 0);
}

class EffectTest : public KavoTest {
  protected:
    Handle<platform::ui::Image> Icon(const std::string& name) {
        auto o = SceneObject::Create(name, platform::TransformKind::RectTransform);
        return o->AddComponent<platform::ui::Image>();
    }
    // Forces a rebuild at once, so a test can read the resulting material without running a frame.
    static Material* Rendered(platform::ui::Graphic& g) {
        g.SetMaterialDirty();
        g.Rebuild();
        return g.RenderedMaterial();
    }
};

TEST_F(EffectTest, GraphicsWithEqualEffectsShareOneMaterial) {
    auto a = Icon("A");
    auto b = Icon("B");
    // Taken before any effect is added, as the reference for the disabled state further down.
    Material* base = Rendered(*a);
    UIEffectMaterialKey key;
    key.BlurDistance = 3;
    for (auto* g : {a.Get(), b.Get()})
        g->GetSceneObject()->AddComponent<UIMaterialEffect>()->SetMaterialKey(key);
    Material* shared = Rendered(*a);
    EXPECT_NE(shared, base);
    EXPECT_EQ(Rendered(*b), shared);
    EXPECT_TRUE(shared->IsKeywordEnabled("UIEFFECT_BLUR"));
    EXPECT_EQ(UIEffectMaterials::RefCountOf(shared), 2);

    // Disabled: the base material, the reference still held.
    auto effectA = a->GetSceneObject()->GetComponent<UIMaterialEffect>();
    effectA->SetEnabled(false);
    // Rendered has already marked this graphic dirty twice, so a count of 1 runs from the last
    // rebuild and comes from the disabling.
    EXPECT_EQ(a->MaterialDirtyCount(), 1);
    EXPECT_EQ(Rendered(*a), base);
    EXPECT_EQ(UIEffectMaterials::RefCountOf(shared), 2);
    effectA->SetEnabled(true);

    // A new key hands the old material back; destroying the effect hands its material back too.
    UIEffectMaterialKey other = key;
    other.BlurDistance = 4;
    effectA->SetMaterialKey(other);
    // Falls from 2 to 1 inside SetMaterialKey, before anything is rendered again. The remaining
    // reference is B's.
    EXPECT_EQ(UIEffectMaterials::RefCountOf(shared), 1);
    EXPECT_NE(Rendered(*a), shared);
    // Counts distinct materials, not references: blur 3 for B and blur 4 for A.
    EXPECT_EQ(UIEffectMaterials::Count(), 2);
    platform::DestroyImmediate(effectA.Get());
    platform::DestroyImmediate(b->GetSceneObject());
    EXPECT_EQ(UIEffectMaterials::Count(), 0);

    // An all-default key leaves the graphic on its base material.
    auto c = Icon("C");
    c->GetSceneObject()->AddComponent<UIMaterialEffect>();
    EXPECT_EQ(Rendered(*c), Rendered(*a));
}

TEST_F(EffectTest, GrayscaleSetsOnlyItsByteAndReleasesOnDestroy) {
    auto icon = Icon("Icon");
    UIEffectMaterialKey blurred;
    blurred.BlurDistance = 2;
    auto effect = icon->GetSceneObject()->AddComponent<UIMaterialEffect>();
    effect->SetMaterialKey(blurred);
    auto gray = icon->GetSceneObject()->AddComponent<UIGrayscale>();
    // The grayscale component picks up the effect already on its object, so both write to one key
    // and the blur survives.
    EXPECT_TRUE(gray->MaterialEffect() == effect);
    const int dirty = icon->MaterialDirtyCount();
    gray->SetGrayScale(0);  // the same value: nothing
    EXPECT_EQ(icon->MaterialDirtyCount(), dirty);

    gray->SetGrayScale(255);
    Material* m = Rendered(*icon);
    EXPECT_EQ(KeywordsOf(*m), (std::vector<std::string>{"UIEFFECT_BLUR", "UIEFFECT_GRAYSCALE"}));
    // The low 8 bits: 256 is none, -1 is full.
    for (auto [value, expected] : {std::pair{256, 0}, {-1, 255}, {300, 44}}) {
        gray->SetGrayScale(value);
        EXPECT_EQ(effect->MaterialKey().GrayScale, expected) << value;
    }
    EXPECT_FLOAT_EQ(effect->MaterialKey().BlurDistance, 2);

    // Grayscale only: made by 255, released by 0 and by destroying the component.
    auto plain = Icon("Plain");
    // No effect is added by hand here; the grayscale component has to work without one being there
    // first.
    auto g2 = plain->GetSceneObject()->AddComponent<UIGrayscale>();
    g2->SetGrayScale(255);
    Handle<Material> grey(Rendered(*plain));
    ASSERT_TRUE(grey);
    g2->SetGrayScale(0);
    // With gray back at 0 the key is all default again, so the only reference is given up right
    // away, without a render.
    EXPECT_FALSE(grey);
    g2->SetGrayScale(255);
    // The handle has to be pointed at the newly made material, as the earlier one is gone.
    grey = Rendered(*plain);
    platform::DestroyImmediate(g2.Get());
    EXPECT_FALSE(grey);
    EXPECT_EQ(Rendered(*plain), Rendered(*Icon("Other")));
}

TEST_F(EffectTest, AGrayBindGreysWhileItsConditionIsFalseFromTheFirstBind) {
    auto root = SceneObject::Create("tpl");
    // The tree is built inactive so that the bind has its data and condition in place before it is
    // activated and initialized.
    root->SetActive(false);
    auto table = root->AddComponent<UIBindDataTable>();
    auto flag = std::make_shared<UIData>("unlocked", std::make_shared<UIDataValueBool>());
    table->AddData(flag);
    auto icon = SceneObject::Create("Icon", root.Get(), platform::TransformKind::RectTransform);
    icon->AddComponent<platform::ui::Image>();
    auto gray = icon->AddComponent<UIGrayscale>();
    auto bind = icon->AddComponent<UIDataBindGray>();
    bind->SelectData("unlocked");
    auto holds = std::make_shared<UIDataValueBool>();
    UIDataHelper::Set<bool>(*holds, true, false);
    // The condition reads "unlocked equals true". The flag still has its initial false, so the
    // condition fails at the first bind.
    bind->EditDatas().push_back(UIDataBoolRef(flag, UICompareModeEnum::Equal, holds, false));
    root->SetActive(true);
    bind->Initialize(true);

    // False at the first bind: grey at once, without waiting for a change, and drawn grey from the next
    // canvas update on.
    EXPECT_EQ(gray->GrayScale(), 255);
    // The gray value changes at once, but the drawn material follows only when the graphic is
    // rebuilt during a frame.
    Frames(1);
    const Material* drawn = icon->GetComponent<platform::ui::Image>()->RenderedMaterial();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(KeywordsOf(*drawn), std::vector<std::string>{"UIEFFECT_GRAYSCALE"});
    UIDataHelper::Set<bool>(*flag, true, false);
    EXPECT_EQ(gray->GrayScale(), 0);
    UIDataHelper::Set<bool>(*flag, false, false);
    EXPECT_EQ(gray->GrayScale(), 255);

    // Replaces the gray used while the condition holds, which was 0 until now. The flag is then
    // set to true so that the bind evaluates again and applies 10.
    bind->SetEnabledGray(10);
    UIDataHelper::Set<bool>(*flag, true, false);
    EXPECT_EQ(gray->GrayScale(), 10);
}

}  // namespace
}  // namespace kavo::test
