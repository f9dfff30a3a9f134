#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/count_down_mgr.h"
#include "panel_root_kit.h"
#include "panels/panel_mgr.h"
#include "panels/ui_block.h"
#include "platform/core/id_source.h"
#include "platform/input/input.h"
#include "platform/physics/polygon_collider_2d.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/screen.h"

namespace kavo {
namespace {

using platform::SceneObject;
using platform::TransformKind;

// Frames of 1/8 s: exact in binary and longer than the countdown's 33 ms tick, so one tick per frame.
constexpr double kFrame = 0.125;

class BlockTest : public test::PanelRootTest {
  protected:
    void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5), kFrame); }
    bool Blocked() const { return mgr->LayerBlockActiveSelf(); }
};

TEST_F(BlockTest, ALongerTimedBlockWinsAndAShorterOneLeavesItRunning) {
    ASSERT_TRUE(StartPanelMgr());
    EXPECT_TRUE(mgr->CanLayerBlockOption());
    EXPECT_EQ(mgr->GetLastRecoverOptionResidueTime(), 0);

    mgr->BanLayerOption(2);
    const float end = mgr->LastRecoverOptionTime();
    EXPECT_TRUE(Blocked());
    EXPECT_FALSE(mgr->CanLayerBlockOption());
    EXPECT_NEAR(mgr->GetLastRecoverOptionResidueTime(), 2, 1e-4);
    Seconds(0.5);
    mgr->BanLayerOption(1);  // ends earlier: the 2 s block goes on
    EXPECT_EQ(mgr->LastRecoverOptionTime(), end);
    Seconds(1.25);
    EXPECT_TRUE(Blocked());
    Seconds(0.5);
    EXPECT_FALSE(Blocked());
    EXPECT_EQ(mgr->GetLastRecoverOptionResidueTime(), 0);

    mgr->BanLayerOption(1);
    const float first = mgr->LastRecoverOptionTime();
    mgr->BanLayerOption(3);  // replaces the 1 s countdown
    EXPECT_FLOAT_EQ(mgr->LastRecoverOptionTime(), first + 2);
    Seconds(2.75);
    EXPECT_TRUE(Blocked());
    Seconds(0.5);
    EXPECT_FALSE(Blocked());

    mgr->BanLayerOption();  // one second
    Seconds(0.75);
    EXPECT_TRUE(Blocked());
    Seconds(0.5);
    EXPECT_FALSE(Blocked());
}

TEST_F(BlockTest, CodesAndTheTimedBlockHoldTheBlockTogether) {
    ASSERT_TRUE(StartPanelMgr());
    // A code held while the timed block ends: on until the code comes back.
    mgr->BanLayerOption(1);
    const int code = mgr->BanLayerOptionForever();
    EXPECT_TRUE(mgr->IsForeverBlock());
    Seconds(1.5);
    EXPECT_TRUE(Blocked());
    EXPECT_LT(mgr->GetLastRecoverOptionResidueTime(), 0);  // past its end, held by the code
    mgr->RecoverLayerOptionForever(code);
    EXPECT_FALSE(Blocked());
    EXPECT_FALSE(mgr->IsForeverBlock());

    // The last code back while the timed block runs: on until the countdown ends.
    const int other = mgr->BanLayerOptionForever();
    mgr->BanLayerOption(1);
    mgr->RecoverLayerOptionForever(other);
    EXPECT_TRUE(Blocked());
    mgr->RecoverLayerOptionForever(0);  // not a code: nothing
    mgr->RecoverLayerOptionForever(other);
    Seconds(1.5);
    EXPECT_FALSE(Blocked());

    // Recover ends everything; an old code coming back later changes nothing.
    const int a = mgr->BanLayerOptionForever();
    mgr->BanLayerOptionForever();
    mgr->BanLayerOption(5);
    mgr->RecoverLayerOption();
    EXPECT_FALSE(Blocked());
    EXPECT_FALSE(mgr->IsForeverBlock());
    EXPECT_EQ(mgr->LastRecoverOptionTime(), 0);
    EXPECT_FALSE(IdSource::Default().IsHeld(a));  // given back
    const int b = mgr->BanLayerOptionForever();
    mgr->RecoverLayerOptionForever(a);
    EXPECT_TRUE(Blocked());
    mgr->RecoverLayerOptionForever(b);
    Seconds(6);  // the removed 5 s countdown does not come back
    EXPECT_FALSE(Blocked());
}

