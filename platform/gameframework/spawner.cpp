/*
 * Pools copies of a template document, one pool for each location. Creating a pool starts an asset
 * load, whose completion builds the first copies and marks the pool ready; only then does
 * SpawnSync hand out copies, reusing a waiting one before making another. A handle gives its copy
 * back to the pool, which keeps or destroys it. Pool and handles share a record for each copy, and
 * its generation and pool pointer tell a handle whether its spawn still stands. A hidden object
 * ticks the spawner so that surplus waiting copies expire.
 */
#include "platform/gameframework/spawner.h"

#include <algorithm>
#include <utility>

#include "platform/assets/asset_system.h"
#include "platform/assets/handles.h"
#include "platform/assets/names.h"
#include "platform/assets/resource_package.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/document/document_asset.h"
#include "platform/document/instantiate.h"
#include "platform/document/template.h"
#include "platform/engine/log.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"

namespace kavo::platform::gameframework {

namespace detail {

// The state of one copy, shared by the pool and the handles so that a handle can still be asked
// after the pool has dropped the copy.
struct SpawnRecord {
    Handle<SceneObject> object;
    SpawnPool* pool = nullptr;  // null once the pool is gone
    // Raised on spawn and again on give-back, so a handle matches one spawn only: the first spawn
    // makes it 1, the return 2, the next spawn 3, and a handle holding 1 stays spent.
    uint32_t generation = 0;
    bool spawned = false;
    double waitingSince = 0;
};

struct SpawnPool {
    std::string location;
    bool keepAcrossScenes = false;
    int initCapacity = 0;
    // Limits waiting copies, not spawned ones: with 2, a copy given back while two wait is
    // destroyed, yet SpawnSync still makes as many as are asked for.
    int maxCapacity = 0;
    // How long a copy may wait, in clock time, before Update may destroy it; a negative value
    // turns expiry off.
    double destroyTime = -1;
    std::shared_ptr<assets::AssetHandle> handle;
    std::shared_ptr<CreatePoolOperation> operation;
    Template original;
    Handle<SceneObject> root;  // inactive: the waiting copies sit under it
    std::vector<std::shared_ptr<SpawnRecord>> records;
    // Raw pointers to entries of records, so a record that is dropped must leave both lists.
    std::vector<SpawnRecord*> waiting;
    bool ready = false;

