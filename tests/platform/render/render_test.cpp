// The rendering recorders: the temporary texture pool, cameras with their target, matrices and image
// effects at the render stage, recorded blits, shaders, layers, 2D texture pixels, renderers and particle
// systems, and the transform helpers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/assets/texture.h"
#include "platform/engine/log.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/geometry_utility.h"
#include "platform/render/graphics.h"
#include "platform/render/layer_mask.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer.h"
#include "platform/render/shader.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/screen.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {
namespace render_test {

using platform::Handle;
using platform::SceneObject;
using platform::Space;
using namespace platform::render;

void ExpectNear(Vector3 a, Vector3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST_F(KavoTest, TemporaryTexturesAreReusedByTheirSizeAndCounted) {
    auto& pool = RenderTexturePool::Current();
    Handle<RenderTexture> a = RenderTexture::GetTemporary(512, 512, 16);
    a->SetFilterMode(platform::assets::FilterMode::Point);
    Handle<RenderTexture> b = RenderTexture::GetTemporary(256, 128);
    EXPECT_TRUE(a->IsTemporary());
    EXPECT_EQ(a->Width(), 512);
    EXPECT_EQ(a->Depth(), 16);
    EXPECT_EQ(pool.Outstanding(), 2);

    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(pool.Outstanding(), 1);
    EXPECT_FALSE(a->IsTemporary());
    // The same size and depth again: the kept one, with its modes back at the defaults. Another depth: new.
    Handle<RenderTexture> again = RenderTexture::GetTemporary(512, 512, 16);
    EXPECT_TRUE(again == a);
    EXPECT_EQ(again->GetFilterMode(), platform::assets::FilterMode::Bilinear);
    Handle<RenderTexture> otherDepth = RenderTexture::GetTemporary(512, 512, 24);
    EXPECT_FALSE(otherDepth == a);
    EXPECT_EQ(pool.Requests(), 4);
    EXPECT_EQ(pool.Created(), 3);

    // Twice, or one that never came from the pool: refused with an error, the count unchanged.
    RenderTexture::ReleaseTemporary(b);
    RenderTexture::ReleaseTemporary(b);
    RenderTexture own(8, 8);
    RenderTexture::ReleaseTemporary(&own);
    EXPECT_EQ(log().Count(platform::LogLevel::Error), 2u);
    EXPECT_EQ(pool.Outstanding(), 2);
    RenderTexture::ReleaseTemporary(nullptr);

    EXPECT_THROW(RenderTexture::GetTemporary(0, 4), ArgumentError);
    EXPECT_THROW(RenderTexture::GetTemporary(4, 4, 8), ArgumentError);
    EXPECT_EQ(pool.Requests(), 4);

    pool.ReleaseUnused();
    EXPECT_FALSE(b);  // the free one is destroyed
    EXPECT_EQ(pool.FreeCount(), 0);

    // A new world starts with an empty pool; the old world's textures are gone.
    platform::World::Reset();
    EXPECT_FALSE(again);
    EXPECT_EQ(RenderTexturePool::Current().Outstanding(), 0);
}

// Records what the engine hands it, and blits source → destination, optionally through a second temporary.
class RecordingEffect : public platform::Behaviour, public IRenderImage {
  public:
    void OnRenderImage(RenderTexture* source, RenderTexture* destination) override {
        sources.push_back(source);
        destinations.push_back(destination);
        if (fail) throw InvalidOperationError("effect failed");
        Graphics::Blit(source, destination);
    }
    std::vector<RenderTexture*> sources;
    std::vector<RenderTexture*> destinations;
    bool fail = false;
};

TEST_F(KavoTest, TheRenderStageRunsImageEffectsInAChainIntoTheTarget) {
    platform::ui::Screen::Current().SetSize(1920, 1080);
    auto o = SceneObject::Create("Cam");
    auto camera = o->AddComponent<Camera>();
    auto first = o->AddComponent<RecordingEffect>();
    auto off = o->AddComponent<RecordingEffect>();
    auto second = o->AddComponent<RecordingEffect>();
    off->SetEnabled(false);

    Frames(1);
    EXPECT_EQ(camera->RenderCount(), 1);
    ASSERT_EQ(first->sources.size(), 1u);
    ASSERT_EQ(second->sources.size(), 1u);
    EXPECT_TRUE(off->sources.empty());
    // The first draws the camera's image into an intermediate, which the second draws to the screen.
    EXPECT_EQ(first->sources[0]->Width(), 1920);
    EXPECT_EQ(first->destinations[0], second->sources[0]);
    EXPECT_EQ(second->destinations[0], nullptr);
    EXPECT_EQ(RenderTexturePool::Current().Outstanding(), 0);
    ASSERT_EQ(BlitTrace::Current().Records().size(), 2u);

    // With a target: the chain ends in it and the source has its size. The trace is this frame's only.
    Handle<RenderTexture> target = RenderTexture::GetTemporary(512, 256, 16);
    camera->SetTargetTexture(target);
    EXPECT_EQ(camera->PixelWidth(), 512);
    first->fail = true;  // logged; the chain goes on
    Frames(1);
    EXPECT_EQ(second->destinations[1], target.Get());
    EXPECT_EQ(second->sources[1]->Height(), 256);
    const auto errors = log().Texts(platform::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("effect failed"), std::string::npos) << errors[0];
    EXPECT_EQ(BlitTrace::Current().Records().size(), 1u);
    EXPECT_EQ(BlitTrace::Current().TotalCount(), 3u);
    EXPECT_EQ(RenderTexturePool::Current().Outstanding(), 1);  // only the target

    camera->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(camera->RenderCount(), 2);
}

TEST_F(KavoTest, CamerasRenderLowestDepthFirst) {
    std::vector<std::string> order;
    struct Probe : platform::Behaviour, IRenderImage {
        std::vector<std::string>* order = nullptr;
        void OnRenderImage(RenderTexture*, RenderTexture*) override { order->push_back(Name()); }
    };
    for (auto [name, depth] : {std::pair{"front", 5.0f}, {"back", -1.0f}, {"middle", 0.0f}}) {
        auto o = SceneObject::Create(name);
        o->AddComponent<Camera>()->SetDepth(depth);
        o->AddComponent<Probe>()->order = &order;
    }
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"back", "middle", "front"}));
}

