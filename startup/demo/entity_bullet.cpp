/*
 * Launches a pooled bullet along its own forward axis and decides by name prefixes which contacts
 * end its flight.
 */
#include "startup/demo/entity_bullet.h"

#include "platform/document/field_codecs.h"
#include "platform/scene/transform.h"

namespace kavo {

void EntityBullet::Awake() {
    _rigidbody = GetComponent<platform::physics::Rigidbody>();
}

void EntityBullet::InitEntity(platform::gameframework::SpawnHandle handle) {
    SpawnedEntity::InitEntity(std::move(handle));
    _rigidbody->SetVelocity((GetTransform().Rotation() * Vector3::forward()) * MoveSpeed);
}

void EntityBullet::OnTriggerEnter(platform::physics::Collider& other) {
    // Touching the boundary is not a hit. Its name matches neither side, so without this test the
    // checks below would give the bullet back as soon as it met the box.
    if (NameStartsWith(other, "Boundary")) return;
    // An enemy bullet passes through "enemy_ship" and other enemy bullets, but ends on
    // "player_ship" and also on "asteroid01".
    if (NameStartsWith(*this, "enemy_bullet") && !NameStartsWith(other, "enemy"))
        GiveBackSelf();
    else if (NameStartsWith(*this, "player_bullet") && !NameStartsWith(other, "player"))
        GiveBackSelf();
}

void EntityBullet::OnTriggerExit(platform::physics::Collider& other) {
    if (NameStartsWith(other, "Boundary")) GiveBackSelf();
}

void EntityBullet::DescribeFields(platform::FieldList<EntityBullet>& f) {
    f.Field("MoveSpeed", &EntityBullet::MoveSpeed).Field("DelayDestroyTime", &EntityBullet::DelayDestroyTime);
}

KAVO_COMPONENT(EntityBullet, SpawnedEntity);

}  // namespace kavo
