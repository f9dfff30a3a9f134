// The camera blurs (the blit chain, sizes, parameters, temporaries and the history image) and the click
// effect's press and release tweens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/effect_control.h"
#include "features/kavo_camera_blur.h"
#include "features/kavo_click_effect.h"
#include "features/ui_3d_display.h"
#include "features/ui_data_bind_gray.h"
#include "features/ui_grayscale.h"
#include "platform/document/instantiate.h"
#include "platform/input/input.h"
#include "platform/render/graphics.h"
#include "platform/render/render_texture.h"
#include "platform/render/shader.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::SceneObject;
using platform::render::BlitRecord;
using platform::render::BlitTrace;
using platform::render::RenderTexture;
using platform::render::RenderTexturePool;

// One blit as (source size, destination size or "screen", pass, _BlurSize at that moment).
struct Step {
    std::string from, to;
    int pass;
    float blurSize;
    // The comparison is memberwise and exact, floats included, so an expected blur size must be
    // the very value the component computes.
    bool operator==(const Step&) const = default;
};
// A null texture stands for the camera's final output, which is how a null destination reads in
// the recorded steps.
std::string SizeOf(const platform::assets::Texture* t) {
    return t ? std::to_string(t->Width()) + "x" + std::to_string(t->Height()) : "screen";
}

class CameraBlurTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // The blur size is read while the blit happens, because the effect changes the same
        // material between passes; read afterwards, every step would show the last value. A blit
        // without a material records 0.
        BlitTrace::Current().SetObserver([this](const BlitRecord& r) {
            steps.push_back({SizeOf(r.source.Get()), SizeOf(r.destination.Get()), r.pass,
                             r.material ? r.material->GetFloat("_BlurSize") : 0});
        });
        camera = SceneObject::Create("Cam")->AddComponent<platform::render::Camera>();
    }
    std::vector<Step> steps;
    Handle<platform::render::Camera> camera;
};

TEST_F(CameraBlurTest, GaussianBlurRunsItsPassesAtTheReducedSizeAndGivesEveryTemporaryBack) {
    auto blur = camera->GetSceneObject()->AddComponent<KAVOCameraGaussianBlur>();
    Frames(1);  // starts: the material
    ASSERT_NE(blur->GetMaterial(), nullptr);
    EXPECT_EQ(blur->GetMaterial()->GetHideFlags(), platform::HideFlags::DontSave);
    auto source = std::make_shared<RenderTexture>(1920, 1080);
    // The frame stepped above may already have rendered through the camera, so its blits are
    // dropped and the list holds just the direct call below.
    steps.clear();
    blur->OnRenderImage(source.get(), nullptr);
    const std::string small = "960x540";
    // The image is halved from 1920x1080 to 960x540 by a plain copy, pass -1. Three iterations
    // follow, each running pass 0 and then pass 1 with one blur size, which grows by 0.6 per
    // iteration: 1, 1.6, 2.2. A last plain copy scales the result up to the screen, making 1 + 3 x
    // 2 + 1 = 8 blits.
    EXPECT_EQ(steps, (std::vector<Step>{{"1920x1080", small, -1, 0},
                                        {small, small, 0, 1},
                                        {small, small, 1, 1},
                                        {small, small, 0, 1.6f},
                                        {small, small, 1, 1.6f},
                                        {small, small, 0, 2.2f},
                                        {small, small, 1, 2.2f},
                                        {small, "screen", -1, 0}}));
    // Temporaries are borrowed from a shared pool; a count above 0 would mean that each rendered
    // frame leaks textures.
    EXPECT_EQ(RenderTexturePool::Current().Outstanding(), 0);

    // No iterations: down and back up. A down-sample of 0 or larger than the image still gives 1 pixel.
    blur->iterations = 0;
    steps.clear();
    blur->OnRenderImage(source.get(), nullptr);
    EXPECT_EQ(steps, (std::vector<Step>{{"1920x1080", small, -1, 0}, {small, "screen", -1, 0}}));
    // A down-sample of 0 acts like 1 and keeps the full 1920x1080. With 4000 both sides would
    // divide to 0, so they are raised to 1, as a texture needs at least one pixel each way.
    for (auto [down, size] : {std::pair{0, "1920x1080"}, {4000, "1x1"}}) {
        blur->downSample = down;
        steps.clear();
        blur->OnRenderImage(source.get(), nullptr);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps[0].to, size) << down;
    }
    EXPECT_EQ(RenderTexturePool::Current().Outstanding(), 0);
}

