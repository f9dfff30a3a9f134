// A rigid body: moves its object at the physics step of each fixed step (platform/physics/physics.h).
//
// The integrator is the plain one: velocity += gravity × dt when it uses gravity, then position += velocity
// × dt and a turn of |angularVelocity| × dt radians about the angular velocity's world axis. A kinematic body
// is not moved by the step. Position and rotation are the object's world pose; setting them moves the
// object at once. There are no collisions that push bodies apart: contacts are triggers only.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/engine/quaternion.h"
#include "platform/engine/vector.h"
#include "platform/scene/component.h"

namespace kavo::platform::physics {

class Rigidbody : public Component {
  public:
    Vector3 Velocity() const {
        ThrowIfDestroyed();
        return m_velocity;
    }
    void SetVelocity(Vector3 v) {
        ThrowIfDestroyed();
        m_velocity = v;
    }
    // Radians per second about the vector's direction, in world space.
    Vector3 AngularVelocity() const {
        ThrowIfDestroyed();
        return m_angularVelocity;
    }
    void SetAngularVelocity(Vector3 w) {
        ThrowIfDestroyed();
        m_angularVelocity = w;
    }
    Vector3 Position() const;
    void SetPosition(Vector3 position);
    Quaternion Rotation() const;
    void SetRotation(Quaternion rotation);
    bool IsKinematic() const {
        ThrowIfDestroyed();
        return m_isKinematic;
    }
    void SetIsKinematic(bool kinematic) {
        ThrowIfDestroyed();
        m_isKinematic = kinematic;
    }
    bool UseGravity() const {
        ThrowIfDestroyed();
        return m_useGravity;
    }
    void SetUseGravity(bool use) {
        ThrowIfDestroyed();
        m_useGravity = use;
    }

    // One integration step of `dt` seconds (the physics step calls it for every body it moves).
    void Integrate(float dt, Vector3 gravity);

    void OnEnable() override;
    void OnDisable() override;

    static void DescribeFields(FieldList<Rigidbody>& f);

  private:
    friend class PhysicsWorld;
    Vector3 m_velocity;
    Vector3 m_angularVelocity;
    bool m_isKinematic = false;
    bool m_useGravity = true;
    int m_slot = -1;
};

}  // namespace kavo::platform::physics
