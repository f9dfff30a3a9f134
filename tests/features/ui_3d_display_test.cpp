// The 3D display: offsets, textures from the temporary pool, the show camera set up from the look camera,
// layers and shadows, resolution changes, enable and disable; its input (drag, click through the show
// camera onto colliders, multiple targets) and the model loader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/kavo_3d_display_extend.h"
#include "features/ui_3d_display.h"
#include "foundation/fake_loader.h"
#include "platform/engine/log.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/render/layer_mask.h"
#include "platform/render/render_texture.h"
#include "platform/runtime/host.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform_utility.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::LogLevel;
using platform::SceneObject;
using platform::TransformKind;
using platform::input::ScriptedInput;
using platform::render::Camera;
using platform::render::RenderTexturePool;

// The index of the layer, not a mask: a camera that sees nothing else has the mask 1 << 8, which
// is 256.
constexpr int kLayer = 8;  // "KAVO3DLayer"

// Compares axis by axis with a tolerance of 0.001, because positions that pass through several
// transforms pick up rounding errors.
void ExpectNear(Vector3 a, Vector3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// Builds displays and models by hand under one canvas. Displays are handed out already started,
// while models are handed out inactive, so a test can see what showing them changes.
class DisplayTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        canvas = SceneObject::Create("Canvas", TransformKind::RectTransform);
        // With a zero-size canvas the anchors fall on one point, so a display's anchored position
        // is also its position on the screen.
        canvas->GetRectTransform()->SetSizeDelta({0, 0});
    }
    // A display of `size` centred at (256, 256) on the screen, with its raw image and a show camera 10 units
    // in front of the model's place.
    Handle<UI3DDisplay> Display(Vector2 size = {512, 512}, bool multiple = false) {
        auto o = SceneObject::Create("Display", canvas.Get(), TransformKind::RectTransform);
        // Kept inactive while it is put together. The display checks for its camera when it is
        // created on an active object, so activating it earlier would log an error.
        o->SetActive(false);
        o->GetRectTransform()->SetAnchoredPosition({256, 256});
        o->GetRectTransform()->SetSizeDelta(size);
        o->AddComponent<platform::ui::RawImage>();
        auto cameraObject = SceneObject::Create("ShowCamera", o.Get());
        cameraObject->GetTransform().SetLocalPosition({0, 0, -10});
        auto camera = cameraObject->AddComponent<Camera>();
        auto display = o->AddComponent<UI3DDisplay>();
        display->SetShowCamera(camera);
        display->SetShowLayer(kLayer);
        display->SetMultipleTargetMode(multiple);
        o->SetActive(true);
        Frames(1);  // started
        return display;
    }
    // A model with a renderer and a box (or a sphere of radius 1) on its root, and a skinned arm.
    Handle<SceneObject> Model(const std::string& name, bool sphere = false) {
        auto m = SceneObject::Create(name);
        // Starts inactive, so that a test can tell that showing the model is what switched it on.
        m->SetActive(false);
        m->AddComponent<platform::render::MeshRenderer>();
        // The 60° camera 10 units away sees about 11.5 units of height, so the 20 by 20 box fills
        // its view and a tap near the centre hits it. The sphere is for tests that need a clear
        // miss.
        if (sphere)
            m->AddComponent<platform::physics::SphereCollider>()->SetRadius(1);
        else
            m->AddComponent<platform::physics::BoxCollider>()->SetSize({20, 20, 1});
        // The arm casts no shadow and sits on a child, which makes it the renderer that showing
        // has to find below the root and change.
        auto arm = SceneObject::Create("Arm", m.Get());
        arm->AddComponent<platform::render::SkinnedMeshRenderer>()->SetShadowCastingMode(
            platform::render::ShadowCastingMode::Off);
        arm->AddComponent<platform::render::Animator>();
        return m;
    }
    // Counts the temporaries taken from the pool and not yet given back, so a leaked or doubly
    // held texture shows up as a wrong number.
    static int Outstanding() { return RenderTexturePool::Current().Outstanding(); }
    std::vector<std::string> Errors() { return log().Texts(LogLevel::Error); }

    Handle<SceneObject> canvas;
};

TEST_F(DisplayTest, EveryDisplayGetsItsOwnHeightAndTheCounterWraps) {
    std::vector<float> heights;
    // The displays stay alive while the loop runs, and each gets a place 100 units above the
    // previous one, which keeps their models apart in the world. Index 20 stands at 100 + 20 * 100
    // = 2100, index 21 at 2200, and the next one starts over at 100.
    for (int i = 0; i < 23; ++i)
        heights.push_back(Display()->ModelGlobalOffset().y);
    EXPECT_EQ(heights[0], 100);
    EXPECT_EQ(heights[20], 2100);
    EXPECT_EQ(heights[21], 2200);  // resets the counter
    EXPECT_EQ(heights[22], 100);
    // The counter belongs to the host.
    RestartHost();
    EXPECT_EQ(UI3DDisplay::DisplayIndex(), 0);
}

