/*
 * Checks how the panel manager sets itself up on a UI root object, how it reports a root that
 * lacks a piece, and what it leaves behind when disposed. The root comes through the fake loader
 * or already stands in the scene; the manager builds its layers under it, and the tests read the
 * resulting transforms, camera, canvas and safe area back through mgr. Disposal keeps the root
 * alive, so tests that start the manager several times must dispose it, release and destroy the
 * root, and run a frame before the next round.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/count_down_mgr.h"
#include "foundation/kavo_load_helper.h"
#include "foundation/singleton_mgr.h"
#include "panel_root_kit.h"
#include "panels/panel_mgr.h"
#include "panels/ui_bind_helper.h"
#include "panels/ui_block.h"
#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_graph.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/screen.h"

namespace kavo {
namespace {

using platform::LogLevel;
using platform::RectTransform;
using platform::SceneObject;
using platform::ui::Screen;
using platform::ui::ScreenOrientation;

// Names come in sibling order, which matters here: in a canvas, later siblings draw over earlier
// ones.
std::vector<std::string> ChildNames(const SceneObject& parent) {
    std::vector<std::string> names;
    for (int i = 0; i < parent.ChildCount(); ++i)
        names.push_back(parent.GetChild(i)->Name());
    return names;
}

using RootTest = test::PanelRootTest;

TEST_F(RootTest, InitialisationBuildsTheLayersUnderTheLoadedRoot) {
    Screen::Current().SetSize(1080, 1920);
    ASSERT_TRUE(StartPanelMgr());
    // Fatal on failure, since the next two lines index the first call.
    ASSERT_EQ(loader.asyncCalls.size(), 1u);
    EXPECT_EQ(loader.asyncCalls[0].pkg, "Common");
    EXPECT_EQ(loader.asyncCalls[0].res, "KAVORoot");

    ASSERT_TRUE(mgr->UIRoot);
    EXPECT_EQ(mgr->UIRoot->Name(), "KAVORoot");  // "(Clone)" taken off
    EXPECT_EQ(mgr->UIRoot->GetScene(), &world().Scenes().KeepAcrossLoadsScene());
    EXPECT_EQ(mgr->UICanvasRoot->Name(), "UICanvas");
    EXPECT_EQ(mgr->UILayerRoot->GetSceneObject()->Name(), "KAVOLayerRoot");

    const SceneObject& layerRoot = *mgr->UILayerRoot->GetSceneObject();
    // The order is exact: Top is the last layer and so covers the others, and the block comes
    // after it to cover them all.
    EXPECT_EQ(ChildNames(layerRoot),
              (std::vector<std::string>{"Layer6-Cache", "Layer5-Bottom", "Layer4-Scene", "Layer3-Panel",
                                        "Layer2-Popup", "Layer1-Tips", "Layer0-Top", "LayerBlock"}));
    // Child index and enum value run in opposite directions. Child 0 is layer 6 (Cache) at z 6000,
    // child 3 is layer 3 (Panel) at z 3000, and child 6 is layer 0 (Top) at z 0.
    for (int i = 0; i < 7; ++i) {
        const auto layer = static_cast<EPanelLayer>(6 - i);
        RectTransform* rect = layerRoot.GetChild(i)->GetRectTransform();
        EXPECT_EQ(mgr->GetLayerRect(layer), rect);
        EXPECT_FLOAT_EQ(rect->LocalPosition().z, (6 - i) * 1000.0f);
        EXPECT_EQ(rect->AnchorMin(), Vector2(0, 0));
        EXPECT_EQ(rect->AnchorMax(), Vector2(1, 1));
        EXPECT_EQ(rect->SizeDelta(), Vector2(0, 0));
    }
    EXPECT_EQ(mgr->UICache(), mgr->GetLayerRect(EPanelLayer::Cache));
    EXPECT_EQ(mgr->UIPanel(), mgr->GetLayerRect(EPanelLayer::Panel));

    // Index 7 follows the seven layers. The block exists from the start but stays inactive until
    // something turns it on.
    auto block = layerRoot.GetChild(7);
    EXPECT_FALSE(block->ActiveSelf());
    EXPECT_FALSE(mgr->LayerBlockActiveSelf());
    EXPECT_TRUE(block->GetComponent<UIBlock>());
    EXPECT_TRUE(block->GetComponent<platform::ui::CanvasRenderer>());
    EXPECT_EQ(block->GetRectTransform()->AnchorMax(), Vector2(1, 1));
    EXPECT_EQ(block->GetRectTransform()->OffsetMin(), Vector2(0, 0));

    EXPECT_EQ(mgr->UICanvas->GetRenderMode(), platform::ui::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(mgr->UICanvas->WorldCamera(), mgr->UICamera.Get());
    auto scaler = mgr->UICanvasRoot->GetComponent<platform::ui::CanvasScaler>();
    EXPECT_EQ(scaler->UiScaleMode(), platform::ui::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->ReferenceResolution(), Vector2(1080, 1920));
    const Vector3 layerPos = mgr->UILayerRoot->LocalPosition();
    EXPECT_EQ(mgr->UICamera->GetSceneObject()->GetTransform().LocalPosition(),
              Vector3(layerPos.x, layerPos.y, -1000));
    // Clearing only depth keeps what earlier cameras drew, so the UI appears over it.
    EXPECT_EQ(mgr->UICamera->ClearFlags(), platform::render::CameraClearFlags::Depth);
    EXPECT_TRUE(mgr->UICamera->Orthographic());
    EXPECT_FALSE(PanelMgr::BindInit());  // no record source in this test
}

// The root is put in the scene before the managers are registered, so the manager finds it during
// its initialisation and the loader's call list stays empty.
TEST_F(RootTest, AnActiveRootInTheSceneIsUsedWithoutLoading) {
    auto root = test::BuildKavoRoot({}, /*inScene=*/true);
    ASSERT_TRUE(RegisterManagers());
    EXPECT_TRUE(loader.asyncCalls.empty());
    EXPECT_EQ(mgr->UIRoot, root);
    EXPECT_EQ(root->Name(), "KAVORoot");
    EXPECT_NE(mgr->GetLayerRect(EPanelLayer::Top), nullptr);
}

