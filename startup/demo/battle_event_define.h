// The demonstration shooter's battle messages: sent on the event bus by the entities and the room.
#pragma once

#include "platform/engine/quaternion.h"
#include "platform/engine/vector.h"
#include "platform/gameframework/event_bus.h"

namespace kavo {

// Groups the battle's message types with the static functions that send them. The types derived
// from PoseMessage add no data and differ only in type, so a listener chooses an event by the type
// it registers for.
struct BattleEventDefine {
    struct ScoreChange : platform::gameframework::IEventMessage {
        // The running total after the change, not the points just gained: an enemy killed at a
        // score of 7 sends 17.
        int CurrentScores = 0;
        static void SendEventMessage(int currentScores);
    };
    struct GameOver : platform::gameframework::IEventMessage {
        static void SendEventMessage();
    };
    // A pose where something happened.
    struct PoseMessage : platform::gameframework::IEventMessage {
        Vector3 Position;
        // Starts as no rotation, so a message whose rotation is never assigned still holds a valid
        // orientation.
        Quaternion Rotation = Quaternion::identity();
    };
    struct EnemyDead : PoseMessage {
        static void SendEventMessage(Vector3 position, Quaternion rotation);
    };
    struct PlayerDead : PoseMessage {
        static void SendEventMessage(Vector3 position, Quaternion rotation);
    };
    struct AsteroidExplosion : PoseMessage {
        static void SendEventMessage(Vector3 position, Quaternion rotation);
    };
    struct EnemyFireBullet : PoseMessage {
        static void SendEventMessage(Vector3 position, Quaternion rotation);
    };
    struct PlayerFireBullet : PoseMessage {
        static void SendEventMessage(Vector3 position, Quaternion rotation);
    };
};

}  // namespace kavo