TEST_F(DisplayTest, ShowingPlacesTheModelOnTheLayerAndFramesItWithTheShowCamera) {
    auto display = Display();
    Camera* camera = display->ShowCamera();
    auto light = SceneObject::Create("Light")->AddComponent<platform::render::Light>();
    display->SetShowLight(light);     // read when showing
    EXPECT_FALSE(camera->Enabled());  // no model yet
    EXPECT_FALSE(display->ShowImage()->Enabled());
    auto model = Model("Hero");
    display->Show(model.Get(), camera);

    // The texture: one temporary of the display's size, on the raw image and the camera.
    ASSERT_NE(display->ShowTexture(), nullptr);
    EXPECT_EQ(display->ShowTexture()->Width(), 512);
    EXPECT_EQ(display->ShowTexture()->Depth(), 16);
    EXPECT_EQ(display->ShowImage()->Texture(), display->ShowTexture());
    EXPECT_TRUE(display->ShowImage()->Enabled());
    EXPECT_EQ(camera->TargetTexture(), display->ShowTexture());
    EXPECT_EQ(Outstanding(), 1);

    // The model: active, under the display, posed, its renderers (the inactive arm's too) on the layer.
    EXPECT_TRUE(model->ActiveSelf());
    EXPECT_EQ(model->Parent(), display->GetSceneObject());
    // The first display's height of 100 is added to the model's place, and the show camera further
    // down is raised by the same amount, so the distance of 10 between them is kept.
    ExpectNear(model->GetTransform().LocalPosition(), {0, 100, 0}, "position");
    EXPECT_EQ(model->Layer(), kLayer);
    EXPECT_EQ(model->GetChild(0)->Layer(), kLayer);
    // The animator may sit on a child, and it is told to animate regardless of visibility.
    EXPECT_EQ(model->GetChild(0)->GetComponent<platform::render::Animator>()->CullingMode(),
              platform::render::AnimatorCullingMode::AlwaysAnimate);

    // The camera: only the layer (its light too), transparent black, at its place plus the display's height.
    EXPECT_EQ(camera->CullingMask(), 1 << kLayer);
    EXPECT_EQ(light->CullingMask(), 1 << kLayer);
    EXPECT_EQ(camera->ClearFlags(), platform::render::CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->BackgroundColor(), Color(0, 0, 0, 0));
    ExpectNear(camera->GetTransform().LocalPosition(), {0, 100, -10}, "camera");
    EXPECT_TRUE(camera->Enabled());
    EXPECT_TRUE(camera->GetSceneObject()->ActiveSelf());
    // Passing the show camera as the look camera is allowed: it keeps its own place and there is
    // no second camera to copy from.
    EXPECT_EQ(display->LookCamera(), camera);
}

