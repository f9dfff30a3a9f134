// The game framework's object-pool spawner: pools of copies of templates from one resource package.
//
//   auto spawner = Spawner::CreateSpawner("DefaultPackage");
//   co_await WaitForOperation(spawner->CreateGameObjectPoolAsync("player_bullet"));
//   SpawnHandle h = spawner->SpawnSync("player_bullet", room, position, rotation);
//   h.GiveBack();                      // back into its pool, inactive
//   spawner->DestroyAll();             // every copy, spawned or waiting, and the pools
//
// A pool loads its template asynchronously (the operation completes when the template is loaded and the
// initial copies are made). Spawning takes a waiting copy (or makes a new one), places it under `parent`
// (null: the active scene's roots) at the world position and rotation, and activates it, so its OnEnable
// hooks see the pose. Copies are named as the engine names them: the template's root name + "(Clone)".
//
// A spawned copy goes back at most once: GiveBack on a handle that was given back already (or any copy of
// it), whose pool was destroyed, or that is empty, does nothing. A copy given back while more than
// maxCapacity copies already wait is destroyed instead. With destroyTime >= 0, copies beyond the initial
// capacity that have waited that many (scaled) seconds are destroyed. Once a pool is warm the spawner itself
// allocates nothing to spawn or give back (moving and activating the copy is the scene graph's work).
// Main thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/core/ref_object.h"
#include "platform/engine/quaternion.h"
#include "platform/engine/vector.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::gameframework {

class Spawner;

namespace detail {
struct SpawnRecord;
struct SpawnPool;
}  // namespace detail

// One spawn of a copy; cheap to copy (every copy names the same spawn).
class SpawnHandle {
  public:
    SpawnHandle() = default;
    // The spawned copy while this spawn lasts (absent once given back or destroyed).
    SceneObject* GameObject() const;
    // Spawned, and not yet given back.
    bool IsValid() const { return GameObject() != nullptr; }
    explicit operator bool() const { return IsValid(); }
    // Back into its pool, inactive; the second time (through any copy of the handle) does nothing.
    void GiveBack();

  private:
    friend class Spawner;
    SpawnHandle(std::shared_ptr<detail::SpawnRecord> record, uint32_t generation)
        : m_record(std::move(record)), m_generation(generation) {}
    std::shared_ptr<detail::SpawnRecord> m_record;
    uint32_t m_generation = 0;
};

// The progress of a pool's creation.
class CreatePoolOperation : public RefObject {
  public:
    bool IsDone() const { return m_done; }
    bool Succeeded() const { return m_done && m_error.empty(); }
    const std::string& Error() const { return m_error; }

  private:
    friend class Spawner;
    bool m_done = false;
    std::string m_error;
};

class Spawner : public RefObject {
  public:
    // A spawner of the package's templates; ArgumentError when the asset system has no such package.
    static std::shared_ptr<Spawner> CreateSpawner(const std::string& packageName);
    ~Spawner() override;

    const std::string& PackageName() const { return m_packageName; }

    // Starts the pool of `location` (a second request for a location gives the first one's operation).
    // keepAcrossScenes keeps the waiting copies across scene loads. A template that cannot be loaded logs an
    // error and fails the operation.
    std::shared_ptr<CreatePoolOperation> CreateGameObjectPoolAsync(
        const std::string& location, bool keepAcrossScenes = false, int initCapacity = 0,
        int maxCapacity = std::numeric_limits<int>::max(), double destroyTime = -1);
    bool IsPoolReady(const std::string& location) const;

    // A copy of `location`'s template; an empty handle and an error log when its pool is not ready.
    SpawnHandle SpawnSync(const std::string& location, SceneObject* parent, Vector3 position,
                          Quaternion rotation);
    SpawnHandle SpawnSync(const std::string& location, SceneObject* parent = nullptr) {
        return SpawnSync(location, parent, Vector3::zero(), Quaternion::identity());
    }

    // Destroys every copy (spawned ones too) and every pool; later handles do nothing.
    void DestroyAll();

    // Copies of `location` out in the world, and waiting in its pool.
    int SpawnedCount(const std::string& location) const;
    int WaitingCount(const std::string& location) const;
    // The pools in the order they were asked for.
    std::vector<std::string> PoolLocations() const;

    // Expiry of waiting copies (the spawner's object calls it every frame).
    void Update();

    explicit Spawner(std::string packageName);

  private:
    detail::SpawnPool* FindPool(const std::string& location) const;
    void PoolLoaded(detail::SpawnPool& pool);

    std::string m_packageName;
    std::vector<std::unique_ptr<detail::SpawnPool>> m_pools;
    Handle<SceneObject> m_object;  // carries the update
};

}  // namespace kavo::platform::gameframework
