// The screen, root canvases and their scalers, cameras, and the raycaster walking canvases in their order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/event_system/event_system.h"
#include "platform/ui/frame_snapshot.h"
#include "platform/ui/image.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"
#include "support/kavo_test.h"
#include "support/temp_dir.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo::test {
namespace {
namespace canvas_test {

using platform::Handle;
using platform::SceneObject;
using platform::TransformKind;
using platform::input::ScriptedInput;
using platform::render::Camera;
namespace ui = platform::ui;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CanvasTest : public KavoTest {
  protected:
    // A root canvas object with a canvas (and a scaler when `reference` is given).
    Handle<ui::Canvas> MakeCanvas(const std::string& name,
                                  ui::RenderMode mode = ui::RenderMode::ScreenSpaceOverlay) {
        auto o = SceneObject::Create(name, TransformKind::RectTransform);
        auto canvas = o->AddComponent<ui::Canvas>();
        canvas->SetRenderMode(mode);
        return canvas;
    }
    // A full-canvas button under `parent`, counting its clicks into `clicks`.
    Handle<ui::Button> FullButton(SceneObject& parent, const std::string& name, int& clicks) {
        auto o = SceneObject::Create(name, &parent, TransformKind::RectTransform);
        auto* rt = o->GetRectTransform();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({0, 0});
        o->AddComponent<ui::Image>();
        auto button = o->AddComponent<ui::Button>();
        button->onClick.Add([&clicks] { ++clicks; });
        return button;
    }
    void Tap(Vector2 p) {
        ScriptedInput::Tap(p);
        world().Step(1.0 / 60.0);
    }
};

TEST_F(CanvasTest, ScreenDefaultsToAPortraitPhoneAndRefusesBadValues) {
    auto& screen = ui::Screen::Current();
    EXPECT_EQ(screen.Width(), 1080);
    EXPECT_EQ(screen.Height(), 2400);
    EXPECT_EQ(screen.SafeArea(), Rect(0, 0, 1080, 2400));
    EXPECT_EQ(screen.Orientation(), ui::ScreenOrientation::Portrait);

    screen.SetSafeArea({0, 0, 1080, 2300});
    screen.SetSize(2400, 1080);  // a new size reports a whole safe area
    EXPECT_EQ(screen.SafeArea(), Rect(0, 0, 2400, 1080));
    EXPECT_THROW(screen.SetSize(0, 100), ArgumentError);
    EXPECT_THROW(screen.SetSafeArea({0, 0, -1, 10}), ArgumentError);
    EXPECT_THROW(screen.SetSafeArea({std::nanf(""), 0, 1, 10}), ArgumentError);
    EXPECT_EQ(screen.Width(), 2400);
    EXPECT_EQ(screen.SafeArea(), Rect(0, 0, 2400, 1080));

    // A fresh world has a fresh screen.
    platform::World::Reset();
    EXPECT_EQ(ui::Screen::Current().Width(), 1080);
}

TEST_F(CanvasTest, RunnerTextsParseOrAreRefused) {
    EXPECT_EQ(ui::ParseScreenSize("1080x2400"), (std::pair{1080, 2400}));
    for (const char* bad : {"1080", "0x10", "10x", "x10", "10x-5", "1.5x10"})
        EXPECT_FALSE(ui::ParseScreenSize(bad)) << bad;
    EXPECT_EQ(ui::ParseSafeArea("0,100,1080,2300"), Rect(0, 100, 1080, 2300));
    for (const char* bad : {"0,0,1", "0,0,1,2,3", "0,0,-1,2", "a,0,1,1", "0,0,1,inf"})
        EXPECT_FALSE(ui::ParseSafeArea(bad)) << bad;
    EXPECT_EQ(ui::ParseScreenOrientation("landscape-right"), ui::ScreenOrientation::LandscapeRight);
    EXPECT_FALSE(ui::ParseScreenOrientation("sideways"));
}

TEST_F(CanvasTest, RootCanvasSizesItsRectToTheScreenOverItsScaleFactor) {
    auto canvas = MakeCanvas("Root");
    auto scaler = canvas->GetSceneObject()->AddComponent<ui::CanvasScaler>();
    scaler->SetUiScaleMode(ui::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080, 1920});
    auto* rt = canvas->GetSceneObject()->GetRectTransform();