TEST_F(CameraBlurTest, WithoutItsShaderABlurCopiesTheImage) {
    // The shader has to go before the first frame, since that is when the component starts and
    // builds its material from it.
    platform::render::ShaderRegistry::Current().Remove("KAVOShader/KAVOCameraGaussianBlur");
    auto blur = camera->GetSceneObject()->AddComponent<KAVOCameraGaussianBlur>();
    Frames(1);
    EXPECT_EQ(blur->GetMaterial(), nullptr);
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 1u);
    auto source = std::make_shared<RenderTexture>(64, 64);
    steps.clear();
    blur->OnRenderImage(source.get(), nullptr);
    // Without a material the effect falls back to one plain copy, so the camera's picture still
    // arrives on the screen unblurred.
    EXPECT_EQ(steps, (std::vector<Step>{{"64x64", "screen", -1, 0}}));
}

TEST_F(CameraBlurTest, MotionBlurKeepsAHistoryOfTheCameraSize) {
    auto blur = camera->GetSceneObject()->AddComponent<KAVOCameraMotionBlur>();
    Frames(1);
    ASSERT_NE(blur->GetMaterial(), nullptr);
    auto frame = std::make_shared<RenderTexture>(640, 360);
    steps.clear();
    // Calling the render step directly lets the test choose the image size, and with it the size
    // the history must take.
    blur->OnRenderImage(frame.get(), nullptr);
    RenderTexture* history = blur->HistoryTexture();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->GetHideFlags(), platform::HideFlags::HideAndDontSave);
    EXPECT_FLOAT_EQ(blur->GetMaterial()->GetFloat("_BlurAmount"), 0.5f);
    EXPECT_EQ(steps, (std::vector<Step>{{"640x360", "640x360", -1, 0},  // the first frame starts the history
                                        {"640x360", "640x360", -1, 0},
                                        {"640x360", "screen", -1, 0}}));
    // The same size again: the same history, no restart.
    steps.clear();
    blur->OnRenderImage(frame.get(), nullptr);
    EXPECT_EQ(blur->HistoryTexture(), history);
    // Two blits instead of three: the copy that starts the history is gone, which shows that the
    // earlier image was carried over.
    EXPECT_EQ(steps.size(), 2u);
    // Another size: the old one destroyed, a new one started from this frame.
    Handle<RenderTexture> old(history);
    auto bigger = std::make_shared<RenderTexture>(1280, 720);
    blur->OnRenderImage(bigger.get(), nullptr);
    // The raw history pointer dangles once the texture is destroyed, so the check goes through a
    // handle, which turns false when its object is gone.
    EXPECT_FALSE(old);
    EXPECT_EQ(blur->HistoryTexture()->Width(), 1280);
    // Disabled: destroyed at once.
    Handle<RenderTexture> current(blur->HistoryTexture());
    // No frame is stepped before the checks, so the texture has to be destroyed inside the
    // disabling call itself.
    blur->SetEnabled(false);
    EXPECT_FALSE(current);
    EXPECT_EQ(blur->HistoryTexture(), nullptr);
    // Through the render stage: the camera hands it its image once a frame.
    blur->SetEnabled(true);
    Frames(1);
    EXPECT_NE(blur->HistoryTexture(), nullptr);
    Handle<platform::render::Material> material(blur->GetMaterial());
    platform::DestroyImmediate(blur.Get());
    // The material was created by the component and must go with it; a survivor would leak one for
    // each destroyed blur.
    EXPECT_FALSE(material);
}

