// The demonstration shooter's entities: components on pooled templates that go back to their pool through
// their spawn handle. The ships (player and enemy) share their wake step, their boundary and their gun.
#pragma once

#include <string_view>

#include "platform/audio/audio_source.h"
#include "platform/document/serialized_fields.h"
#include "platform/gameframework/spawner.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/component.h"

namespace kavo {

// The area a ship stays in (x and z, world units).
struct RoomBoundary {
    float xMin = 0;
    float xMax = 0;
    float zMin = 0;
    float zMax = 0;
    KAVO_FIELDS(RoomBoundary, xMin, xMax, zMin, zMax)
};

class SpawnedEntity : public platform::Behaviour, public platform::physics::ITriggerHandler {
  public:
    // Hands the entity its spawn handle (each entity's InitEntity starts here).
    void InitEntity(platform::gameframework::SpawnHandle handle) { _handle = std::move(handle); }
    bool HasHandle() const { return _handle.IsValid(); }

  protected:
    // Back to the pool, once: the handle is cleared before it is given back, so a second contact in the same
    // step (or an entity that was never spawned) does nothing.
    void GiveBackSelf();
    // By the name of the component's object (a pooled copy is named after its template: "enemy_ship(Clone)").
    static bool NameStartsWith(const platform::Component& component, std::string_view prefix);

    platform::gameframework::SpawnHandle _handle;
};

class ShipEntity : public SpawnedEntity {
  public:
    RoomBoundary Boundary;

    // Takes its rigid body, its audio source and its child "shot_spawn".
    void Awake() override;
    static void DescribeFields(platform::FieldList<ShipEntity>& f);

  protected:
    // Plays the gun's sound and sends a fire message (its SendEventMessage) with the shot point's pose.
    void Fire(void (*send)(Vector3 position, Quaternion rotation));
    // The physics step's move: this velocity, the position clamped to the boundary on y = 0, and a roll of
    // velocity x × rollPerUnit degrees about the forward axis.
    void Steer(Vector3 velocity, float rollPerUnit);

    platform::Handle<platform::Transform> _shotSpawn;
    platform::Handle<platform::physics::Rigidbody> _rigidbody;
    platform::Handle<platform::audio::AudioSource> _audioSource;
};

}  // namespace kavo