TEST_F(KavoTest, CameraMatricesProjectWhatItSees) {
    auto o = SceneObject::Create("Cam");
    auto camera = o->AddComponent<Camera>();
    camera->SetTargetTexture(RenderTexture::GetTemporary(200, 100));
    o->GetTransform().SetPosition({1, 2, 3});
    o->GetTransform().SetLocalEulerAngles({0, 90, 0});  // looks along +x
    const Matrix4x4 view = camera->WorldToCameraMatrix();
    // Ten units ahead is at camera-space z -10; up stays up.
    ExpectNear(view.MultiplyPoint({11, 2, 3}), {0, 0, -10}, "ahead");
    ExpectNear(view.MultiplyPoint({1, 3, 3}), {0, 1, 0}, "up");
    ExpectNear(camera->CameraToWorldMatrix().MultiplyPoint({0, 0, -10}), {11, 2, 3}, "back");

    // Perspective: the point at the right edge of the view lands at clip x 1; the ray through that pixel
    // passes through it.
    camera->SetFieldOfView(90);
    const Vector3 edge{11, 2, 3 - 10 * 2};  // aspect 2: half width 2 × 10 at distance 10
    const Vector3 clip = (camera->ProjectionMatrix() * view).MultiplyPoint(edge);
    EXPECT_NEAR(clip.x, 1, 1e-4f);  // the camera's right is world -z in this pose
    const Ray ray = camera->ScreenPointToRay(Vector2{200, 50});
    ExpectNear(ray.GetPoint(std::sqrt(10.0f * 10 + 20 * 20) - camera->NearClipPlane() * std::sqrt(5.0f)),
               edge, "ray");

    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    EXPECT_NEAR((camera->ProjectionMatrix() * view).MultiplyPoint({11, 7, 3}).y, 1, 1e-4f);
}

TEST_F(KavoTest, BlitsAreRecordedAndCheckTheirPass) {
    Handle<RenderTexture> a = RenderTexture::GetTemporary(4, 4);
    Handle<RenderTexture> b = RenderTexture::GetTemporary(4, 4);
    auto made = std::make_shared<Material>(*Shader::Find("KAVOShader/KAVOCameraGaussianBlur"));
    Material& blur = *made;
    EXPECT_EQ(blur.PassCount(), 2);
    std::vector<float> seen;
    BlitTrace::Current().SetObserver(
        [&](const BlitRecord& r) { seen.push_back(r.material ? r.material->GetFloat("_BlurSize") : -1); });
    blur.SetFloat("_BlurSize", 1.5f);
    Graphics::Blit(a.Get(), b.Get(), &blur, 1);
    Graphics::Blit(b.Get(), nullptr);
    EXPECT_THROW(Graphics::Blit(a.Get(), b.Get(), &blur, 2), ArgumentError);
    const auto& records = BlitTrace::Current().Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].source == a);
    EXPECT_TRUE(records[0].destination == b);
    EXPECT_EQ(records[0].pass, 1);
    EXPECT_FALSE(records[1].destination);
    EXPECT_FALSE(records[1].material);
    EXPECT_EQ(seen, (std::vector<float>{1.5f, -1}));
    blur.Destroy();
    EXPECT_THROW(Graphics::Blit(a.Get(), b.Get(), &blur, 0), ArgumentError);
}

