/*
 * Keeps one queue of idle objects per run-time type, plus a table of type descriptors that know
 * how to build new ones. Getting an object finds the type's collection under the map lock, then
 * takes the front object under that queue's own lock or calls the descriptor's factory. Putting
 * one back recycles it first and then queues it. Where both locks are held, the map lock is taken
 * first.
 */
#include "foundation/ref_pool.h"

#include <cstdlib>
#include <utility>

#include "foundation/logger.h"
#include "platform/core/errors.h"

namespace kavo {

namespace {

// The mutex guards the map only. Entries are added but not removed or freed here, so a descriptor
// pointer can be kept and used without the lock.
struct TypeTable {
    std::mutex mutex;
    std::unordered_map<std::type_index, RefPoolType*> types;
};
TypeTable& Types() {
    static auto* table = new TypeTable();  // leaky: descriptors outlive every pooled object
    return *table;
}

// The map of collections. Leaky, so that an object released during static destruction can still be put.
struct CollectionMap {
    std::mutex mutex;
    // Shared ownership lets a caller go on using a collection it has looked up after ClearAll has
    // emptied the map.
    std::unordered_map<std::type_index, std::shared_ptr<RefPool::RefCollection>> collections;
};
CollectionMap& Collections() {
    static auto* map = new CollectionMap();
    return *map;
}

// Logged both for a null type and for a null object given to Put.
constexpr const char* kNullRefType = "refType == null 无效 请检查";

}  // namespace

// ---- RefPoolType ----

RefPoolType::RefPoolType(std::type_index index, std::string fullName, bool isClass, bool isAbstract,
                         bool isRefPool, Factory factory)
    : m_index(index),
      m_fullName(std::move(fullName)),
      m_isClass(isClass),
      m_isAbstract(isAbstract),
      m_isRefPool(isRefPool),
      m_factory(factory) {}

// Finds or creates the one descriptor of a type. The first call fixes the name and the kind flags;
// a later call can only add a factory that was still absent.
const RefPoolType* RefPoolType::Intern(const std::type_info& type, bool isClass, bool isAbstract,
                                       bool isRefPool, Factory factory) {
    auto& table = Types();
    std::lock_guard lock(table.mutex);
    auto it = table.types.find(type);
    if (it == table.types.end()) {
        auto* created = new RefPoolType(type, Demangle(type.name()), isClass, isAbstract, isRefPool, factory);
        table.types.emplace(type, created);
        return created;
    }
    // A type first met through OfObject has no factory until Of<T>() supplies one. The release
    // store pairs with the acquire load in CreateInstance, which reads the pointer without the
    // table lock.
    if (factory && !it->second->m_factory.load(std::memory_order_acquire)) {
        it->second->m_factory.store(factory, std::memory_order_release);
    }
    return it->second;
}

const RefPoolType* RefPoolType::OfObject(const IRefPool& object) {
    // An object's run-time type is always a concrete class implementing IRefPool. Its constructor is
    // learnt when the type is first named through Of<T>().
    return Intern(typeid(object), true, false, true, nullptr);
}

std::shared_ptr<IRefPool> RefPoolType::CreateInstance() const {
    Factory factory = m_factory.load(std::memory_order_acquire);
    if (!factory)
        throw InvalidOperationError("RefPool: type '" + m_fullName + "' has no parameterless constructor");
    return factory();
}

// ---- RefCollection ----

RefPool::RefCollection::RefCollection(const RefPoolType* refType) : m_RefType(refType) {}

int RefPool::RefCollection::Count() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_size);
}

// The caller holds m_mutex. Compares addresses from the front on, so the cost of a Put grows with
// the queue's length. An empty ring skips the loop and with it the modulo by zero.
bool RefPool::RefCollection::Contains(const IRefPool* ref) const {
    for (size_t i = 0; i < m_size; ++i) {
        if (m_Refs[(m_head + i) % m_Refs.size()].get() == ref) return true;
    }
    return false;
}

// The caller holds m_mutex. A full ring of 8 with its head at 3 is moved out in the order 3 to 7,
// 0 to 2, and the new object then lands at index 8 of 16.
void RefPool::RefCollection::Enqueue(std::shared_ptr<IRefPool> ref) {
    if (m_size == m_Refs.size()) {
        // Grow and unroll the ring so that the front is at index 0 again.
        std::vector<std::shared_ptr<IRefPool>> grown;
        grown.reserve(m_Refs.empty() ? 8 : m_Refs.size() * 2);
        for (size_t i = 0; i < m_size; ++i)
            grown.push_back(std::move(m_Refs[(m_head + i) % m_Refs.size()]));
        // The ring wraps by size(), not by capacity, so the spare slots must exist as null
        // entries. Without them the next index would wrap to 0 and overwrite the front.
        grown.resize(grown.capacity());
        m_Refs.swap(grown);
        m_head = 0;
    }
    m_Refs[(m_head + m_size) % m_Refs.size()] = std::move(ref);
    ++m_size;
}

// Needs m_mutex held and at least one queued object. The move leaves a null slot behind, so the
// ring does not keep the object alive; in a ring of 8 a head at 7 wraps to 0.
std::shared_ptr<IRefPool> RefPool::RefCollection::Dequeue() {
    auto ref = std::move(m_Refs[m_head]);
    m_head = (m_head + 1) % m_Refs.size();
    --m_size;
    return ref;
}

std::shared_ptr<IRefPool> RefPool::RefCollection::Get() {
    {
        // The lock ends with this block, so a constructor run by CreateInstance may use the same
        // queue without deadlock.
        std::lock_guard lock(m_mutex);
        if (m_size > 0) return Dequeue();
    }
    return m_RefType->CreateInstance();
}