TEST_F(RootTest, AMissingPieceOfTheRootEndsTheInitialisationWithItsError) {
    struct Case {
        test::RootParts parts;
        bool serve;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{}, false, "初始化错误 没有找到UIRoot"},
        {{.canvas = false}, true, "初始化错误 没有找到Canvas"},
        {{.layerRoot = false}, true, "初始化错误 没有找到UILayerRoot"},
        {{.camera = false}, true, "初始化错误 没有找到UICamera"},
        {{.scaler = false}, true, "初始化错误 没有找到UICanvasRoot - CanvasScaler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Set in each round because the mode outlasts a case: the first case makes the load fail,
        // while the later ones need a root that loads but lacks one piece.
        loader.SetMode("KAVORoot", c.serve ? test::FakeLoader::Mode::Succeed : test::FakeLoader::Mode::Fail);
        if (c.serve) loader.Add("KAVORoot", test::BuildKavoRoot(c.parts)->SharedAs<platform::EngineObject>());
        log().Clear();
        EXPECT_FALSE(RegisterManagers());
        EXPECT_TRUE(log().Contains(LogLevel::Error, c.error));
        EXPECT_TRUE(log().Contains(LogLevel::Error, "PanelMgr 初始化失败"));
        // Drops the initialisation errors, so that the exact comparison below sees only what
        // GetLayerRect logs.
        log().Clear();
        EXPECT_EQ(mgr->GetLayerRect(EPanelLayer::Panel), nullptr);
        EXPECT_EQ(log().Texts(LogLevel::Error), std::vector<std::string>{"没有这个层级 请检查 Panel"});
        if (!c.parts.scaler) {  // the canvas was switched before the scaler was looked for
            EXPECT_EQ(mgr->UICanvas->GetRenderMode(), platform::ui::RenderMode::ScreenSpaceCamera);
        }
        EXPECT_EQ(PanelMgr::SafeArea(), Rect());
        mgr->Dispose();
        // The guard is for the first case, where the load failed and there is no root to release.
        if (mgr->UIRoot) {  // the next case serves another template
            KAVOLoadHelper::ReleaseInstantiate(mgr->UIRoot);
            platform::Destroy(mgr->UIRoot);
        }
        Frames(1);
    }
}

TEST_F(RootTest, LayersWithoutARectangleLogTheirName) {
    ASSERT_TRUE(StartPanelMgr());
    log().Clear();
    EXPECT_EQ(mgr->GetLayerRect(EPanelLayer::Any), nullptr);
    EXPECT_EQ(mgr->GetLayerRect(EPanelLayer::Count), nullptr);
    // A value without an enumerator is logged as its number.
    EXPECT_EQ(mgr->GetLayerRect(static_cast<EPanelLayer>(42)), nullptr);
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (std::vector<std::string>{"没有这个层级 请检查 Any", "没有这个层级 请检查 Count",
                                        "没有这个层级 请检查 42"}));
}

