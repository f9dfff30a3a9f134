// The blocking graphics: invisible, drawn as nothing, and always a raycast target. UIBlock takes every hit
// on its rectangle (the panel manager's "LayerBlock" carries one); UIBlockPolygon only those inside the 2D
// polygon collider of its own object, for template areas that are not rectangles. Both mark their object
// shaded in the frame snapshot.
#pragma once

#include "platform/core/engine_object.h"
#include "platform/engine/vector.h"
#include "platform/physics/polygon_collider_2d.h"
#include "platform/ui/frame_snapshot.h"
#include "platform/ui/graphic.h"

namespace kavo {

class UIBlock : public platform::ui::Graphic,
                public platform::ui::ICanvasRaycastFilter,
                public platform::ui::ISnapshotShaded {
  public:
    UIBlock() = default;

    // Always a target; writes are ignored.
    bool RaycastTarget() const override { return true; }
    void SetRaycastTarget(bool) override {}
    // Nothing to rebuild.
    void SetAllDirty() override {}
    void SetLayoutDirty() override {}
    void SetVerticesDirty() override {}
    void SetMaterialDirty() override {}
    platform::render::Material* MaterialForRendering() override { return nullptr; }
    platform::assets::Texture* MainTexture() const override { return nullptr; }

    bool IsRaycastLocationValid(Vector2 screenPoint, platform::render::Camera* eventCamera) const override;

  protected:
    void OnPopulateMesh(platform::ui::VertexHelper& vh) override { vh.Clear(); }
};

class UIBlockPolygon : public UIBlock {
  public:
    UIBlockPolygon() = default;

    // Without an event camera the screen point itself is tested; otherwise the point where the camera's ray
    // meets the rectangle's plane (false when it does not). An object without a polygon collider takes no
    // hit.
    bool IsRaycastLocationValid(Vector2 screenPoint, platform::render::Camera* eventCamera) const override;

  private:
    // The collider of the own object, taken (and the 2D world stepped by 0 s) when not yet taken or gone.
    platform::physics::PolygonCollider2D* Polygon() const;

    mutable platform::Handle<platform::physics::PolygonCollider2D> polygon;
};

}  // namespace kavo