// The search and the insertion share one lock, so two threads returning the same object cannot
// both queue it.
bool RefPool::RefCollection::Put(std::shared_ptr<IRefPool> ref) {
    std::lock_guard lock(m_mutex);
    if (Contains(ref.get())) return false;
    Enqueue(std::move(ref));
    return true;
}

void RefPool::RefCollection::Add(int count) {
    if (count <= 0) return;
    std::vector<std::shared_ptr<IRefPool>> created;
    created.reserve(static_cast<size_t>(count));
    // Everything is built before the lock is taken. If a constructor throws, nothing has been
    // queued yet.
    for (int i = 0; i < count; ++i)
        created.push_back(m_RefType->CreateInstance());
    std::lock_guard lock(m_mutex);
    for (auto& ref : created)
        Enqueue(std::move(ref));
}

void RefPool::RefCollection::Remove(int count) {
    std::vector<std::shared_ptr<IRefPool>> dropped;  // destroyed after the lock is released
    {
        std::lock_guard lock(m_mutex);
        // A negative count must become 0 before the cast, which would turn it into a huge number.
        // Asking for 10 with 3 queued drops 3.
        size_t n = count > 0 ? std::min(static_cast<size_t>(count), m_size) : 0;
        dropped.reserve(n);
        for (size_t i = 0; i < n; ++i)
            dropped.push_back(Dequeue());
    }
}

void RefPool::RefCollection::RemoveAll() {
    std::vector<std::shared_ptr<IRefPool>> dropped;
    TakeAll(dropped);
}

// Appends to what `out` already holds, which lets ClearAll gather several queues in one vector.
// The ring keeps its slots for reuse.
void RefPool::RefCollection::TakeAll(std::vector<std::shared_ptr<IRefPool>>& out) {
    std::lock_guard lock(m_mutex);
    out.reserve(out.size() + m_size);
    while (m_size > 0)
        out.push_back(Dequeue());
    m_head = 0;
}

// ---- RefPool ----

int RefPool::Count() {
    auto& map = Collections();
    std::lock_guard lock(map.mutex);
    return static_cast<int>(map.collections.size());
}

// Reports a bad type by log and result instead of raising. The null test comes first because the
// others read the descriptor.
bool RefPool::InternalCheckRefType(const RefPoolType* refType) {
    if (!refType) {
        Logger::LogError(kNullRefType);
        return false;
    }
    if (!refType->IsClass() || refType->IsAbstract()) {
        Logger::LogError("引用类型不是非抽象类类型");
        return false;
    }
    if (!refType->IsRefPool()) {
        Logger::LogError("引用类型'" + refType->FullName() + "'无效。");
        return false;
    }
    return true;
}

// With allowNull this is a pure lookup; otherwise a missing collection is created once the type
// passes the check. Search and insertion share the map lock, so a type cannot get two queues from
// racing calls.
std::shared_ptr<RefPool::RefCollection> RefPool::GetRefCollection(const RefPoolType* refType,
                                                                  bool allowNull) {
    auto& map = Collections();
    std::lock_guard lock(map.mutex);
    if (refType) {
        if (auto it = map.collections.find(refType->Index()); it != map.collections.end()) return it->second;
    }
    if (allowNull || !InternalCheckRefType(refType)) return nullptr;
    auto collection = std::make_shared<RefCollection>(refType);
    map.collections.emplace(refType->Index(), collection);
    return collection;
}

std::shared_ptr<IRefPool> RefPool::Get(const RefPoolType* refType) {
    auto collection = GetRefCollection(refType, false);
    return collection ? collection->Get() : nullptr;
}

bool RefPool::Put(std::shared_ptr<IRefPool> ref) {
    if (!ref) {
        Logger::LogError(kNullRefType);
        return false;
    }
    std::shared_ptr<RefCollection> collection;
    {
        // Fast path: the run-time type already has a collection.
        auto& map = Collections();
        std::lock_guard lock(map.mutex);
        if (auto it = map.collections.find(typeid(*ref)); it != map.collections.end())
            collection = it->second;
    }
    // The map lock was released in between, so GetRefCollection searches again before it creates
    // anything.
    if (!collection) collection = GetRefCollection(RefPoolType::OfObject(*ref), false);
    if (!collection) return false;
    // Must come before queueing, since another thread can take the object as soon as it is queued.
    // No pool lock is held here, so Recycle may itself give objects back.
    ref->Recycle();
    return collection->Put(std::move(ref));
}

void RefPool::Add(const RefPoolType* refType, int count) {
    // Tested first, so such a count neither creates a collection nor logs a bad type.
    if (count <= 0) return;
    if (auto collection = GetRefCollection(refType, false)) collection->Add(count);
}

void RefPool::Remove(const RefPoolType* refType, int count) {
    // Lookup only: an unknown or null type is ignored without a log entry or a new collection.
    if (auto collection = GetRefCollection(refType, true)) collection->Remove(count);
}

void RefPool::RemoveAll(const RefPoolType* refType) {
    if (auto collection = GetRefCollection(refType, true)) collection->RemoveAll();
}

void RefPool::ClearAll() {
    // Map lock before queue locks, as everywhere; the objects die after both are released.
    std::vector<std::shared_ptr<IRefPool>> dropped;
    // Declared outside the block, so the swapped-out collections are also destroyed after the map
    // lock is released, and a destructor that calls the pool does not deadlock.
    std::unordered_map<std::type_index, std::shared_ptr<RefCollection>> collections;
    {
        auto& map = Collections();
        std::lock_guard lock(map.mutex);
        for (auto& entry : map.collections)
            entry.second->TakeAll(dropped);
        collections.swap(map.collections);
    }
}

}  // namespace kavo
