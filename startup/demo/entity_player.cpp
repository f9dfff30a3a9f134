/*
 * Turns player input into movement and shots, and ends the ship on contact with an enemy or
 * asteroid. Firing is checked every frame, steering in the fixed step.
 */
#include "startup/demo/entity_player.h"

#include "platform/document/field_codecs.h"
#include "platform/input/input.h"
#include "platform/runtime/world.h"
#include "platform/scene/transform.h"
#include "startup/demo/battle_event_define.h"

namespace kavo {

using platform::input::Input;

void EntityPlayer::Update() {
    const double now = platform::CurrentClock().Time();
    if (Input::GetButton("Fire1") && now > _nextFireTime) {
        // FireRate is a gap in seconds, not a number of shots: at 0.25, a shot at 10 seconds
        // blocks the next until after 10.25, even with the button held.
        _nextFireTime = now + FireRate;
        Fire(&BattleEventDefine::PlayerFireBullet::SendEventMessage);
    }
}

void EntityPlayer::FixedUpdate() {
    const float h = Input::GetAxis("Horizontal");
    const float v = Input::GetAxis("Vertical");
    Steer({h * MoveSpeed, 0, v * MoveSpeed}, -5);
}

void EntityPlayer::OnTriggerEnter(platform::physics::Collider& other) {
    // The boundary and the player's own bullets match neither prefix, so they do no harm; "enemy"
    // covers both enemy ships and their bullets.
    if (!NameStartsWith(other, "enemy") && !NameStartsWith(other, "asteroid")) return;
    BattleEventDefine::PlayerDead::SendEventMessage(GetTransform().Position(), GetTransform().Rotation());
    GiveBackSelf();
}

void EntityPlayer::DescribeFields(platform::FieldList<EntityPlayer>& f) {
    f.Field("MoveSpeed", &EntityPlayer::MoveSpeed).Field("FireRate", &EntityPlayer::FireRate);
}

KAVO_COMPONENT(EntityPlayer, ShipEntity);

}  // namespace kavo