TEST_F(DisplayTest, AnotherModelRecyclesTheFirstAndEveryShowReplacesTheTexture) {
    auto display = Display();
    std::vector<std::string> recycled;
    // Kept in a variable because the same action has to be handed in again to be removed.
    UI3DDisplay::RecycleAction recycle([&](SceneObject* o) { recycled.push_back(o->Name()); });
    display->AddRecycleLastAction(recycle);
    auto a = Model("A");
    auto b = Model("B");
    display->Show(a.Get(), display->ShowCamera());
    display->Show(b.Get(), display->ShowCamera());
    // Showing B puts A away: the callback hears A, and A is switched off with its renderers, the
    // arm's included, back on layer 0.
    EXPECT_EQ(recycled, std::vector<std::string>{"A"});
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_EQ(a->Layer(), 0);
    EXPECT_EQ(a->GetChild(0)->Layer(), 0);
    EXPECT_EQ(b->Layer(), kLayer);
    const int requests = RenderTexturePool::Current().Requests();
    // Showing the model that is already shown recycles nothing, but it does take a new texture.
    // The old one goes back to the pool, so one request is added while the number held stays at 1.
    display->Show(b.Get(), display->ShowCamera());
    EXPECT_EQ(recycled.size(), 1u);
    EXPECT_EQ(RenderTexturePool::Current().Requests(), requests + 1);
    EXPECT_EQ(Outstanding(), 1);

    display->ClearShow();
    EXPECT_EQ(recycled, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(b->Layer(), 0);
    EXPECT_EQ(display->ShowObject(), nullptr);
    EXPECT_EQ(Outstanding(), 1);  // the texture stays
    display->RemoveRecycleLastAction(recycle);
    // With the action removed, showing and clearing A leaves the list at its two entries.
    display->Show(a.Get(), display->ShowCamera());
    display->ClearShow();
    EXPECT_EQ(recycled.size(), 2u);
}

TEST_F(DisplayTest, AnotherLookCameraLendsItsProjectionAndPose) {
    auto display = Display();
    auto model = Model("Hero");
    // The look camera is a child of the model, so its world pose depends on where the model is
    // placed. The comparison below is therefore made in world space.
    auto lookObject = SceneObject::Create("LookCam", model.Get());
    lookObject->GetTransform().SetLocalPosition({1, 2, -5});
    lookObject->GetTransform().SetLocalEulerAngles({10, 20, 0});
    auto look = lookObject->AddComponent<Camera>();
    look->SetOrthographic(true);
    look->SetOrthographicSize(3);
    look->SetFieldOfView(40);
    look->SetNearClipPlane(0.5f);
    look->SetFarClipPlane(50);
    look->SetBackgroundColor(Color::red());
    display->SetUseLookCameraColor(true);
    display->Show(model.Get(), look.Get());
    Camera* show = display->ShowCamera();
    // The look camera only lends its settings: its object is switched off and the show camera does
    // the rendering.
    EXPECT_FALSE(lookObject->ActiveSelf());
    EXPECT_TRUE(show->Orthographic());
    EXPECT_EQ(show->OrthographicSize(), 3);
    EXPECT_EQ(show->FieldOfView(), 40);
    EXPECT_EQ(show->NearClipPlane(), 0.5f);
    EXPECT_EQ(show->FarClipPlane(), 50);
    EXPECT_EQ(show->BackgroundColor(), Color::red());
    ExpectNear(show->GetTransform().Position(), look->GetTransform().Position(), "pose");
    EXPECT_TRUE(show->GetTransform().Rotation() == look->GetTransform().Rotation());

    // With auto-sync the show camera follows the look camera every frame.
    const Vector3 framed = show->GetTransform().Position();
    lookObject->GetTransform().SetPosition({9, 9, 9});
    Frames(1);
    ExpectNear(show->GetTransform().Position(), framed, "not synced");
    // Without this switch the pose is copied once, when the model is shown. With it, the next
    // frame moves the show camera to the look camera's new place, with no further height added.
    display->SetAutoSync(true);
    Frames(1);
    ExpectNear(show->GetTransform().Position(), {9, 9, 9}, "synced");
}

TEST_F(DisplayTest, ResolutionChangesRoundHalfToEvenAndRefuseNothing) {
    auto display = Display();
    display->Show(Model("Hero").Get(), display->ShowCamera());
    auto* first = display->ShowTexture();
    // A difference of 0.004 pixels is not a change of resolution, so the same texture stays in
    // use.
    display->ChangeResolution({512.004f, 512});
    EXPECT_EQ(display->ShowTexture(), first);
    struct Case {
        Vector2 asked;
        int x, y;
    };
    for (const Case& c :
         {Case{{300.5f, 301.5f}, 300, 302}, Case{{2.5f, 3.5f}, 2, 4}, Case{{64, 32}, 64, 32}}) {
        // Switched off before the change, so the check below proves that taking a new texture also
        // switches the image back on. Halves go to the even neighbour: 300.5 becomes 300 and 301.5
        // becomes 302.
        display->ShowImage()->SetEnabled(false);
        display->ChangeResolution(c.asked);
        EXPECT_EQ(display->ResolutionX(), c.x);
        EXPECT_EQ(display->ResolutionY(), c.y);
        EXPECT_EQ(display->ShowTexture()->Width(), c.x);
        EXPECT_EQ(display->ShowTexture()->Height(), c.y);
        EXPECT_EQ(display->ShowImage()->Texture(), display->ShowTexture());
        EXPECT_TRUE(display->ShowImage()->Enabled());
        EXPECT_EQ(Outstanding(), 1);
    }
    // Below 1 pixel after rounding: refused, the texture kept.
    auto* kept = display->ShowTexture();
    // The 0.4 rounds to 0 and the -3 is negative, so in both sizes one side is below a pixel. Each
    // attempt logs one error and the 64 by 32 texture stays.
    for (Vector2 bad : {Vector2{0.4f, 10}, Vector2{10, -3}})
        display->ChangeResolution(bad);
    EXPECT_EQ(display->ShowTexture(), kept);
    EXPECT_EQ(display->ResolutionX(), 64);
    EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(DisplayTest, DisablingGivesTheTextureBackAndEnablingTakesOneOnlyWithAModel) {
    auto display = Display();
    // Switching off and on without a model must not take a texture that nobody would look at.
    display->SetEnabled(false);
    display->SetEnabled(true);
    EXPECT_EQ(Outstanding(), 0);  // no model, no texture
    display->Show(Model("Hero").Get(), display->ShowCamera());
    // Giving the texture back also clears it from the image and the camera, so neither is left
    // pointing at a temporary the pool may hand to someone else.
    display->SetEnabled(false);
    EXPECT_EQ(Outstanding(), 0);
    EXPECT_EQ(display->ShowTexture(), nullptr);
    EXPECT_EQ(display->ShowImage()->Texture(), nullptr);
    EXPECT_FALSE(display->ShowImage()->Enabled());
    EXPECT_EQ(display->ShowCamera()->TargetTexture(), nullptr);
    EXPECT_FALSE(display->ShowCamera()->Enabled());
    display->SetEnabled(true);
    EXPECT_EQ(Outstanding(), 1);
    EXPECT_EQ(display->ShowCamera()->TargetTexture(), display->ShowTexture());
    EXPECT_TRUE(display->ShowCamera()->Enabled());

    // Destroyed: nothing held, the model's renderers back on layer 0.
    Handle<SceneObject> model(display->ShowObject());
    auto* ctrl = display->ShowCameraCtrl();
    // Destroys the display component but not its object, so the camera's controller can still be
    // asked what it shows, and the model survives to be checked.
    platform::DestroyImmediate(display.Get());
    EXPECT_EQ(Outstanding(), 0);
    EXPECT_EQ(ctrl->ShowObject(), nullptr);
    EXPECT_EQ(model->Layer(), 0);
}

TEST_F(DisplayTest, ShadowsAndPlanesFollowTheModelOnlyWhenItIsPlaced) {
    auto display = Display();
    auto shadow = SceneObject::Create("Shadow");
    auto reflection = SceneObject::Create("Reflection");
    // Both planes are set before the model is shown, because they are lined up with the model at
    // the moment it is placed.
    display->SetShadowPlane(Handle<platform::Transform>(&shadow->GetTransform()));
    display->SetReflectionPlane(Handle<platform::Transform>(&reflection->GetTransform()));
    display->SetRotation({0, 30, 0});
    auto model = Model("Hero");
    auto lit = SceneObject::Create("Lit", model.Get())->AddComponent<platform::render::SkinnedMeshRenderer>();
    auto mesh = SceneObject::Create("Mesh", model.Get())->AddComponent<platform::render::MeshRenderer>();
    mesh->SetShadowCastingMode(platform::render::ShadowCastingMode::Off);
    auto arm = model->GetChild(0)->GetComponent<platform::render::SkinnedMeshRenderer>();
    display->Show(model.Get(), display->ShowCamera());

    // Only the skinned renderers that cast no shadow are switched on (and remembered).
    EXPECT_EQ(arm->GetShadowCastingMode(), platform::render::ShadowCastingMode::On);
    EXPECT_EQ(lit->GetShadowCastingMode(), platform::render::ShadowCastingMode::On);
    EXPECT_EQ(mesh->GetShadowCastingMode(), platform::render::ShadowCastingMode::Off);
    // Just the arm is counted: the second skinned renderer already casts shadows, and the plain
    // mesh is not skinned, so its setting is left alone.
    EXPECT_EQ(display->ShadowRendererCount(), 1u);
    ExpectNear(shadow->GetTransform().Position(), model->GetTransform().Position(), "shadow");
    EXPECT_TRUE(reflection->GetTransform().Rotation() == model->GetTransform().Rotation());

    // A later turn moves the model, not the planes.
    const Quaternion placed = reflection->GetTransform().Rotation();
    display->SetRotation({0, 90, 0});
    EXPECT_TRUE(model->GetTransform().Rotation() == Quaternion::Euler(0, 90, 0));
    EXPECT_TRUE(reflection->GetTransform().Rotation() == placed);

    // Clearing restores what was changed and nothing else: the arm goes back to casting no shadow,
    // and the renderer that cast one from the start keeps doing so.
    display->ClearShow();
    EXPECT_EQ(arm->GetShadowCastingMode(), platform::render::ShadowCastingMode::Off);
    EXPECT_EQ(lit->GetShadowCastingMode(), platform::render::ShadowCastingMode::On);
}

TEST_F(DisplayTest, AFitRootUndoesTheWorldScaleButNeverDividesByZero) {
    auto display = Display();
    display->GetTransform().SetLocalScale({2, 2, 2});
    auto holder = SceneObject::Create("Holder");
    // The root's scale becomes the display's scale divided by that of its parent: 2 / 4 = 0.5 on y
    // and 2 / 0.5 = 4 on z. On x the parent is 0, so the root gets 1 there and one warning is
    // logged.
    holder->GetTransform().SetLocalScale({0, 4, 0.5f});  // mid-way through a scale-from-0 tween on x
    auto root = SceneObject::Create("FitRoot", holder.Get());
    display->SetFitScaleRoot(Handle<platform::Transform>(&root->GetTransform()));
    auto model = Model("Hero");
    display->Show(model.Get(), display->ShowCamera());
    EXPECT_EQ(model->Parent(), root.Get());
    ExpectNear(root->GetTransform().LocalScale(), {1, 0.5f, 4}, "fit");
    EXPECT_EQ(log().Count(LogLevel::Warning), 1u);
}

TEST_F(DisplayTest, MissingPiecesAreLoggedAndChangeNothing) {
    auto display = Display();
    auto model = Model("Hero");
    display->Show(nullptr, display->ShowCamera());
    display->Show(model.Get(), nullptr);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"必须设置显示对象", "必须设置参考摄像机"}));
    // The checks run before anything is taken or changed: no texture is held and the model is
    // still inactive.
    EXPECT_EQ(Outstanding(), 0);
    EXPECT_FALSE(model->ActiveSelf());

    log().Clear();
    auto bare = SceneObject::Create("Bare", canvas.Get(), TransformKind::RectTransform);
    // The object is active, so adding the component runs its start-up check at once, and the
    // missing camera is logged without a frame having to pass.
    bare->AddComponent<UI3DDisplay>();
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "Bare ShowCamera == null 这是不允许的 请检查 建议直接使用默认预制 不要自己修改"});
}

