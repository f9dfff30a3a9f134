// The 2D polygon collider's point test, and the screen–rect conversions through cameras.
#include <gtest/gtest.h>

#include "platform/physics/polygon_collider_2d.h"
#include "platform/render/camera.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform_utility.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::SceneObject;
using platform::TransformKind;
using platform::physics::PolygonCollider2D;
using platform::ui::RectTransformUtility;

TEST_F(KavoTest, PolygonColliderHoldsThePointsInsideItsOutline) {
    auto o = SceneObject::Create("Block");
    auto collider = o->AddComponent<PolygonCollider2D>();
    // A U shape: the notch (4..6, 4..10) is outside.
    collider->SetPoints({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 4}, {4, 4}, {4, 10}, {0, 10}});
    struct Case {
        Vector2 p;
        bool inside;
    };
    for (const Case& c :
         {Case{{1, 1}, true}, Case{{5, 2}, true}, Case{{5, 6}, false}, Case{{9, 9}, true},
          Case{{-0.1f, 5}, false}, Case{{10, 5}, true} /* edge */, Case{{0, 0}, true} /* corner */,
          Case{{5, 4}, true} /* the notch's floor */, Case{{11, 11}, false}})
        EXPECT_EQ(collider->OverlapPoint(c.p), c.inside) << c.p.x << "," << c.p.y;

    // Through the transform: moved, turned a quarter, doubled, and the offset.
    o->GetTransform().SetPosition({100, 100, 7});
    o->GetTransform().SetLocalEulerAngles({0, 0, 90});
    o->GetTransform().SetLocalScale({2, 2, 2});
    collider->SetOffset({-5, -5});                                    // the outline centred on the object
    EXPECT_TRUE(collider->OverlapPoint({100 + 2 * 2, 100 + 2 * 2}));  // local (2, -2) → the U's bottom bar
    EXPECT_FALSE(collider->OverlapPoint({100 - 2 * 3, 100}));         // local (0, 3) → in the notch
    EXPECT_TRUE(collider->OverlapPoint({100 - 2 * 3, 100 + 2 * 4}));  // local (4, 3) → the U's right arm

    collider->SetEnabled(false);
    EXPECT_FALSE(collider->OverlapPoint({104, 104}));
    collider->SetEnabled(true);
    collider->SetPoints({{0, 0}, {1, 1}});  // two points enclose nothing
    EXPECT_FALSE(collider->OverlapPoint({100, 100}));
    EXPECT_TRUE(platform::physics::Physics2D::Simulate(0));
}

TEST_F(KavoTest, ScreenPointsMeetRectPlanesThroughCameras) {
    auto rectObject = SceneObject::Create("Panel", TransformKind::RectTransform);
    auto* rt = rectObject->GetRectTransform();
    rt->SetSizeDelta({200, 100});
    rectObject->GetTransform().SetPosition({540, 1200, 50});

    // Overlay (no camera): pixels are world units, whatever the plane's depth.
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {600, 1210}, nullptr, local));
    EXPECT_NEAR(local.x, 60, 1e-3f);
    EXPECT_NEAR(local.y, 10, 1e-3f);
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {640, 1250}, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {641, 1250}, nullptr));

    // A perspective camera straight in front: the screen's centre meets the rect's pivot.
    auto camObject = SceneObject::Create("Cam");
    auto camera = camObject->AddComponent<platform::render::Camera>();
    camObject->GetTransform().SetPosition({540, 1200, -950});
    Vector3 world;
    ASSERT_TRUE(
        RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, {540, 1200}, camera.Get(), world));
    EXPECT_NEAR((world - Vector3{540, 1200, 50}).magnitude(), 0, 1e-2f);
    const Vector2 back = RectTransformUtility::WorldToScreenPoint(camera.Get(), {560, 1210, 50});
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, back, camera.Get(), local));
    EXPECT_NEAR(local.x, 20, 1e-2f);
    EXPECT_NEAR(local.y, 10, 1e-2f);

    // Looking along the plane, or away from it: no point, and the output is left alone.
    camObject->GetTransform().SetLocalEulerAngles({0, 90, 0});
    camera->SetOrthographic(true);
    world = {1, 2, 3};
    EXPECT_FALSE(
        RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, {540, 1200}, camera.Get(), world));
    EXPECT_EQ(world, Vector3(1, 2, 3));
    camObject->GetTransform().SetLocalEulerAngles({0, 180, 0});
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {540, 1200}, camera.Get()));
}

}  // namespace
}  // namespace kavo::test
