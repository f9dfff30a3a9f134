/*
 * Flies an enemy ship through three parts that work together: the Evade coroutine picks a sideways
 * target speed, FixedUpdate eases the body towards it, and Update fires at intervals. InitEntity
 * resets the state they share on each spawn, and the trigger handlers end the flight by giving the
 * copy back.
 */
#include "startup/demo/entity_enemy.h"

#include "platform/document/field_codecs.h"
#include "platform/engine/mathf.h"
#include "platform/engine/random.h"
#include "platform/runtime/world.h"
#include "platform/scene/transform.h"
#include "startup/demo/battle_event_define.h"

namespace kavo {

using platform::WaitForSeconds;

void EntityEnemy::InitEntity(platform::gameframework::SpawnHandle handle) {
    SpawnedEntity::InitEntity(std::move(handle));
    const Vector3 velocity = (GetTransform().Rotation() * Vector3::forward()) * -5.0f;
    _rigidbody->SetVelocity(velocity);
    // Counting from the spawn puts the first shot a full FireInterval later, and replaces the time
    // left by a reused copy's last flight.
    _lastFireTime = platform::CurrentClock().Time();
    _currentSpeed = velocity.z;
    // A copy given back in the middle of a dodge still holds that dodge's target.
    _targetManeuver = 0;
    StartRoutine(Evade());
}

platform::Routine EntityEnemy::Evade() {
    co_await WaitForSeconds{Random::Range(StartWait.x, StartWait.y)};
    while (true) {
        // The minus sign steers towards the centre line, so dodges do not push the ship out
        // sideways: at x 4 a roll of 3 gives -3, and at x -4 it gives 3.
        _targetManeuver = -(Random::Range(1.0f, Dodge) * Mathf::Sign(GetTransform().Position().x));
        co_await WaitForSeconds{Random::Range(ManeuverTime.x, ManeuverTime.y)};
        _targetManeuver = 0;
        co_await WaitForSeconds{Random::Range(ManeuverWait.x, ManeuverWait.y)};
    }
}

void EntityEnemy::Update() {
    const double now = platform::CurrentClock().Time();
    if (now - _lastFireTime >= FireInterval) {
        // Each shot starts the interval again; otherwise every frame after the first interval would fire.
        _lastFireTime = now;
        Fire(&BattleEventDefine::EnemyFireBullet::SendEventMessage);
    }
}

void EntityEnemy::FixedUpdate() {
    const float dt = platform::CurrentClock().DeltaTime();
    // Sideways speed changes by at most 7.5 per second. A step of 0.02 seconds allows 0.15, so
    // going from 0 to 3 takes 20 steps, or 0.4 seconds.
    const float x = Mathf::MoveTowards(_rigidbody->Velocity().x, _targetManeuver, dt * Smoothing);
    Steer({x, 0, _currentSpeed}, -10);
}

void EntityEnemy::OnTriggerEnter(platform::physics::Collider& other) {
    if (!NameStartsWith(other, "player")) return;
    BattleEventDefine::EnemyDead::SendEventMessage(GetTransform().Position(), GetTransform().Rotation());
    GiveBackSelf();
}

void EntityEnemy::OnTriggerExit(platform::physics::Collider& other) {
    if (NameStartsWith(other, "Boundary")) GiveBackSelf();
}

void EntityEnemy::DescribeFields(platform::FieldList<EntityEnemy>& f) {
    f.Field("MoveSpeed", &EntityEnemy::MoveSpeed)
        .Field("FireInterval", &EntityEnemy::FireInterval)
        .Field("StartWait", &EntityEnemy::StartWait)
        .Field("ManeuverTime", &EntityEnemy::ManeuverTime)
        .Field("ManeuverWait", &EntityEnemy::ManeuverWait);
}

KAVO_COMPONENT(EntityEnemy, ShipEntity);

}  // namespace kavo