TEST_F(DisplayTest, AnAuthoredModelIsShownBeforeTheFirstFrame) {
    auto o = SceneObject::Create("Display", canvas.Get(), TransformKind::RectTransform);
    o->SetActive(false);
    o->AddComponent<platform::ui::RawImage>();
    auto camera = SceneObject::Create("ShowCamera", o.Get())->AddComponent<Camera>();
    auto display = o->AddComponent<UI3DDisplay>();
    display->SetShowCamera(camera);
    auto model = Model("Hero");
    // Set while the object is still inactive, so that creation already finds a model and leaves
    // the camera on. The texture is checked after the first frame.
    display->SetAuthoredShow(model, camera);
    o->SetActive(true);
    EXPECT_TRUE(camera->Enabled());  // a model is set: not switched off on creation
    Frames(1);
    EXPECT_EQ(display->ShowObject(), model.Get());
    EXPECT_EQ(Outstanding(), 1);
}

TEST_F(DisplayTest, ARecordRestoresItsRendererAndLeavesWithTheCameraSubtree) {
    auto display = Display();
    auto* ctrlObject = display->ShowCamera()->GetSceneObject();
    auto ctrl = ctrlObject->GetComponent<UI3DDisplayCamera>();
    auto part = SceneObject::Create("Part", ctrlObject);
    part->SetLayer(3);
    auto renderer = part->AddComponent<platform::render::MeshRenderer>();
    renderer->SetEnabled(false);
    auto record = part->AddComponent<UI3DDisplayRecord>();
    // Notes the layer, 3, and the disabled state as they are at this moment. The two lines below
    // change both, and destroying the record must put them back.
    record->Initialize(renderer, ctrl);
    part->SetLayer(kLayer);
    renderer->SetEnabled(true);
    platform::DestroyImmediate(record.Get());
    EXPECT_EQ(part->Layer(), 3);
    EXPECT_FALSE(renderer->Enabled());

    // Moved out of the camera's subtree: it goes (at the end of the frame), restoring as it goes.
    auto again = part->AddComponent<UI3DDisplayRecord>();
    again->Initialize(renderer, ctrl);
    part->SetLayer(kLayer);
    auto deeper = SceneObject::Create("Deeper", ctrlObject);
    part->GetTransform().SetParent(&deeper->GetTransform());  // still below the camera: stays
    Frames(1);
    EXPECT_TRUE(again);
    part->GetTransform().SetParent(nullptr);
    // The check runs with the frame: the move to another parent below the camera was accepted,
    // while leaving the subtree removes the record, which puts the part back on layer 3 without
    // logging anything.
    Frames(1);
    EXPECT_FALSE(again);
    EXPECT_TRUE(log().Entries().empty());
    EXPECT_EQ(part->Layer(), 3);
}

