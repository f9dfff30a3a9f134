/*
 * Decides whether a pointer position hits a blocking graphic. The base class accepts every
 * position, while the polygon class asks a collider that it looks up on first use and keeps in a
 * handle.
 */
#include "panels/ui_block.h"

#include "platform/document/serialized_fields.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform_utility.h"

namespace kavo {

using platform::physics::Physics2D;
using platform::physics::PolygonCollider2D;

bool UIBlock::IsRaycastLocationValid(Vector2, platform::render::Camera*) const {
    return true;
}

PolygonCollider2D* UIBlockPolygon::Polygon() const {
    // The handle also tests false once the collider is destroyed, so a replacement is picked up on
    // the next test. While there is none, each call searches again.
    if (!polygon) {
        const platform::SceneObject* owner = GetSceneObject();
        polygon = owner ? owner->GetComponent<PolygonCollider2D>() : nullptr;
        Physics2D::Simulate(0);
    }
    return polygon.Get();
}

bool UIBlockPolygon::IsRaycastLocationValid(Vector2 screenPoint,
                                            platform::render::Camera* eventCamera) const {
    const PolygonCollider2D* collider = Polygon();
    if (!collider) return false;
    if (!eventCamera) return collider->OverlapPoint(screenPoint);
    const platform::SceneObject* owner = GetSceneObject();
    const platform::RectTransform* rect = owner ? owner->GetRectTransform() : nullptr;
    if (!rect) return false;
    Vector3 world;
    if (!platform::ui::RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, screenPoint,
                                                                                eventCamera, world))
        return false;
    // The collider test is two-dimensional, so depth is dropped: a world point (3, 4, 10) is
    // tested as (3, 4).
    return collider->OverlapPoint({world.x, world.y});
}

KAVO_COMPONENT(UIBlock, platform::ui::Graphic, platform::ui::ICanvasRaycastFilter);
KAVO_COMPONENT(UIBlockPolygon, UIBlock);

}  // namespace kavo
