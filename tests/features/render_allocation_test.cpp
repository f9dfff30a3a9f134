// A steady frame with a 3D display shown and the effects running allocates nothing: the show camera and a
// blurred camera render every frame (temporaries from the pool, blits into the trace), an effect plays in a
// loop and an icon keeps its grey material. The counting operator new counts only while a test asks.
#include <gtest/gtest.h>

#include <memory>

#include "features/effect_control.h"
#include "features/kavo_camera_blur.h"
#include "features/ui_3d_display.h"
#include "features/ui_grayscale.h"
#include "platform/render/animator.h"
#include "platform/render/graphics.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_texture.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/image.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo::test {
namespace {

using platform::SceneObject;
using platform::TransformKind;
using platform::render::Camera;

TEST_F(KavoTest, ASteadyFrameWithTheDisplayAndEffectsAllocatesNothing) {
    auto canvas = SceneObject::Create("Canvas", TransformKind::RectTransform);
    auto o = SceneObject::Create("Display", canvas.Get(), TransformKind::RectTransform);
    o->SetActive(false);
    o->GetRectTransform()->SetSizeDelta({512, 512});
    o->AddComponent<platform::ui::RawImage>();
    auto showCamera = SceneObject::Create("ShowCamera", o.Get())->AddComponent<Camera>();
    showCamera->GetSceneObject()->AddComponent<KAVOCameraMotionBlur>();
    auto display = o->AddComponent<UI3DDisplay>();
    display->SetShowCamera(showCamera);
    display->SetShowLayer(8);
    o->SetActive(true);
    auto model = SceneObject::Create("Model");
    model->AddComponent<platform::render::SkinnedMeshRenderer>();
    model->AddComponent<platform::render::Animator>();
    display->Show(model.Get(), showCamera.Get());

    auto mainCamera = SceneObject::Create("Main")->AddComponent<Camera>();
    mainCamera->GetSceneObject()->AddComponent<KAVOCameraGaussianBlur>();

    auto fx = SceneObject::Create("Fx");
    fx->SetActive(false);
    SceneObject::Create("Sparks", fx.Get())->AddComponent<platform::render::ParticleSystem>();
    auto effect = fx->AddComponent<EffectControl>();
    effect->looping = true;
    fx->SetActive(true);
    effect->Play();

    auto icon = SceneObject::Create("Icon", canvas.Get(), TransformKind::RectTransform);
    icon->AddComponent<platform::ui::Image>();
    icon->AddComponent<UIGrayscale>()->SetGrayScale(255);

    Frames(10);  // warm-up: every temporary made once, every list at its size
    const size_t blits = platform::render::BlitTrace::Current().TotalCount();
    tools::AllocationCounter counter;
    Frames(120);
    const long allocations = counter.Count();
    EXPECT_EQ(allocations, 0);
    // It did run: the blur's 8 blits and the motion blur's 2 every frame, and the effect plays on.
    EXPECT_EQ(platform::render::BlitTrace::Current().TotalCount() - blits, 120u * 10u);
    EXPECT_EQ(showCamera->RenderCount(), 130);
    EXPECT_EQ(effect->State(), EffectControl::PlayState::Playing);
    EXPECT_EQ(platform::render::RenderTexturePool::Current().Outstanding(), 1);  // the display's
}

}  // namespace
}  // namespace kavo::test