// ---- input ----

class DisplayInputTest : public DisplayTest {
  protected:
    void Step(double dt = 1.0 / 60.0) { world().Step(dt); }
    // Steps until the scripted input is used up. The frame time is a parameter because the angle
    // of a drag depends on it.
    void RunQueued(double dt = 1.0 / 60.0) {
        while (ScriptedInput::Pending() > 0)
            Step(dt);
    }
    // Presses at the display's centre and releases `moved` away.
    void PressAndRelease(Vector2 moved) {
        ScriptedInput::Press({256, 256});
        // The release lands a chosen distance away from the press, so a test can probe the limit
        // between a click and a drag.
        ScriptedInput::Release(Vector2{256, 256} + moved);
        RunQueued();
    }
    std::vector<std::string> clicks;
    // Writes a click as "hit>target", with "-" for a null object. The action captures the fixture,
    // so it may be called only while the test is running.
    UI3DDisplay::ClickAction Recorder() {
        return UI3DDisplay::ClickAction([this](SceneObject* hit, SceneObject* target) {
            clicks.push_back((hit ? hit->Name() : "-") + ">" + (target ? target->Name() : "-"));
        });
    }
};

TEST_F(DisplayInputTest, ADragTurnsTheModelBySpeedPixelsAndFrameTime) {
    auto display = Display();
    display->SetRotation({0, 0, 30});
    auto model = Model("Hero");
    display->Show(model.Get(), display->ShowCamera());
    // The pointer moves 100 pixels to the right in a frame of 0.02 s, a product of 2, and the
    // model turns by -20: the speed factor is 10 and a drag to the right counts as negative.
    ScriptedInput::Drag({200, 256}, {300, 256}, 1);
    RunQueued(0.02);
    EXPECT_FLOAT_EQ(display->DragRotation(), -20);
    const Quaternion r = Quaternion::Euler(0, 0, 30);
    // The turn is applied on top of the display's own rotation, around that rotation's up axis, so
    // a tilted model spins about its tilted axis.
    EXPECT_TRUE(model->GetTransform().Rotation() == r * Quaternion::AngleAxis(-20, r * Vector3::up()));

    display->SetCanDrag(false);
    ScriptedInput::Drag({200, 256}, {300, 256}, 1);
    RunQueued(0.02);
    EXPECT_FLOAT_EQ(display->DragRotation(), -20);
    // Resetting drops the dragged angle but keeps the configured 30° tilt; it does not go back to
    // no rotation at all.
    display->ResetRotation();
    EXPECT_TRUE(model->GetTransform().Rotation() == r);
}

