// An explosion: goes back to its pool DelayDestroyTime seconds (scaled) after it was spawned.
#pragma once

#include "platform/scene/routine.h"
#include "startup/demo/spawned_entity.h"

namespace kavo {

class EntityEffect : public SpawnedEntity {
  public:
    float DelayDestroyTime = 1;

    // Takes the handle and schedules DelayDestroy.
    void InitEntity(platform::gameframework::SpawnHandle handle);
    static void DescribeFields(platform::FieldList<EntityEffect>& f);

  private:
    platform::Routine DelayDestroy();
};

}  // namespace kavo
