// A bullet: flies straight ahead; a player's bullet goes back to its pool on meeting anything not the
// player's, an enemy's on meeting anything not the enemies'; either goes back when it leaves the boundary.
#pragma once

#include "startup/demo/spawned_entity.h"

namespace kavo {

class EntityBullet : public SpawnedEntity {
  public:
    float MoveSpeed = 20;
    float DelayDestroyTime = 5;

    void Awake() override;
    // Takes the handle and sets it flying along its forward axis.
    void InitEntity(platform::gameframework::SpawnHandle handle);
    void OnTriggerEnter(platform::physics::Collider& other) override;
    void OnTriggerExit(platform::physics::Collider& other) override;
    static void DescribeFields(platform::FieldList<EntityBullet>& f);

  private:
    platform::Handle<platform::physics::Rigidbody> _rigidbody;
};

}  // namespace kavo
