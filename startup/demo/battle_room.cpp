/*
 * Builds the battle over several frames in a coroutine, then runs it as a small state machine and
 * a set of event listeners. Load creates the root, music, spawner, pools, player and window in
 * that order and sets Ready last, which is what lets UpdateRoom start the waves. Entities never
 * call the room: they send messages, and the listeners answer with effects, bullets and score. The
 * step, the spawner and the root are shared by all three paths, and DestroyRoom ends them, even
 * halfway through loading.
 */
#include "startup/demo/battle_room.h"

#include <limits>

#include "platform/assets/asset_system.h"
#include "platform/assets/resource_package.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/gameframework/window_system.h"
#include "platform/physics/collider.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "startup/demo/battle_event_define.h"
#include "startup/demo/bhv_background_scroller.h"
#include "startup/demo/entity_asteroid.h"
#include "startup/demo/entity_bullet.h"
#include "startup/demo/entity_effect.h"
#include "startup/demo/entity_enemy.h"
#include "startup/demo/entity_player.h"
#include "startup/demo/ui_battle_window.h"

namespace kavo {

using platform::SceneObject;
using platform::gameframework::SpawnHandle;
using platform::gameframework::WaitForOperation;
using platform::gameframework::WindowSystem;
using E = BattleEventDefine;

namespace {

// Holds each location that SpawnEntity is called with, including the four wave entries in
// _entityLocations. Load creates the pools in this order, all before the player is spawned.
constexpr const char* kPools[] = {"player_ship",     "player_bullet",   "enemy_ship", "enemy_bullet",
                                  "asteroid01",      "asteroid02",      "asteroid03", "explosion_asteroid",
                                  "explosion_enemy", "explosion_player"};

// The battle scene's fixed parts, which the room's root carries: the boundary that pooled objects leave by,
// and the scrolling background.
void BuildScenery(SceneObject& root) {
    auto boundary = SceneObject::Create("Boundary", &root);
    boundary->GetTransform().SetLocalPosition({0, 0, 5});
    auto box = boundary->AddComponent<platform::physics::BoxCollider>();
    // A trigger reports overlaps without blocking bodies, so entities can pass out through it.
    // Their OnTriggerExit looks for the name "Boundary", so renaming the object would stop them
    // going back to their pools.
    box->SetIsTrigger(true);
    // Centred on z 5 with a length of 34, the box runs from z -12 to 22, and from x -8 to 8. Waves
    // appear at z 20 with x between -6 and 6, so they start inside it.
    box->SetSize({16, 4, 34});
    auto background = SceneObject::Create("Background", &root);
    background->GetTransform().SetLocalPosition({0, -10, 10});
    auto scroller = background->AddComponent<BhvBackgroundScroller>();
    // At 0.25 units a second, a tile of 30 units takes 120 seconds to wrap.
    scroller->ScrollSpeed = -0.25f;
    scroller->TileSizeZ = 30;
}

}  // namespace

std::shared_ptr<BattleRoom> BattleRoom::Create() {
    return std::make_shared<BattleRoom>();
}

BattleRoom::BattleRoom() = default;

BattleRoom::~BattleRoom() = default;

platform::Routine BattleRoom::LoadRoom() {
    // shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns the room, so
    // rooms must come from Create and not from the stack.
    return Load(shared_from_this());
}

// Static, with the owner passed by value: such a parameter is stored in the coroutine's frame,
// while a member coroutine would hold only a bare this across its waits.
platform::Routine BattleRoom::Load(std::shared_ptr<BattleRoom> self) {
    // 1. The root, and the music.
    self->_roomRoot = SceneObject::Create("BattleRoom");
    BuildScenery(*self->_roomRoot);
    self->_musicHandle =
        platform::assets::AssetSystem::GetDefaultPackage()->LoadAssetAsync<platform::audio::AudioClip>(
            "music_background");
    co_await WaitForOperation(self->_musicHandle);
    // DestroyRoom may have run during the wait, and going on would add components to a destroyed
    // root. For the same reason this test follows each later wait.
    if (self->_destroyed) co_return;

    // 2. The music plays; the spawner.
    auto music = self->_roomRoot->AddComponent<platform::audio::AudioSource>();
    music->SetLoop(true);
    music->SetClip(platform::Handle<platform::audio::AudioClip>(
        self->_musicHandle->GetAssetObject<platform::audio::AudioClip>()));
    music->Play();
    self->_entitySpawner = platform::gameframework::Spawner::CreateSpawner(std::string(kPackageName));

    // 3. The pools, one after another.
    for (const char* location : kPools) {
        // Each pool is awaited before the next is requested, so a room destroyed midway leaves the
        // remaining ones uncreated.
        co_await WaitForOperation(self->_entitySpawner->CreateGameObjectPoolAsync(
            location, false, 0, std::numeric_limits<int>::max(), -1));
        if (self->_destroyed) co_return;
    }

    // 4. The player, and the battle window.
    self->SpawnEntity<EntityPlayer>("player_ship", Vector3::zero(), Quaternion::identity());
    co_await WaitForOperation(WindowSystem::OpenWindowAsync<UIBattleWindow>("UIBattle"));
    if (self->_destroyed) co_return;

    // 5. The room hears the battle.
    BattleRoom* room = self.get();
    // The listeners capture a plain pointer because a shared one, stored in the room's own group,
    // would form a cycle and keep the room alive until they were removed. DestroyRoom removes them
    // while the room still exists.
    self->_eventGroup
        .AddListener<E::PlayerDead>([room](const E::PlayerDead& m) {
            room->SpawnEntity<EntityEffect>("explosion_player", m.Position, m.Rotation);
            // No test in UpdateRoom matches GameOver, so the waves stop here. The step is set
            // before the message goes out, so its listeners already find the room in its final
            // state.
            room->_steps = ESteps::GameOver;
            E::GameOver::SendEventMessage();
        })
        .AddListener<E::EnemyDead>([room](const E::EnemyDead& m) {
            room->SpawnEntity<EntityEffect>("explosion_enemy", m.Position, m.Rotation);
            room->_totalScore += EnemyScore;
            E::ScoreChange::SendEventMessage(room->_totalScore);
        })
        .AddListener<E::AsteroidExplosion>([room](const E::AsteroidExplosion& m) {
            room->SpawnEntity<EntityEffect>("explosion_asteroid", m.Position, m.Rotation);
            room->_totalScore += AsteroidScore;
            E::ScoreChange::SendEventMessage(room->_totalScore);
        })
        .AddListener<E::PlayerFireBullet>([room](const E::PlayerFireBullet& m) {
            room->SpawnEntity<EntityBullet>("player_bullet", m.Position, m.Rotation);
        })
        .AddListener<E::EnemyFireBullet>([room](const E::EnemyFireBullet& m) {
            room->SpawnEntity<EntityBullet>("enemy_bullet", m.Position, m.Rotation);
        });
    // Set last, because UpdateRoom does nothing while the step is None: no wave can start before
    // the pools, the player and the listeners are in place.
    self->_steps = ESteps::Ready;
}

template <class T>
void BattleRoom::SpawnEntity(std::string_view location, Vector3 position, Quaternion rotation) {
    if (!_entitySpawner) return;
    SpawnHandle handle =
        _entitySpawner->SpawnSync(std::string(location), _roomRoot.Get(), position, rotation);
    SceneObject* object = handle.GameObject();
    if (!object) return;  // the spawner has logged why
    T* entity = object->GetComponent<T>().Get();
    if (!entity) {
        platform::Log::Error(Format("The template {0} has no {1}", location, TypeOf<T>().Name()));
        // No entity has taken the handle, so the copy must be given back here or it would stay in
        // the scene with nothing to return it.
        handle.GiveBack();
        return;
    }
    // Ownership of the handle moves to the entity, which later gives itself back; the local handle
    // must not be used after this.
    entity->InitEntity(std::move(handle));
}

void BattleRoom::SpawnFromWave() {
    // The index must stay below the size, so this relies on the int form of Range leaving out its
    // upper end: four locations give 0 to 3.
    const int index = Random::Range(0, static_cast<int>(_entityLocations.size()));
    const Vector3 position{Random::Range(-_spawnValues.x, _spawnValues.x), _spawnValues.y, _spawnValues.z};
    const std::string& location = _entityLocations[static_cast<size_t>(index)];
    // The component type follows from the location, and any name other than "enemy_ship" is taken
    // for an asteroid. A new kind of entity needs its own branch, or SpawnEntity finds no
    // EntityAsteroid on it and gives it back.
    if (location == "enemy_ship")
        SpawnEntity<EntityEnemy>(location, position, Quaternion::identity());
    else
        SpawnEntity<EntityAsteroid>(location, position, Quaternion::identity());
}

// With the default timers, a wave's ten spawns have nine gaps of 0.75 seconds and are followed by
// a pause of 4, so one wave starts about 10.75 seconds after the one before.
void BattleRoom::UpdateRoom() {
    // The states run in this order within one frame, so a state entered here may act in the same frame.
    const double dt = platform::CurrentClock().DeltaTime();
    // The && keeps the timer still until the step is Ready, so time spent loading does not count
    // towards the one-second delay.
    if (_steps == ESteps::Ready && _startWaitTimer.Update(dt)) _steps = ESteps::Spawn;
    if (_steps == ESteps::Spawn) {
        SpawnFromWave();
        ++_waveSpawnCount;
        // Spawns one to nine lead to the short wait; the tenth brings the count to EnemyCount and
        // leads to the long one.
        _steps = _waveSpawnCount >= EnemyCount ? ESteps::WaitWave : ESteps::WaitSpawn;
    }
    if (_steps == ESteps::WaitSpawn && _spawnWaitTimer.Update(dt)) {
        // A one-shot timer has to be reset before it can measure the next gap. The start timer
        // needs no reset, as Ready is entered once per room.
        _spawnWaitTimer.Reset();
        _steps = ESteps::Spawn;
    }
    if (_steps == ESteps::WaitWave && _waveWaitTimer.Update(dt)) {
        _waveWaitTimer.Reset();
        _waveSpawnCount = 0;
        _steps = ESteps::Spawn;
    }
}

void BattleRoom::DestroyRoom() {
    // A destroyed room spawns nothing more, should anything still update it.
    _destroyed = true;
    _steps = ESteps::None;
    // Null when the room is destroyed before Load has requested the clip; the spawner below can be
    // null in the same way.
    if (_musicHandle) _musicHandle->Release();
    // Listeners go before the pools and the window, so a message sent during the teardown cannot
    // make this room spawn or score.
    _eventGroup.RemoveAllListener();
    if (_entitySpawner) _entitySpawner->DestroyAll();
    platform::Destroy(_roomRoot.Get());
    WindowSystem::CloseWindow<UIBattleWindow>();
}

}  // namespace kavo
