/*
 * Gives pooled entities their way back to the pool, and ships their shared wake, fire and move
 * steps. Awake stores the handles that Fire and Steer work through, so it has to run before either
 * of them.
 */
#include "startup/demo/spawned_entity.h"

#include <utility>

#include "platform/document/field_codecs.h"
#include "platform/engine/mathf.h"
#include "platform/scene/transform.h"

namespace kavo {

using platform::Transform;
using platform::audio::AudioSource;
using platform::physics::Rigidbody;

void SpawnedEntity::GiveBackSelf() {
    std::exchange(_handle, {}).GiveBack();
}

bool SpawnedEntity::NameStartsWith(const platform::Component& component, std::string_view prefix) {
    const platform::SceneObject* object = component.GetSceneObject();
    return object && object->Name().starts_with(prefix);
}

void ShipEntity::Awake() {
    _rigidbody = GetComponent<Rigidbody>();
    _audioSource = GetComponent<AudioSource>();
    _shotSpawn = GetTransform().Find("shot_spawn");
}

void ShipEntity::Fire(void (*send)(Vector3 position, Quaternion rotation)) {
    if (_audioSource) _audioSource->Play();
    send(_shotSpawn->Position(), _shotSpawn->Rotation());
}

void ShipEntity::Steer(Vector3 velocity, float rollPerUnit) {
    _rigidbody->SetVelocity(velocity);
    const Vector3 at = _rigidbody->Position();
    // Only the position is limited; the velocity set above keeps its value. With the player's
    // boundary of -6 to 6 in x and -4 to 8 in z, a body at (7.5, 0.3, -5) is put at (6, 0, -4).
    _rigidbody->SetPosition({Mathf::Clamp(at.x, Boundary.xMin, Boundary.xMax), 0,
                             Mathf::Clamp(at.z, Boundary.zMin, Boundary.zMax)});
    _rigidbody->SetRotation(Quaternion::Euler(0, 0, velocity.x * rollPerUnit));
}

void ShipEntity::DescribeFields(platform::FieldList<ShipEntity>& f) {
    f.Field("Boundary", &ShipEntity::Boundary);
}

KAVO_COMPONENT(SpawnedEntity, platform::Behaviour);
KAVO_COMPONENT(ShipEntity, SpawnedEntity);

}  // namespace kavo