TEST_F(KavoTest, ShadersAndLayersAreFoundByName) {
    for (const char* name : {"UI/Default", "KAVO/UIEffect", "KAVOShader/KAVOCameraGaussianBlur",
                             "KAVOShader/KAVOCameraMotionBlur"})
        EXPECT_NE(Shader::Find(name), nullptr) << name;
    EXPECT_EQ(Shader::Find("Missing"), nullptr);
    Handle<Shader> effect(Shader::Find("KAVO/UIEffect"));
    EXPECT_TRUE(ShaderRegistry::Current().Remove("KAVO/UIEffect"));
    EXPECT_FALSE(effect);  // destroyed and gone
    EXPECT_EQ(Shader::Find("KAVO/UIEffect"), nullptr);
    EXPECT_THROW(ShaderRegistry::Current().Add("X", 0), ArgumentError);

    EXPECT_EQ(LayerMask::NameToLayer("KAVO3DLayer"), 8);
    EXPECT_EQ(LayerMask::LayerToName(5), "UI");
    EXPECT_EQ(LayerMask::NameToLayer("Nothing"), -1);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);
    EXPECT_EQ(LayerMask::GetMask({"UI", "KAVO3DLayer", "Nothing"}), (1 << 5) | (1 << 8));
    LayerTable::Current().SetName(31, "Top");
    EXPECT_EQ(LayerMask::GetMask({"Top"}), static_cast<int>(1u << 31));
    EXPECT_THROW(LayerTable::Current().SetName(32, "X"), ArgumentError);

    // Per world: a new one has the built-in shaders and names again.
    platform::World::Reset();
    EXPECT_NE(Shader::Find("KAVO/UIEffect"), nullptr);
    EXPECT_EQ(LayerMask::LayerToName(31), "");
}

TEST_F(KavoTest, TexturesHoldPixelsModesAndMips) {
    platform::assets::Texture2D t("dot", 4, 2, platform::assets::TextureFormat::ARGB32, true);
    EXPECT_EQ(t.GetPixel(3, 1), Color(0, 0, 0, 0));
    EXPECT_EQ(t.MipmapCount(), 3);  // 4, 2, 1
    EXPECT_EQ(platform::assets::Texture2D("flat", 4, 2, platform::assets::TextureFormat::ARGB32, false)
                  .MipmapCount(),
              1);
    std::vector<Color> pixels(8, Color::red());
    pixels[7] = Color::blue();
    t.SetPixels(pixels);
    t.SetWrapMode(platform::assets::TextureWrapMode::Clamp);
    t.Apply();
    EXPECT_EQ(t.GetPixel(3, 1), Color::blue());
    EXPECT_EQ(t.ApplyCount(), 1);
    EXPECT_THROW(t.SetPixels(std::vector<Color>(7)), ArgumentError);
    EXPECT_EQ(t.GetPixel(0, 0), Color::red());  // a refused SetPixels changes nothing
}

TEST_F(KavoTest, RenderersAnimatorsAndParticleSystemsRecordTheirState) {
    auto cameraObject = SceneObject::Create("Cam");
    auto camera = cameraObject->AddComponent<Camera>();
    camera->SetCullingMask(1 << 8);
    auto model = SceneObject::Create("Model");
    auto skin = model->AddComponent<SkinnedMeshRenderer>();
    EXPECT_FALSE(skin->IsVisibleTo(*camera));
    model->SetLayer(8);
    EXPECT_TRUE(skin->IsVisibleTo(*camera));
    skin->SetEnabled(false);
    EXPECT_FALSE(skin->IsVisibleTo(*camera));
    EXPECT_TRUE(model->GetComponent<Renderer>() == skin);

    auto animator = model->AddComponent<Animator>();
    EXPECT_EQ(animator->StartCount(), 1);
    model->SetActive(false);
    model->SetActive(true);
    EXPECT_EQ(animator->StartCount(), 2);

    auto root = model->AddComponent<ParticleSystem>();
    auto child = SceneObject::Create("Sparks", model.Get());
    child->SetActive(false);
    auto sparks = child->AddComponent<ParticleSystem>();
    root->Play(false);
    EXPECT_TRUE(root->IsPlaying());
    EXPECT_TRUE(sparks->IsStopped());
    root->Play();  // with the children, inactive ones too
    EXPECT_TRUE(sparks->IsPlaying());
    root->Pause();
    EXPECT_TRUE(root->IsPaused());
    EXPECT_TRUE(sparks->IsPaused());
    root->Play(false);  // resumes
    EXPECT_TRUE(root->IsEmitting());
    root->Stop(false, ParticleSystemStopBehavior::StopEmitting);
    EXPECT_FALSE(root->IsEmitting());
    EXPECT_FALSE(root->Cleared());  // its particles run out
    EXPECT_EQ(root->PlayCount(), 3);
    EXPECT_EQ(sparks->PlayCount(), 1);
}

