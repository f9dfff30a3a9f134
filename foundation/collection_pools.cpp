/*
 * Connects the per-thread caches to the shared stores. A store claims a slot number when it is
 * constructed, and that number indexes both g_stores and the caches. A thread's first give-back
 * registers a cleanup that drains its cached collections into those stores at exit. The text
 * builders use the same path.
 */
#include "foundation/collection_pools.h"

#include <algorithm>
#include <atomic>

namespace kavo {

namespace detail {

[[gnu::tls_model("initial-exec")]] constinit thread_local PoolThreadCache t_poolCache{};

namespace {

std::atomic<int> g_storeCount{0};
std::atomic<CollectionStoreBase*> g_stores[PoolThreadCache::kStores];

struct PoolThreadCacheCleanup {
    ~PoolThreadCacheCleanup() {
        PoolThreadCache& cache = t_poolCache;
        cache.exited = true;  // collections given back later in the thread's exit go to their stores
        // The counter keeps rising for stores that got no slot, so it is capped to the array's
        // length.
        const int stores = std::min(g_storeCount.load(), PoolThreadCache::kStores);
        for (int slot = 0; slot < stores; ++slot) {
            CollectionStoreBase* store = g_stores[slot].load();
            while (cache.counts[slot] > 0)
                store->Adopt(cache.items[slot][--cache.counts[slot]]);
        }
    }
};

}  // namespace

CollectionStoreBase::CollectionStoreBase()
    : m_slot([this] {
          const int slot = g_storeCount.fetch_add(1);
          // With 64 slots, the 65th store draws 64 and gets -1, which makes Get and Put skip the
          // cache.
          if (slot >= PoolThreadCache::kStores) return -1;
          g_stores[slot].store(this);
          return slot;
      }()) {}

bool RegisterPoolThreadCache() {
    if (t_poolCache.exited) return false;
    static thread_local PoolThreadCacheCleanup cleanup;
    (void)cleanup;
    t_poolCache.cleanupRegistered = true;
    return true;
}

}  // namespace detail

namespace {
using SbStore = detail::CollectionStore<std::string, 5>;
SbStore& Builders() {
    static auto* store = new SbStore();  // leaky: text may be built during static destruction
    return *store;
}
}  // namespace

SbPool::Handle SbPool::Get() {
    return Builders().Get();
}

void SbPool::Put(Handle&& sb) {
    Builders().Put(std::move(sb), "SbPool.Put: sb is null");
}

std::string SbPool::PutAndToStr(Handle&& sb) {
    // Checked here because the copy below dereferences the handle before Put could test it.
    if (!sb) throw ArgumentError("SbPool.PutAndToStr: sb is null");
    std::string text(*sb);
    Put(std::move(sb));
    return text;
}

}  // namespace kavo
