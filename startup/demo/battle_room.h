// The demonstration shooter's battle room: a player ship, waves of asteroids and enemy ships from object
// pools, and the score, driven by the launcher's battle state (FsmSceneBattle).
//
//   auto room = BattleRoom::Create();
//   SingletonDriver::StartCoroutine(room->LoadRoom());   // builds the room over a few frames
//   room->UpdateRoom();                                  // every frame
//   room->DestroyRoom();
//
// LoadRoom keeps the room alive while it runs; a room destroyed while it loads stops at its next step and
// builds nothing more.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/assets/handles.h"
#include "platform/engine/vector.h"
#include "platform/gameframework/event_bus.h"
#include "platform/gameframework/spawner.h"
#include "platform/gameframework/timer.h"
#include "platform/scene/routine.h"
#include "platform/scene/scene_object.h"
#include "startup/launcher/fsm_scene_states.h"

namespace kavo {

class BattleRoom : public IBattleRoom, public std::enable_shared_from_this<BattleRoom> {
  public:
    static constexpr int EnemyCount = 10;  // spawns per wave
    static constexpr int EnemyScore = 10;
    static constexpr int AsteroidScore = 1;
    // The package the pools load from.
    static constexpr std::string_view kPackageName = "DefaultPackage";

    enum class ESteps { None = 0, Ready = 1, Spawn = 2, WaitSpawn = 3, WaitWave = 4, GameOver = 5 };

    static std::shared_ptr<BattleRoom> Create();
    BattleRoom();
    ~BattleRoom() override;

    platform::Routine LoadRoom();
    void UpdateRoom() override;
    void DestroyRoom() override;

    ESteps Steps() const { return _steps; }
    int TotalScore() const { return _totalScore; }
    int WaveSpawnCount() const { return _waveSpawnCount; }
    platform::SceneObject* RoomRoot() const { return _roomRoot.Get(); }
    platform::gameframework::Spawner* EntitySpawner() const { return _entitySpawner.get(); }

  private:
    static platform::Routine Load(std::shared_ptr<BattleRoom> self);
    void SpawnFromWave();
    // Spawns `location` under the root at the pose and hands the copy's T its handle.
    template <class T>
    void SpawnEntity(std::string_view location, Vector3 position, Quaternion rotation);

    platform::gameframework::EventGroup _eventGroup;
    std::shared_ptr<platform::gameframework::Spawner> _entitySpawner;
    platform::Handle<platform::SceneObject> _roomRoot;
    std::shared_ptr<platform::assets::AssetHandle> _musicHandle;
    Vector3 _spawnValues{6, 0, 20};
    std::array<std::string, 4> _entityLocations{"asteroid01", "asteroid02", "asteroid03", "enemy_ship"};
    ESteps _steps = ESteps::None;
    int _totalScore = 0;
    int _waveSpawnCount = 0;
    platform::gameframework::Timer _startWaitTimer = platform::gameframework::Timer::CreateOneShotTimer(1);
    platform::gameframework::Timer _spawnWaitTimer = platform::gameframework::Timer::CreateOneShotTimer(0.75);
    platform::gameframework::Timer _waveWaitTimer = platform::gameframework::Timer::CreateOneShotTimer(4);
    bool _destroyed = false;
};

}  // namespace kavo
