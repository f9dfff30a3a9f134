// The interface root of the panel tests: a "KAVORoot" template served by a fake loader, and a fixture that
// starts the countdown service and the panel manager the way the downloaded module does.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "foundation/count_down_mgr.h"
#include "foundation/fake_loader.h"
#include "foundation/mgr_center.h"
#include "foundation/singleton_mgr.h"
#include "panels/panel_mgr.h"
#include "platform/core/id_source.h"
#include "platform/render/camera.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "support/kavo_test.h"

namespace kavo::test {

// Which pieces the root template has; a test leaves one out to see the initialisation refuse it.
struct RootParts {
    bool canvas = true;
    bool scaler = true;
    bool camera = true;
    bool layerRoot = true;
};

// KAVORoot > UICanvas (canvas, scaler) > UICamera (camera), KAVOLayerRoot (stretched over the canvas).
// Detached (a template the scene lookups do not see) unless `inScene`.
inline platform::Handle<platform::SceneObject> BuildKavoRoot(RootParts parts = {}, bool inScene = false) {
    using platform::SceneObject;
    using platform::TransformKind;
    auto& scenes = platform::World::Current().Scenes();
    auto root = inScene ? SceneObject::Create("KAVORoot", TransformKind::RectTransform)
                        : scenes.CreateDetachedObject("KAVORoot", TransformKind::RectTransform);
    auto canvasObject = SceneObject::Create("UICanvas", root.Get(), TransformKind::RectTransform);
    if (parts.canvas) canvasObject->AddComponent<platform::ui::Canvas>();
    if (parts.scaler) canvasObject->AddComponent<platform::ui::CanvasScaler>();
    if (parts.camera) {
        auto camera = SceneObject::Create("UICamera", canvasObject.Get());
        camera->AddComponent<platform::render::Camera>();
    }
    if (parts.layerRoot) {
        auto layerRoot =
            SceneObject::Create("KAVOLayerRoot", canvasObject.Get(), TransformKind::RectTransform);
        auto& rect = *layerRoot->GetRectTransform();
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({1, 1});
        rect.SetSizeDelta({0, 0});
        rect.SetAnchoredPosition({0, 0});
    }
    return root;
}

class PanelRootTest : public KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        IdSource::Default().Reset();
        SingletonMgr::Initialize();
        loader.Install();
    }
    void TearDown() override {
        KavoTest::TearDown();
        IdSource::Default().SetGenerator(nullptr);
        IdSource::Default().Reset();
    }

    // Serves the template, then registers the countdown service and the panel manager; the manager's
    // initialisation result.
    bool StartPanelMgr(RootParts parts = {}) {
        loader.Add("KAVORoot", BuildKavoRoot(parts)->SharedAs<platform::EngineObject>());
        return RegisterManagers();
    }
    bool RegisterManagers() {
        auto center = MgrCenter::Inst();
        if (!CountDownMgr::Inst()->InitedSucceed()) {
            EXPECT_TRUE(center->Register(CountDownMgr::Inst()).Result());
        }
        auto init = center->Register(PanelMgr::Inst());
        EXPECT_TRUE(init.IsCompleted());
        mgr = PanelMgr::Inst();
        return init.IsCompleted() && init.Result();
    }

    FakeLoader loader;
    std::shared_ptr<PanelMgr> mgr;
};

}  // namespace kavo::test