    struct Case {
        int w, h;
        float match;
        ui::CanvasScaler::ScreenMatchMode mode;
        float factor;
    };
    using M = ui::CanvasScaler::ScreenMatchMode;
    for (const Case& c :
         {Case{1080, 2400, 0, M::MatchWidthOrHeight, 1.0f}, Case{1080, 2400, 1, M::MatchWidthOrHeight, 1.25f},
          Case{2160, 3840, 0.5f, M::MatchWidthOrHeight, 2.0f},
          // halfway between ratios 1 and 4 by their logarithms: 2
          Case{1080, 7680, 0.5f, M::MatchWidthOrHeight, 2.0f}, Case{1080, 2400, 0, M::Expand, 1.0f},
          Case{1080, 2400, 0, M::Shrink, 1.25f}}) {
        scaler->SetScreenMatchMode(c.mode);
        scaler->SetMatchWidthOrHeight(c.match);
        ui::Screen::Current().SetSize(c.w, c.h);  // the canvas follows at once
        EXPECT_NEAR(canvas->ScaleFactor(), c.factor, 1e-4f) << c.w << "x" << c.h;
        EXPECT_NEAR(rt->GetRect().width, c.w / c.factor, 1e-2f);
        EXPECT_NEAR(rt->GetRect().height, c.h / c.factor, 1e-2f);
        // An overlay's world units are pixels: its corners are the screen's.
        const auto corners = rt->GetWorldCorners();
        ExpectNear(corners[0], {0, 0, 0}, 1e-2f);
        ExpectNear(corners[2], {static_cast<float>(c.w), static_cast<float>(c.h), 0}, 1e-2f);
    }

    // Without a scaler the canvas keeps its own factor; a nested canvas is not laid out.
    scaler->SetEnabled(false);
    canvas->SetScaleFactor(2);
    EXPECT_NEAR(rt->GetRect().width, 540, 1e-3f);
    auto inner = SceneObject::Create("Inner", canvas->GetSceneObject(), TransformKind::RectTransform);
    inner->GetRectTransform()->SetSizeDelta({10, 10});
    auto nested = inner->AddComponent<ui::Canvas>();
    EXPECT_FALSE(nested->IsRootCanvas());
    EXPECT_EQ(nested->RootCanvas(), canvas.Get());
    EXPECT_EQ(inner->GetRectTransform()->SizeDelta(), Vector2(10, 10));
}

TEST_F(CanvasTest, CameraConversionsRoundTripThroughTheScreen) {
    auto o = SceneObject::Create("Cam");
    auto camera = o->AddComponent<Camera>();
    o->GetTransform().SetPosition({10, 20, -50});
    o->GetTransform().SetRotation(Quaternion::Euler(0, 30, 0));
    for (bool ortho : {true, false}) {
        camera->SetOrthographic(ortho);
        camera->SetOrthographicSize(600);
        const Vector3 world = camera->ScreenToWorldPoint({300, 1800, 40});
        ExpectNear(camera->WorldToScreenPoint(world), {300, 1800, 40}, 1e-2f);
        // The screen's centre lies straight ahead; the ray through it runs along the view.
        ExpectNear(camera->ScreenToWorldPoint({540, 1200, 40}),
                   o->GetTransform().Position() + o->GetTransform().Rotation() * Vector3{0, 0, 40});
        const Ray ray = camera->ScreenPointToRay(Vector2{540, 1200});
        ExpectNear(ray.direction, o->GetTransform().Rotation() * Vector3::forward());
    }
    // Orthographic: the view is 2 × size tall whatever the distance.
    camera->SetOrthographic(true);
    const float top = camera->ScreenToWorldPoint({540, 2400, 5}).y;
    const float bottom = camera->ScreenToWorldPoint({540, 0, 5}).y;
    EXPECT_NEAR(top - bottom, 1200, 1e-2f);
    EXPECT_EQ(Camera::Main(), camera.Get());
}

TEST_F(CanvasTest, RaycasterWalksCanvasesInTheirOrder) {
    int backClicks = 0, frontClicks = 0, looseClicks = 0;
    // Made first, so hierarchy order alone would put it behind; its sorting order puts it in front.
    auto front = MakeCanvas("Front");
    front->SetSortingOrder(5);
    FullButton(*front->GetSceneObject(), "FrontButton", frontClicks);
    auto back = MakeCanvas("Back");
    FullButton(*back->GetSceneObject(), "BackButton", backClicks);
    // A graphic outside any canvas lies behind every canvas.
    auto loose = SceneObject::Create("Loose", TransformKind::RectTransform);
    loose->GetRectTransform()->SetAnchoredPosition({500, 500});
    loose->AddComponent<ui::Image>();
    loose->AddComponent<ui::Button>()->onClick.Add([&] { ++looseClicks; });

    Tap({500, 500});
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);

    front->SetSortingOrder(-1);
    Tap({500, 500});
    EXPECT_EQ(backClicks, 1);

    back->GetSceneObject()->SetActive(false);
    front->GetSceneObject()->SetActive(false);
    Tap({500, 500});
    EXPECT_EQ(looseClicks, 1);
    EXPECT_EQ(frontClicks, 1);
}