// Codes come from the id source: never 0, never one still held, and given back when returned, so that two
// holders never share a code and a tween's "return 0" cannot end someone's hold.
TEST_F(BlockTest, CodesAreNeverZeroNorSharedAndAreGivenBack) {
    ASSERT_TRUE(StartPanelMgr());
    std::vector<uint32_t> draws = {0, 7, 7, 0, 9, 7};
    size_t next = 0;
    IdSource::Default().SetGenerator([&] { return draws[next++ % draws.size()]; });
    const int first = mgr->BanLayerOptionForever();
    const int second = mgr->BanLayerOptionForever();
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 9);
    mgr->RecoverLayerOptionForever(0);
    mgr->RecoverLayerOptionForever(first);
    EXPECT_TRUE(Blocked());  // the second holder still holds it
    EXPECT_FALSE(IdSource::Default().IsHeld(7));
    mgr->RecoverLayerOptionForever(second);
    EXPECT_FALSE(Blocked());
    IdSource::Default().SetGenerator(nullptr);
}

// A block of no time ends at the next tick and does not linger: a later timed block runs its full time.
TEST_F(BlockTest, ABlockOfNoTimeEndsAndLeavesLaterBlocksWhole) {
    ASSERT_TRUE(StartPanelMgr());
    Seconds(0.5);
    mgr->BanLayerOption(0);
    EXPECT_TRUE(Blocked());
    Seconds(0.25);
    EXPECT_FALSE(Blocked());
    mgr->BanLayerOption(2);
    Seconds(1.5);
    EXPECT_TRUE(Blocked());
    Seconds(0.75);
    EXPECT_FALSE(Blocked());
}

// The countdown runs on game time: a timed block waits while the game is paused.
TEST_F(BlockTest, ATimedBlockWaitsWhileTheTimeScaleIsZero) {
    ASSERT_TRUE(StartPanelMgr());
    mgr->BanLayerOption(1);
    world().GetClock().SetTimeScale(0);
    Seconds(3);
    EXPECT_TRUE(Blocked());
    world().GetClock().SetTimeScale(1);
    Seconds(0.25);
    EXPECT_FALSE(Blocked());
}

TEST_F(BlockTest, CallsBeforeTheBlockExistsKeepTheirBookkeeping) {
    auto early = PanelMgr::Inst();
    const int code = early->BanLayerOptionForever();
    EXPECT_NE(code, 0);
    EXPECT_TRUE(early->IsForeverBlock());
    EXPECT_FALSE(early->LayerBlockActiveSelf());
    early->BanLayerOption(2);
    EXPECT_GT(early->LastRecoverOptionTime(), 0);
    early->RecoverLayerOptionForever(code);
    early->RecoverLayerOption();
    EXPECT_FALSE(early->IsForeverBlock());
    EXPECT_EQ(early->LastRecoverOptionTime(), 0);
}

// ---- the blocking graphics under the event system ----

struct Clicks {
    int count = 0;
};

// A 200 x 200 button in the middle of the Panel layer.
platform::Handle<SceneObject> AddButton(PanelMgr& mgr, Clicks& clicks) {
    auto button = SceneObject::Create("Button", mgr.GetLayerRect(EPanelLayer::Panel)->GetSceneObject(),
                                      TransformKind::RectTransform);
    auto& rect = *button->GetRectTransform();
    rect.SetAnchorMin({0.5f, 0.5f});
    rect.SetAnchorMax({0.5f, 0.5f});
    rect.SetSizeDelta({200, 200});
    button->AddComponent<platform::ui::Image>();
    button->AddComponent<platform::ui::Button>()->onClick.Add([&clicks] { ++clicks.count; });
    return button;
}

TEST_F(BlockTest, TheActiveBlockTakesEveryTapAboveTheLayers) {
    ASSERT_TRUE(StartPanelMgr());
    Clicks clicks;
    AddButton(*mgr, clicks);
    Frames(1);
    const Vector2 middle(540, 1200);
    platform::input::ScriptedInput::Tap(middle);
    Frames(2, kFrame);
    EXPECT_EQ(clicks.count, 1);

    mgr->BanLayerOption(1);
    platform::input::ScriptedInput::Tap(middle);
    Frames(2, kFrame);
    EXPECT_EQ(clicks.count, 0 + 1);
    std::vector<platform::ui::RaycastResult> hits;
    platform::ui::EventSystem::Current().RaycastAll({3, 5}, hits);  // a corner: the block covers it too
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].gameObject->Name(), "LayerBlock");

    Seconds(1.1);
    platform::input::ScriptedInput::Tap(middle);
    Frames(2, kFrame);
    EXPECT_EQ(clicks.count, 2);
}

