// 3D colliders: a box, a sphere and a capsule on a scene object, placed by its transform. They take part in
// ray casts (Physics::Raycast, platform/physics/physics.h) and in the trigger contacts of the physics step.
//
// A collider counts while it is enabled on an object active in the hierarchy (it registers with the world's
// PhysicsWorld in OnEnable and leaves in OnDisable). Shapes follow the object's world pose; scale stretches a
// box along its axes, and a sphere or capsule by the largest scale factor that applies to it.
//
// Trigger hooks: a component that also derives from ITriggerHandler hears the contacts of the colliders on
// its own object (see PhysicsWorld for when they are raised).
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/engine/ray.h"
#include "platform/engine/vector.h"
#include "platform/scene/component.h"

namespace kavo::platform::physics {

class Collider;
class Rigidbody;

// The trigger hooks; `other` is the collider met.
class ITriggerHandler {
  public:
    virtual ~ITriggerHandler() = default;
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
};

namespace detail {
// A collider's shape in world space.
struct WorldShape {
    enum class Kind { Box, Sphere, Capsule } kind = Kind::Sphere;
    Vector3 center;
    Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // box: unit axes
    Vector3 half;                                         // box: half extents along the axes
    float radius = 0;                                     // sphere, capsule
    Vector3 a, b;                                         // capsule: the segment's ends
};
bool Overlap(const WorldShape& s, const WorldShape& t);
// The distance along `ray` (direction of length 1) to where it enters the shape; false when it misses, when
// the entry lies beyond maxDistance, or when the ray starts inside the shape.
bool Raycast(const WorldShape& s, const Ray& ray, float maxDistance, float& distance, Vector3& normal);
}  // namespace detail

class Collider : public Behaviour {
  public:
    bool IsTrigger() const {
        ThrowIfDestroyed();
        return m_isTrigger;
    }
    void SetIsTrigger(bool trigger) {
        ThrowIfDestroyed();
        m_isTrigger = trigger;
    }
    // In the object's local space.
    Vector3 Center() const {
        ThrowIfDestroyed();
        return m_center;
    }
    void SetCenter(Vector3 center) {
        ThrowIfDestroyed();
        m_center = center;
    }
    // The rigid body it moves with: on its object or the nearest ancestor; null when static.
    Rigidbody* AttachedRigidbody() const;

    // The first point where `ray` enters this collider within maxDistance (whatever its layer and trigger
    // flag). False for a disabled collider, a miss, or a ray that starts inside.
    bool Raycast(const Ray& ray, float maxDistance, Vector3& point, Vector3& normal, float& distance) const;

    virtual detail::WorldShape GetWorldShape() const = 0;

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(FieldList<Collider>& f);

  private:
    friend class PhysicsWorld;
    bool m_isTrigger = false;
    Vector3 m_center;
    int m_slot = -1;  // index in the world's list while registered
};

class BoxCollider : public Collider {
  public:
    // Local size (1, 1, 1) by default.
    Vector3 Size() const {
        ThrowIfDestroyed();
        return m_size;
    }
    void SetSize(Vector3 size);
    detail::WorldShape GetWorldShape() const override;
    static void DescribeFields(FieldList<BoxCollider>& f);

  private:
    Vector3 m_size = Vector3::one();
};

class SphereCollider : public Collider {
  public:
    float Radius() const {
        ThrowIfDestroyed();
        return m_radius;
    }
    void SetRadius(float radius);
    detail::WorldShape GetWorldShape() const override;
    static void DescribeFields(FieldList<SphereCollider>& f);

  private:
    float m_radius = 0.5f;
};

class CapsuleCollider : public Collider {
  public:
    float Radius() const {
        ThrowIfDestroyed();
        return m_radius;
    }
    void SetRadius(float radius);
    // The whole length, end caps included; below 2 × radius it is a sphere.
    float Height() const {
        ThrowIfDestroyed();
        return m_height;
    }
    void SetHeight(float height);
    // The local axis it lies along: 0 x, 1 y (default), 2 z.
    int Direction() const {
        ThrowIfDestroyed();
        return m_direction;
    }
    void SetDirection(int axis);
    detail::WorldShape GetWorldShape() const override;
    static void DescribeFields(FieldList<CapsuleCollider>& f);

  private:
    float m_radius = 0.5f;
    float m_height = 2;
    int m_direction = 1;
};

}  // namespace kavo::platform::physics