TEST_F(KavoTest, TransformHelpersTurnInTheirOwnFrameOrTheWorlds) {
    auto parent = SceneObject::Create("Parent");
    parent->GetTransform().SetLocalEulerAngles({0, 0, 90});
    auto child = SceneObject::Create("Child", parent.Get());
    auto& t = child->GetTransform();
    // Under a parent turned 90° about z: the child's right is world up.
    ExpectNear(t.Right(), {0, 1, 0}, "right");
    ExpectNear(t.Up(), {-1, 0, 0}, "up");
    ExpectNear(t.Forward(), {0, 0, 1}, "forward");

    // About world up: forward turns to world right, the local rotation turns about the parent's x.
    t.Rotate({0, 1, 0}, 90, Space::World);
    ExpectNear(t.Forward(), {1, 0, 0}, "world turn");
    ExpectNear(t.LocalEulerAngles(), {90, 0, 0}, "local euler");  // world up is the parent's +x
    t.SetLocalRotation(Quaternion::identity());
    t.Rotate({0, 1, 0}, 90, Space::Self);
    ExpectNear(t.Forward(), {0, 1, 0}, "self turn");  // local right, which is world up

    // The matrices agree with the point conversions, scale included.
    parent->GetTransform().SetLocalPosition({5, 0, 0});
    t.SetLocalScale({2, 2, 2});
    const Vector3 p{1, 2, 3};
    ExpectNear(t.LocalToWorldMatrix().MultiplyPoint3x4(p), t.TransformPoint(p), "to world");
    ExpectNear(t.WorldToLocalMatrix().MultiplyPoint3x4(t.TransformPoint(p)), p, "to local");
}

TEST_F(KavoTest, PlanesMeasureSignedDistances) {
    const Plane floor(Vector3{0, 2, 0}, -1.5f);  // the normal is normalised, the distance kept: y = 1.5
    EXPECT_NEAR(floor.GetDistanceToPoint({7, 4, 1}), 2.5f, 1e-6f);
    EXPECT_FALSE(floor.GetSide({0, 0, 0}));
    ExpectNear(floor.ClosestPointOnPlane({7, 4, 1}), {7, 1.5f, 1}, "closest");
    EXPECT_NEAR(floor.flipped().GetDistanceToPoint({7, 4, 1}), -2.5f, 1e-6f);
    const Plane three({0, 0, 0}, {0, 0, 1}, {1, 0, 0});  // clockwise seen from +y
    ExpectNear(three.normal, {0, 1, 0}, "winding");
}

TEST_F(KavoTest, FrustumPlanesBoundWhatTheMatrixProjects) {
    // An orthographic box half as wide, moved right by 1: x in [-1, 3], normals inward, distances exact.
    Matrix4x4 box = Matrix4x4::identity();
    box.m00 = 0.5f;
    box.m03 = -0.5f;
    std::array<Plane, 6> planes;
    GeometryUtility::CalculateFrustumPlanes(box, planes);
    ExpectNear(planes[0].normal, {1, 0, 0}, "left");
    EXPECT_NEAR(planes[0].GetDistanceToPoint({-1, 0, 0}), 0, 1e-6f);
    ExpectNear(planes[1].normal, {-1, 0, 0}, "right");
    EXPECT_NEAR(planes[1].GetDistanceToPoint({3, 0, 0}), 0, 1e-6f);

    // Perspective, 90° from the origin along +z: the top plane holds the points with y = z, the near plane
    // the near distance; every plane has the view's centre on its inner side.
    auto camera = SceneObject::Create("Cam")->AddComponent<Camera>();
    camera->SetFieldOfView(90);
    GeometryUtility::CalculateFrustumPlanes(camera->ProjectionMatrix() * camera->WorldToCameraMatrix(),
                                            planes);
    EXPECT_NEAR(planes[3].GetDistanceToPoint({0, 10, 10}), 0, 1e-4f);
    EXPECT_NEAR(planes[4].GetDistanceToPoint({0, 0, camera->NearClipPlane()}), 0, 1e-4f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_GT(planes[i].GetDistanceToPoint({0, 0, 10}), 0) << i;
        EXPECT_NEAR(planes[i].normal.magnitude(), 1, 1e-5f) << i;
    }

    // A matrix that projects nothing gives default planes rather than dividing by zero.
    GeometryUtility::CalculateFrustumPlanes(Matrix4x4(), planes);
    for (const Plane& p : planes)
        EXPECT_TRUE(p.normal == Vector3() && p.distance == 0);
}

}  // namespace render_test
}  // namespace
}  // namespace kavo::test