TEST_F(BlockTest, APolygonBlockTakesOnlyTheTapsInsideItsCollider) {
    ASSERT_TRUE(StartPanelMgr());
    Clicks clicks;
    AddButton(*mgr, clicks);
    // In front of the button: a triangle covering its lower-left half, in the block's local space.
    auto shield = SceneObject::Create("Shield", mgr->GetLayerRect(EPanelLayer::Top)->GetSceneObject(),
                                      TransformKind::RectTransform);
    shield->GetRectTransform()->SetAnchorMin({0.5f, 0.5f});
    shield->GetRectTransform()->SetAnchorMax({0.5f, 0.5f});
    shield->GetRectTransform()->SetSizeDelta({200, 200});
    auto collider = shield->AddComponent<platform::physics::PolygonCollider2D>();
    collider->SetPoints({{-100, -100}, {100, -100}, {-100, 100}});
    shield->AddComponent<platform::ui::CanvasRenderer>();
    shield->AddComponent<UIBlockPolygon>();
    Frames(1);

    struct Tap {
        Vector2 at;
        int clicks;
    };
    // The canvas is hit as an overlay here (its camera sits below it), in screen pixels.
    for (const Tap& t : {Tap{{460, 1120}, 0}, Tap{{620, 1280}, 1}, Tap{{560, 1290}, 1}}) {
        SCOPED_TRACE(t.at.x);
        clicks.count = 0;
        platform::input::ScriptedInput::Tap(t.at);
        Frames(2, kFrame);
        EXPECT_EQ(clicks.count, t.clicks);
    }

    // Without a collider the polygon block takes no hit at all.
    auto bare = SceneObject::Create("Bare", mgr->GetLayerRect(EPanelLayer::Top)->GetSceneObject(),
                                    TransformKind::RectTransform);
    bare->AddComponent<UIBlockPolygon>();
    EXPECT_FALSE(bare->GetComponent<UIBlockPolygon>()->IsRaycastLocationValid({540, 1200}, nullptr));
}

TEST_F(BlockTest, APolygonBlockSeenThroughACameraTestsThePointOnItsPlane) {
    auto camera = SceneObject::Create("Camera")->AddComponent<platform::render::Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    camera->GetSceneObject()->GetTransform().SetPosition({0, 0, -10});
    auto shield = SceneObject::Create("Shield", TransformKind::RectTransform);
    shield->AddComponent<platform::physics::PolygonCollider2D>()->SetPoints({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    auto block = shield->AddComponent<UIBlockPolygon>();
    // The screen's middle sees the world origin: a corner of the square; its upper-right quarter is inside.
    const float w = static_cast<float>(platform::ui::Screen::Current().Width());
    const float h = static_cast<float>(platform::ui::Screen::Current().Height());
    EXPECT_TRUE(block->IsRaycastLocationValid({w / 2 + 10, h / 2 + 10}, camera.Get()));
    EXPECT_FALSE(block->IsRaycastLocationValid({w / 2 - 10, h / 2 + 10}, camera.Get()));
    // The same pixel without a camera is tested as a world point: far outside the square.
    EXPECT_FALSE(block->IsRaycastLocationValid({w / 2 + 10, h / 2 + 10}, nullptr));
    EXPECT_TRUE(block->IsRaycastLocationValid({2, 2}, nullptr));
}

// Exposes the mesh fill.
struct OpenBlock : UIBlock {
    using UIBlock::OnPopulateMesh;
};

TEST_F(BlockTest, TheBlockGraphicDrawsNothingAndCannotBeSwitchedOff) {
    OpenBlock block;
    block.SetRaycastTarget(false);
    EXPECT_TRUE(block.RaycastTarget());
    platform::ui::VertexHelper mesh;
    mesh.AddVert({0, 0, 0}, Color::white());
    block.OnPopulateMesh(mesh);
    EXPECT_EQ(mesh.CurrentVertCount(), 0);
    EXPECT_EQ(block.MaterialForRendering(), nullptr);
    EXPECT_EQ(block.MainTexture(), nullptr);
    EXPECT_TRUE(block.IsRaycastLocationValid({-5000, 7}, nullptr));
}

}  // namespace
}  // namespace kavo