class ClickEffectTest : public KavoTest {
  protected:
    // The item is 100 x 100 around (100, 100), so a press at that point lands on its centre. The
    // Image gives the event system something to hit.
    void SetUp() override {
        KavoTest::SetUp();
        auto root = SceneObject::Create("Canvas", platform::TransformKind::RectTransform);
        root->GetRectTransform()->SetSizeDelta({0, 0});
        item = SceneObject::Create("Item", root.Get(), platform::TransformKind::RectTransform);
        item->GetRectTransform()->SetAnchoredPosition({100, 100});
        item->GetRectTransform()->SetSizeDelta({100, 100});
        item->AddComponent<platform::ui::Image>();
    }
    // The object is inactive while the settings are written, so the component wakes with these
    // times in place. The press takes 0.1 s and the release 0.2 s.
    Handle<KAVOClickEffect> Effect() {
        item->SetActive(false);
        auto e = item->AddComponent<KAVOClickEffect>();
        e->scaleTime = 0.1f;
        e->popTime = 0.2f;
        item->SetActive(true);
        return e;
    }
    Vector3 Scale() const { return item->GetTransform().LocalScale(); }
    Handle<SceneObject> item;
};

TEST_F(ClickEffectTest, APressShrinksTheElementAndTheReleaseSpringsItBack) {
    auto e = Effect();
    // The pressed scale is 0.9 of the rest scale of 1 and is known as soon as the object is
    // active, before any frame has run.
    EXPECT_EQ(e->TargetScale(), Vector3(0.9f, 0.9f, 0.9f));
    platform::input::ScriptedInput::Press({100, 100});
    Frames(1);
    Frames(10);  // past the press time
    EXPECT_EQ(Scale(), Vector3(0.9f, 0.9f, 0.9f));

    // A release half way through the press stops it where it stands and tweens back to rest.
    platform::input::ScriptedInput::Release({100, 100});
    Frames(1);
    platform::input::ScriptedInput::Press({100, 100});
    Frames(3);
    platform::input::ScriptedInput::Release({100, 100});
    Frames(1);
    // One running tween means the release stopped the press tween. Two would both write the scale
    // and the outcome would depend on their order.
    EXPECT_EQ(platform::tween::TweenRunner::Current().ActiveCount(&item->GetTransform()), 1);
    Frames(20);
    EXPECT_EQ(Scale(), Vector3::one());
}

TEST_F(ClickEffectTest, APressOnANonInteractableButtonDoesNotShrinkButTheReleaseRestores) {
    auto button = item->AddComponent<platform::ui::Button>();
    auto e = Effect();
    button->SetInteractable(false);
    // 0.5 is neither the rest scale nor the pressed one, so it tells the cases apart: it must stay
    // put through the press, and the release must go to the remembered 1 rather than back to 0.5.
    item->GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});  // moved by other code meanwhile
    platform::input::ScriptedInput::Press({100, 100});
    Frames(10);
    EXPECT_EQ(Scale(), Vector3(0.5f, 0.5f, 0.5f));
    platform::input::ScriptedInput::Release({100, 100});
    Frames(20);
    EXPECT_EQ(Scale(), Vector3::one());  // the rest scale read when it was made
}

TEST_F(ClickEffectTest, APressStopsAReleaseStillRunning) {
    Effect();
    platform::input::ScriptedInput::Press({100, 100});
    Frames(10);
    platform::input::ScriptedInput::Release({100, 100});
    Frames(2);  // the release tween runs (0.2 s)
    platform::input::ScriptedInput::Press({100, 100});
    Frames(1);
    auto& tweens = platform::tween::TweenRunner::Current();
    // Had the release tween survived the new press, the count would be 2 and the item would be
    // pulled towards 1 and 0.9 at once.
    EXPECT_EQ(tweens.ActiveCount(&item->GetTransform()), 1);  // only the press
    Frames(20);
    EXPECT_EQ(Scale(), Vector3(0.9f, 0.9f, 0.9f));  // held: it stays pressed
    // The transform outlives the component, so nothing may be left running on it once the effect
    // is destroyed.
    platform::DestroyImmediate(item->GetComponent<KAVOClickEffect>().Get());
    EXPECT_EQ(tweens.ActiveCount(&item->GetTransform()), 0);
}

}  // namespace
}  // namespace kavo::test

