// Process-wide pool of reusable reference objects, one first-in-first-out queue per concrete type.
// A class takes part by implementing IRefPool; the pool resets an object through Recycle() when it is
// given back and hands out queued objects before it creates new ones. Callable from any thread.
#pragma once

#include <atomic>
#include <concepts>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/errors.h"

namespace kavo {

class IRefPool {
  public:
    virtual ~IRefPool() = default;
    // Clears the object's own state so that it can be handed out again.
    virtual void Recycle() = 0;
};

template <class T>
concept RefPoolable = std::derived_from<T, IRefPool> && std::is_class_v<T> && !std::is_abstract_v<T> &&
                      std::default_initializable<T>;

// What the pool needs to know of a type: identity, full name, the kind checks and the parameterless
// constructor. One descriptor per type in the process.
class RefPoolType {
  public:
    using Factory = std::shared_ptr<IRefPool> (*)();

    std::type_index Index() const { return m_index; }
    const std::string& FullName() const { return m_fullName; }
    bool IsClass() const { return m_isClass; }
    bool IsAbstract() const { return m_isAbstract; }
    bool IsRefPool() const { return m_isRefPool; }
    // A new instance through the parameterless constructor; InvalidOperationError when the type has none.
    std::shared_ptr<IRefPool> CreateInstance() const;

    template <class T>
    static const RefPoolType* Of();
    // The descriptor of an object's run-time type.
    static const RefPoolType* OfObject(const IRefPool& object);

  private:
    RefPoolType(std::type_index index, std::string fullName, bool isClass, bool isAbstract, bool isRefPool,
                Factory factory);
    static const RefPoolType* Intern(const std::type_info& type, bool isClass, bool isAbstract,
                                     bool isRefPool, Factory factory);

    std::type_index m_index;
    std::string m_fullName;
    bool m_isClass;
    bool m_isAbstract;
    bool m_isRefPool;
    // Filled in later when the type was first met as an object's run-time type.
    std::atomic<Factory> m_factory;
};

class RefPool {
  public:
    // The queue of one concrete type. Every operation holds the queue's lock; objects are created and
    // destroyed outside it.
    class RefCollection {
      public:
        explicit RefCollection(const RefPoolType* refType);
        RefCollection(const RefCollection&) = delete;
        RefCollection& operator=(const RefCollection&) = delete;

        const RefPoolType* RefType() const { return m_RefType; }
        int Count() const;

        // The front object unchanged (no Recycle on the way out), or a new instance when none is queued.
        std::shared_ptr<IRefPool> Get();
        template <class T>
        std::shared_ptr<T> Get() {
            if (std::type_index(typeid(T)) != m_RefType->Index()) throw InvalidOperationError("类型无效");
            return std::dynamic_pointer_cast<T>(Get());
        }
        // Queues the object; false when this same object is already queued.
        bool Put(std::shared_ptr<IRefPool> ref);
        void Add(int count);
        template <class T>
        void Add(int count) {
            if (std::type_index(typeid(T)) != m_RefType->Index()) throw InvalidOperationError("类型无效。");
            Add(count);
        }
        void Remove(int count);
        void RemoveAll();

      private:
        friend class RefPool;
        // Moves every queued object into `out`, under the queue's lock.
        void TakeAll(std::vector<std::shared_ptr<IRefPool>>& out);
        bool Contains(const IRefPool* ref) const;
        void Enqueue(std::shared_ptr<IRefPool> ref);
        std::shared_ptr<IRefPool> Dequeue();

        const RefPoolType* m_RefType;
        mutable std::mutex m_mutex;
        // A ring buffer, so that a steady get/put allocates nothing.
        std::vector<std::shared_ptr<IRefPool>> m_Refs;
        size_t m_head = 0;
        size_t m_size = 0;
    };

    // Number of per-type collections (not of pooled objects).
    static int Count();

    // Null, with an error log, when the type is null or fails the check.
    static std::shared_ptr<IRefPool> Get(const RefPoolType* refType);
    template <RefPoolable T>
    static std::shared_ptr<T> Get() {
        return std::dynamic_pointer_cast<T>(Get(TypeOf<T>()));
    }

    // Recycles the object and queues it; false for null or for an object that is already queued.
    static bool Put(std::shared_ptr<IRefPool> ref);

    // Pre-creates `count` objects; nothing for a count at or below 0.
    static void Add(const RefPoolType* refType, int count);
    template <RefPoolable T>
    static void Add(int count) {
        Add(TypeOf<T>(), count);
    }

    // Drop queued objects from the front; a type without a collection is left alone.
    static void Remove(const RefPoolType* refType, int count);
    template <class T>
    static void Remove(int count) {
        Remove(TypeOf<T>(), count);
    }
    static void RemoveAll(const RefPoolType* refType);
    template <class T>
    static void RemoveAll() {
        RemoveAll(TypeOf<T>());
    }

    // Empties every collection, then the map.
    static void ClearAll();

    template <class T>
    static const RefPoolType* TypeOf() {
        return RefPoolType::Of<T>();
    }

  private:
    static std::shared_ptr<RefCollection> GetRefCollection(const RefPoolType* refType, bool allowNull);
    static bool InternalCheckRefType(const RefPoolType* refType);
};

template <class T>
const RefPoolType* RefPoolType::Of() {
    static const RefPoolType* const type = [] {
        Factory factory = nullptr;
        if constexpr (RefPoolable<T>) {
            factory = []() -> std::shared_ptr<IRefPool> { return std::make_shared<T>(); };
        }
        return Intern(typeid(T), std::is_class_v<T>, std::is_abstract_v<T>, std::derived_from<T, IRefPool>,
                      factory);
    }();
    return type;
}

}  // namespace kavo