TEST_F(CanvasTest, CameraCanvasFollowsItsCameraAndIsHitThroughIt) {
    auto camObject = SceneObject::Create("UICamera");
    auto camera = camObject->AddComponent<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(7);
    camObject->GetTransform().SetPosition({100, -40, 3});
    camObject->GetTransform().SetRotation(Quaternion::Euler(0, 0, 90));

    auto canvas = MakeCanvas("Root", ui::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    canvas->SetPlaneDistance(10);
    EXPECT_EQ(canvas->EventCamera(), camera.Get());
    // Placed in front of the camera, filling its view.
    auto* rt = canvas->GetSceneObject()->GetRectTransform();
    ExpectNear(rt->Position(), {100, -40, 13});
    const auto corners = rt->GetWorldCorners();
    EXPECT_NEAR((corners[1] - corners[0]).magnitude(), 14, 1e-3f);

    // A button over the top quarter of the canvas: a tap at the top of the screen reaches it, through the
    // turned camera; one at the bottom does not.
    int clicks = 0;
    auto button = FullButton(*canvas->GetSceneObject(), "Top", clicks);
    button->GetSceneObject()->GetRectTransform()->SetAnchorMin({0, 0.75f});
    Tap({540, 2300});
    EXPECT_EQ(clicks, 1);
    Tap({540, 100});
    EXPECT_EQ(clicks, 1);
    const auto& hits = ui::EventSystem::Current().LastRaycast();
    EXPECT_TRUE(hits.empty());

    // A camera inside its own canvas cannot frame it: the canvas is then an overlay.
    auto inner = SceneObject::Create("Inner", canvas->GetSceneObject());
    auto innerCamera = inner->AddComponent<Camera>();
    canvas->SetWorldCamera(innerCamera);
    EXPECT_EQ(canvas->EventCamera(), nullptr);
    ExpectNear(rt->Position(), {540, 1200, 0});
    Tap({540, 2300});
    EXPECT_EQ(clicks, 2);
}

TEST_F(CanvasTest, SteadyFramesOverCanvasesAllocateNothing) {
    auto camObject = SceneObject::Create("UICamera");
    auto camera = camObject->AddComponent<Camera>();
    camera->SetOrthographic(true);
    auto cameraCanvas = MakeCanvas("CameraRoot", ui::RenderMode::ScreenSpaceCamera);
    cameraCanvas->SetWorldCamera(camera);
    auto scaler = cameraCanvas->GetSceneObject()->AddComponent<ui::CanvasScaler>();
    scaler->SetUiScaleMode(ui::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    auto overlay = MakeCanvas("Overlay");
    int clicks = 0;
    for (int i = 0; i < 20; ++i)
        FullButton(*(i % 2 ? overlay : cameraCanvas)->GetSceneObject(), "B" + std::to_string(i), clicks);
    auto tap = [&] { Tap({540, 1200}); };
    for (int i = 0; i < 5; ++i)
        tap();
    tools::AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        tap();
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_EQ(clicks, 105);
}

// The picture is for people; what is checked is that the file is whole or not there at all.
TEST_F(CanvasTest, SnapshotReplacesItsFileWholeOrLeavesItAlone) {
    auto canvas = MakeCanvas("Root");
    int clicks = 0;
    auto button = FullButton(*canvas->GetSceneObject(), "A<&>B", clicks);
    button->GetSceneObject()->AddComponent<ui::Text>()->SetText("OK");
    TempDir dir;
    const auto file = dir / "frame.svg";
    {
        std::ofstream old(file);
        old << "old";
    }
    const auto written = ui::WriteFrameSnapshot(file);
    ASSERT_TRUE(written.ok) << written.message;
    std::ifstream in(file);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("A&lt;&amp;&gt;B"), std::string::npos);  // names are escaped, not markup
    EXPECT_FALSE(std::filesystem::exists(dir / "frame.svg.tmp"));

    const auto refused = ui::WriteFrameSnapshot(dir / "missing" / "frame.svg");
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// A rich-text label (a badge's count) is a text like any other: written in as it reads, without its tags.
TEST_F(CanvasTest, SnapshotWritesPlainAndRichTexts) {
    auto canvas = MakeCanvas("Root");
    auto label = [&](const char* name) {
        return SceneObject::Create(name, canvas->GetSceneObject(), TransformKind::RectTransform);
    };
    label("Plain")->AddComponent<ui::Text>()->SetText("OK");
    label("Rich")->AddComponent<ui::RichText>()->SetText("<b>7</b>");
    const std::string svg = ui::RenderFrameSnapshot();
    EXPECT_NE(svg.find("class=\"text\">OK</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("class=\"text\">7</text>"), std::string::npos) << svg;
}

}  // namespace canvas_test
}  // namespace
}  // namespace kavo::test
