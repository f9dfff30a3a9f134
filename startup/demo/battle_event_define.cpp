/*
 * Fills battle messages from plain values and sends them on the static event bus, so a sender
 * needs no reference to the room or a window. The messages that carry a pose share one helper.
 */
#include "startup/demo/battle_event_define.h"

namespace kavo {

using platform::gameframework::EventBus;

namespace {
// The caller must name T, as no parameter mentions it. SendMessage receives the concrete T and not
// PoseMessage, which is what tells EnemyDead from PlayerDead when both carry the same two fields.
template <class T>
void SendPose(Vector3 position, Quaternion rotation) {
    T message;
    message.Position = position;
    message.Rotation = rotation;
    EventBus::SendMessage(message);
}
}  // namespace

void BattleEventDefine::ScoreChange::SendEventMessage(int currentScores) {
    ScoreChange message;
    message.CurrentScores = currentScores;
    EventBus::SendMessage(message);
}

void BattleEventDefine::GameOver::SendEventMessage() {
    EventBus::SendMessage(GameOver{});
}

void BattleEventDefine::EnemyDead::SendEventMessage(Vector3 position, Quaternion rotation) {
    SendPose<EnemyDead>(position, rotation);
}

void BattleEventDefine::PlayerDead::SendEventMessage(Vector3 position, Quaternion rotation) {
    SendPose<PlayerDead>(position, rotation);
}

void BattleEventDefine::AsteroidExplosion::SendEventMessage(Vector3 position, Quaternion rotation) {
    SendPose<AsteroidExplosion>(position, rotation);
}

void BattleEventDefine::EnemyFireBullet::SendEventMessage(Vector3 position, Quaternion rotation) {
    SendPose<EnemyFireBullet>(position, rotation);
}

void BattleEventDefine::PlayerFireBullet::SendEventMessage(Vector3 position, Quaternion rotation) {
    SendPose<PlayerFireBullet>(position, rotation);
}

}  // namespace kavo
