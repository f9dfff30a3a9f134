// The 2D polygon collider: a closed outline in its object's local x-y plane, with the point test the input
// block's polygon form asks. There is no 2D physics engine beyond it: the collider reads its transform when
// asked, so Physics2D::Simulate has nothing to bring up to date.
#pragma once

#include <vector>

#include "platform/document/serialized_fields.h"
#include "platform/engine/vector.h"
#include "platform/scene/component.h"

namespace kavo::platform::physics {

class PolygonCollider2D : public Behaviour {
  public:
    PolygonCollider2D() = default;

    // The outline's corners in local space, in order; fewer than three encloses nothing.
    const std::vector<Vector2>& Points() const { return m_points; }
    void SetPoints(std::vector<Vector2> points) { m_points = std::move(points); }
    // Added to every point.
    Vector2 Offset() const { return m_offset; }
    void SetOffset(Vector2 offset) { m_offset = offset; }

    // Whether the world point (its x and y; the collider's plane is its object's local z = 0, seen along z)
    // lies inside the outline: even-odd rule, edges included. A disabled collider or one on an inactive
    // object holds no point.
    bool OverlapPoint(Vector2 worldPoint) const;

    static void DescribeFields(FieldList<PolygonCollider2D>& f);

  private:
    std::vector<Vector2> m_points;
    Vector2 m_offset;
};

// The 2D physics entry points the Parts call.
struct Physics2D {
    // Steps the 2D world by `seconds`; nothing moves in the headless engine. True, as the engine answers
    // for a world it could step.
    static bool Simulate(float seconds);
};

}  // namespace kavo::platform::physics
