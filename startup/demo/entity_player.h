// The player's ship: flies on the axes "Horizontal" and "Vertical", fires while "Fire1" is held, and dies on
// contact with an enemy or an asteroid.
#pragma once

#include "startup/demo/spawned_entity.h"

namespace kavo {

class EntityPlayer : public ShipEntity {
  public:
    EntityPlayer() { Boundary = {-6, 6, -4, 8}; }

    float MoveSpeed = 10;
    float FireRate = 0.25f;  // seconds between shots

    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(platform::physics::Collider& other) override;
    static void DescribeFields(platform::FieldList<EntityPlayer>& f);

  private:
    double _nextFireTime = 0;
};

}  // namespace kavo