TEST_F(DisplayInputTest, ATapWithinTheClickOffsetOnTheModelCallsTheClickCallbacks) {
    auto display = Display();
    auto model = Model("Hero");
    display->Show(model.Get(), display->ShowCamera());
    display->AddClickEvent(Recorder());
    // The limit is 50 pixels on each axis, inclusive, and not a distance: (50, -50) is about 71
    // pixels away and still a click, while 51 on one axis alone is not.
    PressAndRelease({50, -50});
    EXPECT_EQ(clicks, std::vector<std::string>{"Hero>Hero"});
    PressAndRelease({51, 0});
    PressAndRelease({0, -51});
    EXPECT_EQ(clicks, std::vector<std::string>{"Hero>Hero"});
    // Nothing under the pointer: no callback.
    auto box = model->GetComponent<platform::physics::BoxCollider>();
    box->SetEnabled(false);
    ScriptedInput::Tap({256, 256});
    RunQueued();
    EXPECT_EQ(clicks.size(), 1u);
    box->SetEnabled(true);

    // A throwing callback is logged; the handler returns normally.
    UI3DDisplay::ClickAction failing(
        [](SceneObject*, SceneObject*) { throw InvalidOperationError("click failed"); });
    display->AddClickEvent(failing);
    ScriptedInput::Tap({256, 256});
    RunQueued();
    // The recorder was added first and still hears the tap; the exception from the callback after
    // it becomes one logged error.
    EXPECT_EQ(clicks.size(), 2u);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("click failed"), std::string::npos);
}

TEST_F(DisplayInputTest, TheTapIsMappedFromTheRectangleToTheTexturePixels) {
    // The 512-pixel texture is drawn into a 256-unit rectangle: a sphere of radius 1 at 10 units in front
    // of a 60° camera is 44 texture pixels wide each way, so 22 units on the screen.
    auto display = Display({256, 256});
    auto model = Model("Ball", true);
    display->Show(model.Get(), display->ShowCamera());
    platform::physics::RaycastHit hit;
    // 15 units on the screen are 30 texture pixels, inside the ball's 44.
    EXPECT_TRUE(display->Raycast({256 + 15, 256}, hit));
    EXPECT_TRUE(hit.collider->GetSceneObject() == model);
    // Without the scaling, 30 would lie inside the 44 and count as a hit.
    EXPECT_FALSE(display->Raycast({256 + 30, 256}, hit));  // drawn at 60 texture pixels: beside the ball
    // A miss also clears the result, so the collider found by the earlier call cannot be mistaken
    // for a new hit.
    EXPECT_FALSE(hit.collider);
    EXPECT_FALSE(display->Raycast({256, 256 - 30}, hit));
    // Objects off the display layer are not hit.
    model->SetLayer(0);
    EXPECT_FALSE(display->Raycast({256, 256}, hit));
}