namespace kavo::test {
namespace {

// Templates carry the effects' settings: a clone has them (references remapped into the clone).
TEST_F(KavoTest, EffectComponentsKeepTheirSettingsInAClone) {
    auto tpl = SceneObject::Create("Tpl", platform::TransformKind::RectTransform);
    // The template is switched off before it receives components, so they carry settings without
    // running.
    tpl->SetActive(false);
    auto blur = tpl->AddComponent<KAVOCameraGaussianBlur>();
    // The values differ from the defaults, such as the 3 iterations and halving seen above, so a
    // setting lost in the clone cannot pass by matching a default.
    blur->iterations = 5;
    blur->blurSpread = 0.25f;
    blur->downSample = 4;
    tpl->AddComponent<KAVOCameraMotionBlur>()->blurAmount = 0.75f;
    auto click = tpl->AddComponent<KAVOClickEffect>();
    // Inner is the first child and the camera object below the second. The checks find their
    // copies in the clone as children 0 and 1, so this order matters.
    auto inner = SceneObject::Create("Inner", tpl.Get(), platform::TransformKind::RectTransform);
    click->targetTsf = inner->GetRectTransform();
    click->scaleValue = 0.8f;
    click->scaleTime = 0.3f;
    click->popTime = 0.4f;
    click->ease = platform::tween::Ease::Linear;
    auto fx = tpl->AddComponent<EffectControl>();
    fx->looping = true;
    fx->delay = 0.5f;
    fx->duration = 7;
    fx->fadeout = 2;
    auto gray = tpl->AddComponent<UIGrayscale>();
    gray->SetGrayScale(77);
    auto bind = tpl->AddComponent<UIDataBindGray>();
    bind->SetEnabledGray(5);
    bind->SetDisabledGray(200);
    bind->SetGrayscale(gray);
    auto camera = SceneObject::Create("Cam", tpl.Get())->AddComponent<platform::render::Camera>();
    auto display = tpl->AddComponent<UI3DDisplay>();
    display->SetShowCamera(camera);
    display->SetShowLayer(8);
    display->SetDragSpeed(4);

    auto clone = platform::Instantiate(tpl);
    ASSERT_TRUE(clone);
    auto b = clone->GetComponent<KAVOCameraGaussianBlur>();
    EXPECT_EQ(b->iterations, 5);
    // Exact comparison is right for these floats, because a clone copies the values and does no
    // arithmetic on them.
    EXPECT_EQ(b->blurSpread, 0.25f);
    EXPECT_EQ(b->downSample, 4);
    EXPECT_EQ(clone->GetComponent<KAVOCameraMotionBlur>()->blurAmount, 0.75f);
    auto c = clone->GetComponent<KAVOClickEffect>();
    // The reference must lead to the clone's own Inner. If it still pointed into the template,
    // pressing the clone would scale the template's child.
    EXPECT_EQ(c->targetTsf.Get(), clone->GetChild(0)->GetRectTransform());
    EXPECT_EQ(c->scaleValue, 0.8f);
    EXPECT_EQ(c->scaleTime, 0.3f);
    EXPECT_EQ(c->popTime, 0.4f);
    EXPECT_EQ(c->ease, platform::tween::Ease::Linear);
    auto e = clone->GetComponent<EffectControl>();
    EXPECT_TRUE(e->looping);
    EXPECT_EQ(e->delay, 0.5f);
    EXPECT_EQ(e->duration, 7);
    EXPECT_EQ(e->fadeout, 2);
    auto g = clone->GetComponent<UIGrayscale>();
    EXPECT_EQ(g->GrayScale(), 77);
    auto gb = clone->GetComponent<UIDataBindGray>();
    EXPECT_EQ(gb->EnabledGray(), 5);
    EXPECT_EQ(gb->DisabledGray(), 200);
    // This is a reference between two components on the same object, and it too has to be
    // redirected to the clone's copy.
    EXPECT_EQ(gb->Grayscale(), g.Get());
    auto d = clone->GetComponent<UI3DDisplay>();
    // Here the target is a component on a child, so the remapping has to cover the whole hierarchy
    // and not just the root.
    EXPECT_EQ(d->ShowCamera(), clone->GetChild(1)->GetComponent<platform::render::Camera>().Get());
    EXPECT_EQ(d->ShowLayer(), 8);
}

}  // namespace
}  // namespace kavo::test
