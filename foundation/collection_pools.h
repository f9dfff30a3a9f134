// Static per-type pools of lists, hash sets, stacks, dictionaries and text builders, so that hot paths
// reuse collections instead of allocating them. After warm-up Get and Put only pop and push.
//
// The pools hand out owning handles (std::unique_ptr): a collection has one owner at a time, Put takes the
// handle back by rvalue, so one collection cannot sit in a pool twice. A collection is cleared when it is
// put back and keeps its capacity. Callable from any thread: each thread keeps a few free collections of
// each pool for itself, and the rest sit in the pool's store under a lock; clearing and copying run
// outside it, on the caller's collection. A collection may be given back on another thread than the one
// it was taken on.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stack>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/shared_static.h"
#include "platform/core/errors.h"

namespace kavo {

// A stack over a vector that can be cleared without giving up its storage.
template <class T>
class Stack : public std::stack<T, std::vector<T>> {
  public:
    void clear() noexcept { this->c.clear(); }
    void reserve(size_t capacity) { this->c.reserve(capacity); }
    size_t capacity() const noexcept { return this->c.capacity(); }
    // The elements, bottom first.
    const std::vector<T>& items() const noexcept { return this->c; }
};

template <class T>
using PooledList = std::unique_ptr<std::vector<T>>;
template <class T, class Hash = std::hash<T>, class Eq = std::equal_to<T>>
using PooledHashSet = std::unique_ptr<std::unordered_set<T, Hash, Eq>>;
template <class T>
using PooledStack = std::unique_ptr<Stack<T>>;
template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
using PooledDictionary = std::unique_ptr<std::unordered_map<K, V, Hash, Eq>>;
using PooledSb = std::unique_ptr<std::string>;

namespace detail {

// Per-thread caches in front of the pools' shared stores: a few free collections per store, so that a
// thread that takes and gives back in a loop never touches the lock. Trivial, so that the access is a
// thread-pointer read in the caller; the first give-back of a thread registers the cleanup that hands its
// cached collections to their stores when it exits.
struct PoolThreadCache {
    static constexpr int kStores = 64;  // stores past this many go to their shared store every time
    static constexpr int kPerStore = 8;

    // The counts come first: behind 4 KiB of items they would share their address bits with a slot
    // written just before, and the processor would stall the load as if it overlapped the store.
    unsigned char counts[kStores];
    bool cleanupRegistered;
    bool exited;
    void* items[kStores][kPerStore];
};
[[gnu::tls_model("initial-exec")]] extern constinit thread_local PoolThreadCache t_poolCache;

class CollectionStoreBase {
  public:
    // Takes back a collection a thread's cache held (at its exit).
    virtual void Adopt(void* item) = 0;

  protected:
    CollectionStoreBase();
    ~CollectionStoreBase() = default;
    // The cache slot, or -1 when there are more stores than slots.
    const int m_slot;
};

// Called on a thread's first give-back: false once its exit cleanup has run.
bool RegisterPoolThreadCache();

// The free collections of one pool: a stack under a lock, behind the per-thread caches. No upper limit.
template <class C, size_t InitialCapacity>
class CollectionStore final : public CollectionStoreBase {
  public:
    CollectionStore() { m_items.reserve(InitialCapacity); }

    static CollectionStore& Instance() { return SharedInstance<CollectionStore>(); }

    std::unique_ptr<C> Get() {
        if (m_slot >= 0) {
            PoolThreadCache& cache = t_poolCache;
            if (unsigned char& count = cache.counts[m_slot]; count > 0)
                return std::unique_ptr<C>(static_cast<C*>(cache.items[m_slot][--count]));
        }
        {
            std::lock_guard lock(m_mutex);
            if (!m_items.empty()) {
                auto item = std::move(m_items.back());
                m_items.pop_back();
                return item;
            }
        }
        return std::make_unique<C>();
    }

    // Clears first, outside the lock, then keeps it in the thread's cache or pushes it.
    void Put(std::unique_ptr<C>&& item, const char* nullMessage) {
        if (!item) throw ArgumentError(nullMessage);
        item->clear();
        if (m_slot >= 0) {
            PoolThreadCache& cache = t_poolCache;
            if ((cache.cleanupRegistered || RegisterPoolThreadCache()) && !cache.exited) {
                if (unsigned char& count = cache.counts[m_slot]; count < PoolThreadCache::kPerStore) {
                    cache.items[m_slot][count++] = item.release();
                    return;
                }
            }
        }
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
    }

    void Adopt(void* item) override {
        std::unique_ptr<C> owned(static_cast<C*>(item));
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(owned));
    }

  private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<C>> m_items;
};

}  // namespace detail

template <class T>
class ListPool {
  public:
    using Handle = PooledList<T>;

    static Handle Get() { return Store().Get(); }
    // ArgumentError for an empty handle.
    static void Put(Handle&& list) { Store().Put(std::move(list), "ListPool.Put: list is null"); }
    // A copy of the elements; the list goes back to the pool.
    static std::vector<T> PutAndToArray(Handle&& list) {
        if (!list) throw ArgumentError("ListPool.PutAndToArray: list is null");
        std::vector<T> array(*list);
        Put(std::move(list));
        return array;
    }

  private:
    static auto& Store() { return detail::CollectionStore<std::vector<T>, 5>::Instance(); }
};

template <class T, class Hash = std::hash<T>, class Eq = std::equal_to<T>>
class HashSetPool {
  public:
    using Set = std::unordered_set<T, Hash, Eq>;
    using Handle = PooledHashSet<T, Hash, Eq>;

    static Handle Get() { return Store().Get(); }
    // A set holding the elements of `initData`, added in index order (arrays and lists alike).
    static Handle Get(std::span<const T> initData) {
        auto set = Get();
        for (const auto& item : initData)
            set->insert(item);
        return set;
    }
    static void Put(Handle&& set) { Store().Put(std::move(set), "HashSetPool.Put: set is null"); }

  private:
    static auto& Store() { return detail::CollectionStore<Set, 5>::Instance(); }
};

template <class T>
class StackPool {
  public:
    using Handle = PooledStack<T>;

    static Handle Get() { return Store().Get(); }
    static void Put(Handle&& stack) { Store().Put(std::move(stack), "StackPool.Put: stack is null"); }
    // A copy in pop order (top first); the stack goes back to the pool.
    static std::vector<T> PutAndToArray(Handle&& stack) {
        if (!stack) throw ArgumentError("StackPool.PutAndToArray: stack is null");
        std::vector<T> array(stack->items().rbegin(), stack->items().rend());
        Put(std::move(stack));
        return array;
    }

  private:
    static auto& Store() { return detail::CollectionStore<Stack<T>, 5>::Instance(); }
};

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class DictionaryPool {
  public:
    using Dictionary = std::unordered_map<K, V, Hash, Eq>;
    using Handle = PooledDictionary<K, V, Hash, Eq>;

    static Handle Get() { return Store().Get(); }
    static void Put(Handle&& dictionary) {
        Store().Put(std::move(dictionary), "DictionaryPool.Put: dictionary is null");
    }

  private:
    static auto& Store() { return detail::CollectionStore<Dictionary, 0>::Instance(); }
};

// Text builders.
class SbPool {
  public:
    using Handle = PooledSb;

    static Handle Get();
    static void Put(Handle&& sb);
    // The builder's text; the builder goes back to the pool.
    static std::string PutAndToStr(Handle&& sb);
};

}  // namespace kavo