TEST_F(DisplayInputTest, MultipleTargetsArePickedByTheRegisteredObjectAboveTheHit) {
    auto display = Display({512, 512}, true);
    auto stage = Model("Stage");
    // Switched off so that the stage's large box does not catch the taps meant for the target
    // standing on it.
    stage->GetComponent<platform::physics::BoxCollider>()->SetEnabled(false);
    // Targets are placed below the shown object, so adding one before anything is shown is refused
    // with an error.
    display->AddMultipleTarget(stage.Get());
    EXPECT_EQ(Errors(), std::vector<std::string>{"多目标 使用前 需要一个父级对象"});
    log().Clear();
    display->Show(stage.Get(), display->ShowCamera());
    EXPECT_EQ(display->DragTarget(), nullptr);

    // A target with a grandchild that carries the collider and a renderer.
    auto target = SceneObject::Create("Knight");
    auto body = SceneObject::Create("Body", target.Get());
    auto part = SceneObject::Create("Shield", body.Get());
    part->AddComponent<platform::render::MeshRenderer>();
    part->AddComponent<platform::physics::BoxCollider>()->SetSize({20, 20, 1});
    display->AddMultipleTarget(target.Get(), nullptr, &stage->GetTransform());
    EXPECT_EQ(target->Parent(), stage.Get());
    ExpectNear(target->GetTransform().LocalPosition(), {0, 0, 0}, "placed");
    EXPECT_EQ(part->Layer(), kLayer);

    display->AddClickEvent(Recorder());
    ScriptedInput::Tap({256, 256});
    RunQueued();
    // The ray hits the shield, which is not registered itself. The search climbs its parents
    // through the body until it meets the registered knight, and that also becomes the object a
    // drag turns.
    EXPECT_EQ(clicks, std::vector<std::string>{"Shield>Knight"});
    EXPECT_EQ(display->DragTarget(), target.Get());

    // A drag turns the picked target about world up.
    ScriptedInput::Drag({200, 256}, {300, 256}, 1);
    RunQueued(0.02);
    EXPECT_TRUE(target->GetTransform().Rotation() == Quaternion::AngleAxis(-20, Vector3::up()));

    // Removes the knight from the registered targets but not from the scene, so the shield is
    // still hit. The climb then finds no target, ends at the topmost object and names it in the
    // error, which one tap logs twice.
    display->RemoveMultipleTarget(target.Get());
    ScriptedInput::Tap({256, 256});
    RunQueued();
    EXPECT_EQ(clicks.back(), "Shield>-");
    EXPECT_EQ(Errors(), (std::vector<std::string>{"没有找到这个对象 Canvas", "没有找到这个对象 Canvas"}));

    auto single = Display();
    log().Clear();
    single->Show(Model("Other").Get(), single->ShowCamera());
    // A display that was not put in multiple-target mode has no place to keep targets, so adding
    // and removing both just log.
    single->AddMultipleTarget(target.Get());
    single->RemoveMultipleTarget(target.Get());
    EXPECT_EQ(Errors(), (std::vector<std::string>{"多目标模式 未初始化", "多目标模式 未初始化"}));
}

TEST_F(DisplayInputTest, TapsAreProjectedThroughTheCameraThatFramesTheDisplaysCanvas) {
    // A canvas framed by an orthographic camera: its world units are not screen pixels. The model sits under
    // a fit root (world scale 1) and is framed by a look camera of its own.
    auto uiCamera = SceneObject::Create("UICamera")->AddComponent<Camera>();
    uiCamera->GetTransform().SetPosition({0, 0, -100});
    uiCamera->SetOrthographic(true);
    // The orthographic view is 10 world units high, so a canvas position can no longer be read as
    // a screen pixel as it could in the tests above.
    uiCamera->SetOrthographicSize(5);
    auto frame = canvas->AddComponent<platform::ui::Canvas>();
    frame->SetRenderMode(platform::ui::RenderMode::ScreenSpaceCamera);
    frame->SetWorldCamera(uiCamera);
    auto display = Display();
    auto fitRoot = SceneObject::Create("FitRoot", display->GetSceneObject());
    display->SetFitScaleRoot(platform::Handle<platform::Transform>(&fitRoot->GetTransform()));
    auto model = Model("Hero");
    auto look = SceneObject::Create("Look", model.Get());
    look->GetTransform().SetLocalPosition({0, 0, -10});
    display->Show(model.Get(), look->AddComponent<Camera>().Get());
    display->AddClickEvent(Recorder());
    Frames(1);
    ASSERT_EQ(frame->EventCamera(), uiCamera.Get());

    const auto corners = display->GetSceneObject()->GetRectTransform()->GetWorldCorners();
    // Corners 0 and 2 lie opposite each other, so their average is the centre of the display.
    // Projecting it through the canvas camera gives the pixel to tap.
    const Vector2 middle = platform::ui::RectTransformUtility::WorldToScreenPoint(
        uiCamera.Get(), (corners[0] + corners[2]) * 0.5f);
    ScriptedInput::Tap(middle);
    RunQueued();
    EXPECT_EQ(clicks, std::vector<std::string>{"Hero>Hero"});
}

// ---- the loader ----