    // Makes a copy that waits.
    SpawnRecord& MakeCopy() {
        auto record = std::make_shared<SpawnRecord>();
        record->pool = this;
        // The root is inactive, so the new copy does not become active in the scene here. The
        // caller must either list it as waiting or spawn it.
        record->object = Instantiate(*original, root.Get());
        records.push_back(record);
        return *record;
    }
    // Drops the pool's ownership, which frees the record unless a handle still holds it, so
    // callers without a handle must not touch the record afterwards.
    void Forget(SpawnRecord& record) {
        record.pool = nullptr;
        std::erase(waiting, &record);
        std::erase_if(records, [&](const std::shared_ptr<SpawnRecord>& r) { return r.get() == &record; });
    }
    // Takes the spawned copies as well as the waiting ones. Each record is cut off before its
    // object is destroyed, so handles already read as empty to code that runs during the
    // destruction.
    void DestroyCopies() {
        for (auto& record : records) {
            record->pool = nullptr;
            record->spawned = false;
            platform::Destroy(record->object.Get());
        }
        records.clear();
        waiting.clear();
        original.Reset();
        platform::Destroy(root.Get());
        if (handle) handle->Release();
    }
};

}  // namespace detail

namespace {

// The spawner's object: the waiting copies' expiry, once a frame.
class SpawnerDriver final : public Behaviour {
  public:
    // Weak, because the spawner's destructor is what destroys this component's object: a strong
    // pointer would keep the spawner alive for as long as the object exists.
    std::weak_ptr<Spawner> spawner;
    void Update() override {
        if (auto s = spawner.lock()) s->Update();
    }
};

}  // namespace

SceneObject* SpawnHandle::GameObject() const {
    // The spawned flag alone is not enough, since the copy may be out again under a later spawn;
    // the generation tells the two apart.
    if (!m_record || !m_record->spawned || m_record->generation != m_generation || !m_record->pool)
        return nullptr;
    return m_record->object.Get();
}

void SpawnHandle::GiveBack() {
    SceneObject* object = GameObject();
    // A repeated give-back, a handle from an earlier spawn and a copy already destroyed elsewhere
    // all end here.
    if (!object) return;
    detail::SpawnRecord& record = *m_record;
    detail::SpawnPool& pool = *record.pool;
    // Marked as returned before the object is touched, so code run by the deactivation can't give
    // the same copy back again.
    record.spawned = false;
    ++record.generation;  // every copy of this handle is spent
    if (static_cast<int64_t>(pool.waiting.size()) >= pool.maxCapacity) {
        platform::Destroy(object);
        pool.Forget(record);
        return;
    }
    object->SetActive(false);
    object->SetParent(pool.root.Get(), false);
    record.waitingSince = CurrentClock().Time();
    // Returned copies join at the back, where SpawnSync takes them, so the latest return is reused
    // first and the longest waiting gather at the front.
    pool.waiting.push_back(&record);
}

Spawner::Spawner(std::string packageName) : m_packageName(std::move(packageName)) {}

std::shared_ptr<Spawner> Spawner::CreateSpawner(const std::string& packageName) {
    if (!assets::AssetSystem::TryGetPackage(packageName))
        throw ArgumentError("There is no resource package " + assets::QuoteForMessage(packageName) +
                            " to spawn from");
    auto spawner = std::make_shared<Spawner>(packageName);
    auto object = SceneObject::Create("[Spawner " + packageName + "]");
    object->SetHideFlags(HideFlags::HideAndDontSave);
    object->AddComponent<SpawnerDriver>()->spawner = spawner;
    spawner->m_object = object;
    return spawner;
}

Spawner::~Spawner() {
    DestroyAll();
    platform::Destroy(m_object.Get());
}

detail::SpawnPool* Spawner::FindPool(const std::string& location) const {
    for (const auto& pool : m_pools)
        if (pool->location == location) return pool.get();
    return nullptr;
}

std::shared_ptr<CreatePoolOperation> Spawner::CreateGameObjectPoolAsync(const std::string& location,
                                                                        bool keepAcrossScenes,
                                                                        int initCapacity, int maxCapacity,
                                                                        double destroyTime) {
    // A repeated request shares the first one's operation, loading or finished, and its other
    // arguments are ignored.
    if (detail::SpawnPool* existing = FindPool(location)) return existing->operation;
    auto operation = std::make_shared<CreatePoolOperation>();
    auto package = assets::AssetSystem::TryGetPackage(m_packageName);
    // The package was there when the spawner was created but may have gone since. That is reported
    // through a finished operation instead of an exception, and no pool is recorded, so a later
    // call can try again.
    if (!package) {
        operation->m_done = true;
        operation->m_error = "The resource package " + assets::QuoteForMessage(m_packageName) + " is gone";
        Log::Error(operation->m_error);
        return operation;
    }
    auto pool = std::make_unique<detail::SpawnPool>();
    pool->location = location;
    pool->keepAcrossScenes = keepAcrossScenes;
    // Negative capacities become 0. The two are independent: an initial 5 with a maximum of 2
    // still makes five copies up front, and the maximum only matters when copies come back.
    pool->initCapacity = std::max(0, initCapacity);
    pool->maxCapacity = std::max(0, maxCapacity);
    pool->destroyTime = destroyTime;
    pool->operation = operation;
    auto root = SceneObject::Create("[Pool " + location + "]");
    root->SetActive(false);
    root->SetHideFlags(HideFlags::HideAndDontSave);
    if (keepAcrossScenes) root->DontDestroyOnLoad();
    pool->root = root;
    pool->handle = package->LoadAssetAsync<assets::DocumentAsset>(location);
    detail::SpawnPool& ref = *pool;
    m_pools.push_back(std::move(pool));
    // The pool is stored before subscribing because the callback looks it up by location. The
    // local copy keeps the handle alive if the callback runs at once and a failed load erases the
    // pool.
    auto handle = ref.handle;
    handle->Completed([weak = std::weak_ptr<Spawner>(std::static_pointer_cast<Spawner>(shared_from_this())),
                       location](assets::AssetHandle&) {
        auto self = weak.lock();
        if (!self) return;
        // The pool may have been removed by DestroyAll while the load ran, so it is looked up
        // again and not captured.
        if (detail::SpawnPool* p = self->FindPool(location)) self->PoolLoaded(*p);
    });
    return operation;
}

void Spawner::PoolLoaded(detail::SpawnPool& pool) {
    if (pool.ready || pool.operation->m_done) return;
    std::string error;
    if (auto document = pool.handle->GetAssetObject<assets::DocumentAsset>()) {
        try {
            // If this or a copy below throws, the error branch removes the whole pool, including
            // the copies already made.
            pool.original = LoadTemplate(*document);
            for (int i = 0; i < pool.initCapacity; ++i)
                pool.waiting.push_back(&pool.MakeCopy());
        } catch (const std::exception& e) {
            error = e.what();
        }
    } else {
        error = pool.handle->LastError().empty() ? "not a template" : pool.handle->LastError();
    }
    if (!error.empty()) {
        Log::Error(Format("The pool of {0} could not be made: {1}", pool.location, error));
        auto operation = pool.operation;
        operation->m_error = error;
        operation->m_done = true;
        pool.DestroyCopies();
        // Frees the pool, so the reference is dead from here. With no pool left for the location,
        // a new CreateGameObjectPoolAsync starts another load.
        std::erase_if(m_pools, [&](const auto& p) { return p.get() == &pool; });
        return;
    }
    pool.ready = true;
    pool.operation->m_done = true;
}

bool Spawner::IsPoolReady(const std::string& location) const {
    detail::SpawnPool* pool = FindPool(location);
    return pool && pool->ready;
}

SpawnHandle Spawner::SpawnSync(const std::string& location, SceneObject* parent, Vector3 position,
                               Quaternion rotation) {
    detail::SpawnPool* pool = FindPool(location);
    if (!pool || !pool->ready) {
        Log::Error(Format("There is no ready pool of {0} to spawn from", location));
        return {};
    }
    detail::SpawnRecord* record = nullptr;
    // With A, B and C waiting and C's object destroyed, C is dropped, B is spawned and A goes on
    // waiting.
    while (!pool->waiting.empty() && !record) {
        record = pool->waiting.back();
        pool->waiting.pop_back();
        if (!record->object) {  // destroyed while it waited
            pool->Forget(*record);
            record = nullptr;
        }
    }
    if (!record) record = &pool->MakeCopy();
    SceneObject& object = *record->object;
    // Kept inactive while it is moved, so code that runs on activation sees the final parent,
    // position and rotation and a record already marked as spawned.
    object.SetActive(false);
    object.SetParent(parent ? parent : nullptr, false);
    object.GetTransform().SetPosition(position);
    object.GetTransform().SetRotation(rotation);
    ++record->generation;
    record->spawned = true;
    std::shared_ptr<detail::SpawnRecord> shared;
    // The waiting list and MakeCopy give no shared ownership, which the handle needs, so the
    // owning pointer is looked up here.
    for (const auto& r : pool->records)
        if (r.get() == record) shared = r;
    // Made before the activation, which may run code that tears the pool down; the handle keeps
    // the record alive through that.
    SpawnHandle handle(std::move(shared), record->generation);
    object.SetActive(true);
    return handle;
}

void Spawner::DestroyAll() {
    // Moved out first, so code that runs while the copies are destroyed finds no pools and can't
    // change the vector being walked.
    auto pools = std::move(m_pools);
    m_pools.clear();
    for (auto& pool : pools)
        pool->DestroyCopies();
}

int Spawner::SpawnedCount(const std::string& location) const {
    detail::SpawnPool* pool = FindPool(location);
    if (!pool) return 0;
    // A spawned copy destroyed by other code still has its record, so the object is checked too.
    return static_cast<int>(std::count_if(pool->records.begin(), pool->records.end(),
                                          [](const auto& r) { return r->spawned && r->object; }));
}

int Spawner::WaitingCount(const std::string& location) const {
    detail::SpawnPool* pool = FindPool(location);
    // Can include copies whose objects were destroyed while waiting, until SpawnSync or Update
    // removes them.
    return pool ? static_cast<int>(pool->waiting.size()) : 0;
}

std::vector<std::string> Spawner::PoolLocations() const {
    std::vector<std::string> out;
    for (const auto& pool : m_pools)
        out.push_back(pool->location);
    return out;
}

void Spawner::Update() {
    const double now = CurrentClock().Time();
    for (const auto& pool : m_pools) {
        if (pool->destroyTime < 0) continue;
        // Stops once initCapacity copies are left, however long they have waited: with 2 and four
        // expired copies, the first two go. Forget closes the gap at i, so i advances only past a
        // copy that stays.
        for (size_t i = 0;
             i < pool->waiting.size() && static_cast<int>(pool->waiting.size()) > pool->initCapacity;) {
            detail::SpawnRecord* record = pool->waiting[i];
            // The 1e-9 lets a copy go on this frame when rounding leaves its wait a hair short of
            // destroyTime.
            if (now - record->waitingSince + 1e-9 >= pool->destroyTime) {
                platform::Destroy(record->object.Get());
                pool->Forget(*record);
            } else {
                ++i;
            }
        }
    }
}

}  // namespace kavo::platform::gameframework