TEST_F(RootTest, TheSafeAreaInsetsTheLayerRoot) {
    struct Case {
        const char* name;
        int width, height;
        Rect safe;
        ScreenOrientation orientation;
        Rect expected;
        float left;  // SafeAreaLeft
    };
    using enum ScreenOrientation;
    // The screen's safe rectangle has its origin at the bottom left, while the expected one counts
    // y from the top within 1080 x 1920. In the second case 2400 - 2300 leaves 100 at the top, so
    // y is 100 and the height 1920 - 100 = 1820. In landscape the right inset is 2400 - 120 - 2200
    // = 80; the width loses only the larger inset, 1080 - 120 = 960.
    const std::vector<Case> cases = {
        {"whole screen", 1080, 1920, {0, 0, 1080, 1920}, Portrait, {0, 0, 1080, 1920}, 0},
        {"top 100 px unsafe", 1080, 2400, {0, 0, 1080, 2300}, Portrait, {0, 100, 1080, 1820}, 0},
        // Left inset 120, right inset 80: the larger goes into the area; landscape-right reads the right one.
        {"landscape-right", 2400, 1080, {120, 0, 2200, 1080}, LandscapeRight, {120, 0, 960, 1920}, 80},
        {"landscape-left", 2400, 1080, {120, 0, 2200, 1080}, LandscapeLeft, {120, 0, 960, 1920}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen has to be in place before the start, which insets the layer root by the safe
        // area.
        Screen::Current().SetSize(c.width, c.height);
        Screen::Current().SetSafeArea(c.safe);
        Screen::Current().SetOrientation(c.orientation);
        ASSERT_TRUE(StartPanelMgr());
        EXPECT_EQ(PanelMgr::SafeArea(), c.expected);
        EXPECT_FLOAT_EQ(PanelMgr::SafeAreaLeft(), c.left);
        // Left edge in by x, top edge down by y; right and bottom on the parent's edges.
        const RectTransform& layerRoot = *mgr->UILayerRoot;
        EXPECT_EQ(layerRoot.OffsetMin(), Vector2(c.expected.x, 0));
        EXPECT_EQ(layerRoot.OffsetMax(), Vector2(0, -c.expected.y));
        mgr->Dispose();
        KAVOLoadHelper::ReleaseInstantiate(mgr->UIRoot);
        platform::Destroy(mgr->UIRoot);
        Frames(1);
    }
}

TEST_F(RootTest, DisposalDestroysTheLayersAndTheBlockButKeepsTheRoot) {
    ASSERT_TRUE(StartPanelMgr());
    // The reference stays valid after Dispose because the layer root belongs to the UI root, which
    // survives.
    SceneObject& layerRoot = *mgr->UILayerRoot->GetSceneObject();
    // Leaves a ban still running, so disposal has to cope with it.
    mgr->BanLayerOption(5);
    mgr->Dispose();
    // Destruction takes effect with the frame, so the children are counted only afterwards.
    Frames(1);
    EXPECT_EQ(layerRoot.ChildCount(), 0);
    EXPECT_TRUE(mgr->UIRoot);
    // After a failed initialisation the same query logs a missing layer; here it must return null
    // silently.
    log().Clear();
    EXPECT_EQ(mgr->GetLayerRect(EPanelLayer::Top), nullptr);  // the entry is there, its rectangle gone
    EXPECT_TRUE(log().Texts(LogLevel::Error).empty());
    EXPECT_EQ(mgr->UICache(), nullptr);
}

// While the singletons are disposed the countdown service may be gone first: the manager's disposal must
// neither make a new one nor log that it is unavailable.
TEST_F(RootTest, DisposalWithTheSingletonsTouchesNoCountdownServiceThatIsGone) {
    ASSERT_TRUE(StartPanelMgr());
    mgr->BanLayerOption(5);
    // Disposed by hand first, so the test does not depend on the order in which SingletonMgr goes
    // through its instances.
    CountDownMgr::DisposeInst();
    log().Clear();
    SingletonMgr::Dispose();
    EXPECT_FALSE(CountDownMgr::Exist());
    // The streamed text is evaluated only if the check fails, so an empty list is never indexed.
    EXPECT_TRUE(log().Texts(LogLevel::Error).empty()) << log().Texts(LogLevel::Error)[0];
}

// The flag and the safe area first get values other than their defaults, so the checks after the
// restart show that it reset them.
TEST_F(RootTest, HostRestartClearsTheStatics) {
    Screen::Current().SetSafeArea({0, 0, 1080, 2300});
    ASSERT_TRUE(StartPanelMgr());
    PanelMgr::IsLowQuality = true;
    EXPECT_NE(PanelMgr::SafeArea(), Rect());
    RestartHost();
    EXPECT_FALSE(PanelMgr::IsLowQuality);
    EXPECT_FALSE(PanelMgr::BindInit());
    EXPECT_EQ(PanelMgr::SafeArea(), Rect());
}

}  // namespace
}  // namespace kavo
