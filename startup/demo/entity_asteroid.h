// An asteroid: drifts down the room tumbling, explodes on contact with anything of the player's, and goes
// back to its pool when it leaves the room's boundary.
#pragma once

#include "startup/demo/spawned_entity.h"

namespace kavo {

class EntityAsteroid : public SpawnedEntity {
  public:
    float MoveSpeed = -5;
    float Tumble = 5;

    void Awake() override;
    // Takes the handle and sets it moving and tumbling.
    void InitEntity(platform::gameframework::SpawnHandle handle);
    void OnTriggerEnter(platform::physics::Collider& other) override;
    void OnTriggerExit(platform::physics::Collider& other) override;
    static void DescribeFields(platform::FieldList<EntityAsteroid>& f);

  private:
    platform::Handle<platform::physics::Rigidbody> _rigidbody;
};

}  // namespace kavo
