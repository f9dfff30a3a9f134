// An enemy ship: flies down the room, dodging sideways now and then, fires every FireInterval seconds, dies
// on contact with anything of the player's, and goes back to its pool when it leaves the room's boundary.
#pragma once

#include "platform/engine/vector.h"
#include "platform/scene/routine.h"
#include "startup/demo/spawned_entity.h"

namespace kavo {

class EntityEnemy : public ShipEntity {
  public:
    static constexpr float Dodge = 5.0f;
    static constexpr float Smoothing = 7.5f;

    EntityEnemy() { Boundary = {-6, 6, -20, 20}; }

    float MoveSpeed = 20;
    float FireInterval = 2;
    // Ranges [x, y] of seconds.
    Vector2 StartWait{0.5f, 1};
    Vector2 ManeuverTime{1, 2};
    Vector2 ManeuverWait{1, 2};

    // Takes the handle, heads down the room and starts dodging.
    void InitEntity(platform::gameframework::SpawnHandle handle);
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(platform::physics::Collider& other) override;
    void OnTriggerExit(platform::physics::Collider& other) override;
    static void DescribeFields(platform::FieldList<EntityEnemy>& f);

    float TargetManeuver() const { return _targetManeuver; }

  private:
    platform::Routine Evade();

    double _lastFireTime = 0;
    float _currentSpeed = 0;
    float _targetManeuver = 0;
};

}  // namespace kavo
