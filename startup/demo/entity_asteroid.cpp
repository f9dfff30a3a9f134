/*
 * Moves a pooled asteroid through its rigid body and turns trigger contacts into an explosion
 * message or a quiet return to the pool. Awake must have found the body before InitEntity sets it
 * moving.
 */
#include "startup/demo/entity_asteroid.h"

#include "platform/document/field_codecs.h"
#include "platform/engine/random.h"
#include "platform/scene/transform.h"
#include "startup/demo/battle_event_define.h"

namespace kavo {

void EntityAsteroid::Awake() {
    _rigidbody = GetComponent<platform::physics::Rigidbody>();
}

void EntityAsteroid::InitEntity(platform::gameframework::SpawnHandle handle) {
    SpawnedEntity::InitEntity(std::move(handle));
    // Set on each spawn, since a reused copy keeps its body from its last flight. MoveSpeed is
    // negative: unrotated, -5 gives a velocity of (0, 0, -5), from z 20 towards the player.
    _rigidbody->SetVelocity((GetTransform().Rotation() * Vector3::forward()) * MoveSpeed);
    _rigidbody->SetAngularVelocity(Random::InsideUnitSphere() * Tumble);
}

void EntityAsteroid::OnTriggerEnter(platform::physics::Collider& other) {
    if (!NameStartsWith(other, "player")) return;
    // Sent before the copy is given back, while its pose is still that of the contact.
    BattleEventDefine::AsteroidExplosion::SendEventMessage(GetTransform().Position(),
                                                           GetTransform().Rotation());
    GiveBackSelf();
}

void EntityAsteroid::OnTriggerExit(platform::physics::Collider& other) {
    if (NameStartsWith(other, "Boundary")) GiveBackSelf();
}

void EntityAsteroid::DescribeFields(platform::FieldList<EntityAsteroid>& f) {
    f.Field("MoveSpeed", &EntityAsteroid::MoveSpeed).Field("Tumble", &EntityAsteroid::Tumble);
}

KAVO_COMPONENT(EntityAsteroid, SpawnedEntity);

}  // namespace kavo
