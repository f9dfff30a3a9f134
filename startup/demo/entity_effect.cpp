/*
 * Starts a countdown on each spawn and gives the explosion back when it ends.
 */
#include "startup/demo/entity_effect.h"

#include "platform/document/field_codecs.h"

namespace kavo {

void EntityEffect::InitEntity(platform::gameframework::SpawnHandle handle) {
    SpawnedEntity::InitEntity(std::move(handle));
    // Started here and not once per object, because a copy reused from the pool needs a new
    // countdown.
    StartRoutine(DelayDestroy());
}

platform::Routine EntityEffect::DelayDestroy() {
    co_await platform::WaitForSeconds{DelayDestroyTime};
    GiveBackSelf();
}

void EntityEffect::DescribeFields(platform::FieldList<EntityEffect>& f) {
    f.Field("DelayDestroyTime", &EntityEffect::DelayDestroyTime);
}

KAVO_COMPONENT(EntityEffect, SpawnedEntity);

}  // namespace kavo
