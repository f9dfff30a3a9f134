/*
 * Moves an object through its transform and keeps the body in the physics world's list between
 * OnEnable and OnDisable. The physics step calls Integrate, which reads and writes the same pose
 * that the position and rotation methods expose.
 */
#include "platform/physics/rigidbody.h"

#include <cmath>

#include "platform/document/field_codecs.h"
#include "platform/engine/mathf.h"
#include "platform/physics/physics.h"
#include "platform/scene/transform.h"

namespace kavo::platform::physics {

Vector3 Rigidbody::Position() const {
    return GetTransform().Position();
}

void Rigidbody::SetPosition(Vector3 position) {
    GetTransform().SetPosition(position);
}

Quaternion Rigidbody::Rotation() const {
    return GetTransform().Rotation();
}

void Rigidbody::SetRotation(Quaternion rotation) {
    GetTransform().SetRotation(rotation);
}

// Velocity is updated before position, so gravity already counts in the same step: from rest, with
// -9.81 and dt 0.02, velocity becomes -0.1962 and the body moves -0.003924.
void Rigidbody::Integrate(float dt, Vector3 gravity) {
    ThrowIfDestroyed();
    if (m_isKinematic) return;
    if (m_useGravity) m_velocity = m_velocity + gravity * dt;
    Transform& t = GetTransform();
    t.SetPosition(t.Position() + m_velocity * dt);
    const float speed = m_angularVelocity.magnitude();
    // Guards the division that normalises the axis.
    if (speed > 0) {
        const Quaternion turn = Quaternion::AngleAxis(speed * dt * Mathf::Rad2Deg, m_angularVelocity / speed);
        // Multiplying the turn on the left applies it about the world axis, not the object's own.
        t.SetRotation(turn * t.Rotation());
    }
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Current().Add(*this);
}

void Rigidbody::OnDisable() {
    // Without a physics world there is no list to leave.
    if (auto* world = World::Current().FindService<PhysicsWorld>()) world->Remove(*this);
}

void Rigidbody::DescribeFields(FieldList<Rigidbody>& f) {
    f.Field("velocity", &Rigidbody::m_velocity)
        .Field("angularVelocity", &Rigidbody::m_angularVelocity)
        .Field("isKinematic", &Rigidbody::m_isKinematic)
        .Field("useGravity", &Rigidbody::m_useGravity);
}

KAVO_COMPONENT(Rigidbody, Component);

}  // namespace kavo::platform::physics