class DisplayExtendTest : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        loader.Install();
        // The template is detached from the scene, so the tests work with copies of it. It carries
        // one child with a camera and one without, for both outcomes of the camera lookup.
        auto hero = world().Scenes().CreateDetachedObject("Hero");
        hero->AddComponent<platform::render::MeshRenderer>();
        auto look = SceneObject::Create("LookCam", hero.Get());
        look->GetTransform().SetLocalPosition({0, 1, -4});
        look->AddComponent<Camera>()->SetFieldOfView(35);
        SceneObject::Create("NoCamera", hero.Get());
        loader.Add("Hero", hero.Get()->SharedAs<platform::EngineObject>());
    }
    // Adds up the synchronous and asynchronous requests for the model, so a second load shows up
    // whichever way it was made.
    int HeroCalls() const {
        int n = 0;
        for (const auto& c : loader.syncCalls)
            n += c.res == "Hero" ? 1 : 0;
        for (const auto& c : loader.asyncCalls)
            n += c.res == "Hero" ? 1 : 0;
        return n;
    }
    FakeLoader loader;
};

TEST_F(DisplayExtendTest, ShowMakesEachModelOnceAndLooksCamerasUpOnce) {
    auto display = Display();
    auto extend = KAVO3DDisplayExtend::Make(display);
    auto first = extend->Show("Hero");
    ASSERT_TRUE(first);
    EXPECT_EQ(display->ShowObject(), first.Get());
    EXPECT_EQ(display->LookCamera(), display->ShowCamera());
    auto second = extend->Show("Hero", "LookCam");
    // The second call returns the instance that was already made and just switches the camera,
    // whose field of view of 35 is then lent to the show camera.
    EXPECT_TRUE(second == first);
    EXPECT_EQ(HeroCalls(), 1);
    EXPECT_EQ(display->LookCamera()->GetSceneObject()->Name(), "LookCam");
    EXPECT_EQ(display->ShowCamera()->FieldOfView(), 35);

    // Missing cameras: logged once each; the model comes back unshown.
    display->ClearShow();
    // Runs twice to show that a failed camera lookup is remembered: four calls produce two errors.
    // The model is still returned, but it is not shown.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(extend->Show("Hero", "Nowhere") == first);
        EXPECT_TRUE(extend->Show("Hero", "NoCamera") == first);
    }
    EXPECT_EQ(display->ShowObject(), nullptr);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Hero(Clone) 没有找到目标摄像机 Nowhere 请检查",
                                                  "Hero(Clone) 没有找到目标摄像机组件 NoCamera 请检查"}));

    // A template that does not load: null now and later, one attempt.
    log().Clear();
    EXPECT_FALSE(extend->Show("Ghost"));
    // The failure is remembered too: the second call gives null without trying again, so the log
    // still holds the two errors of the first attempt.
    EXPECT_FALSE(extend->Show("Ghost"));
    EXPECT_EQ(log().Count(LogLevel::Error), 2u);  // the factory's and the display loader's
    EXPECT_TRUE(log().Contains(LogLevel::Error, "实例化失败 Ghost  请检查为何没有加载成功 是否配置"));

    // An instance destroyed by someone else is made again.
    platform::DestroyImmediate(first.Get());
    auto again = extend->Show("Hero", "LookCam");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again == first);
    EXPECT_EQ(HeroCalls(), 2);
    EXPECT_EQ(display->LookCamera()->GetSceneObject()->Name(), "LookCam");

    // Without a display there is nothing to show on, so the call returns null and logs instead of
    // dereferencing the null display.
    KAVO3DDisplayExtend orphan(nullptr);
    log().Clear();
    EXPECT_FALSE(orphan.Show("Hero"));
    EXPECT_EQ(Errors(), std::vector<std::string>{"没有3D显示组件"});
}

TEST_F(DisplayExtendTest, OverlappingShowAsyncCallsShareOneInstance) {
    auto display = Display();
    auto extend = KAVO3DDisplayExtend::Make(display);
    // Holds the load back so that both calls overlap: the second one arrives while the first is
    // still waiting and has to join it instead of starting a load of its own.
    loader.SetHoldAsync(true);
    auto a = extend->ShowAsync("Hero", "LookCam");
    auto b = extend->ShowAsync("Hero");
    EXPECT_FALSE(a.IsCompleted());
    EXPECT_FALSE(b.IsCompleted());
    loader.Complete();
    // Completing the load only makes the result available; the frames give the waiting calls the
    // chance to continue.
    Frames(2);
    ASSERT_TRUE(a.IsCompletedSuccessfully());
    ASSERT_TRUE(b.IsCompletedSuccessfully());
    ASSERT_TRUE(a.Result());
    EXPECT_TRUE(a.Result() == b.Result());
    EXPECT_EQ(HeroCalls(), 1);
    EXPECT_EQ(display->ShowObject(), a.Result().Get());
    // Stored: the next one completes at once.
    loader.SetHoldAsync(false);
    auto c = extend->ShowAsync("Hero");
    // The instance is already stored, so the task is finished on return, with no load and no frame
    // in between.
    ASSERT_TRUE(c.IsCompletedSuccessfully());
    EXPECT_TRUE(c.Result() == a.Result());
}

}  // namespace
}  // namespace kavo::test
