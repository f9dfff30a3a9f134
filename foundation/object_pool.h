// Object pools with callbacks, a linked-list pool and stack caches with a synchronous or an awaitable
// create callback.
// Elements are handed out as owning handles (std::unique_ptr) and taken back by rvalue, so an element
// cannot be pooled twice. None of these take locks: they belong to the main thread.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/disposer.h"
#include "foundation/shared_static.h"
#include "platform/async/task.h"
#include "platform/core/errors.h"

namespace kavo {

template <class T>
class ObjectPool {
  public:
    using Action = std::function<void(T&)>;

    explicit ObjectPool(Action actionOnGet = nullptr, Action actionOnRelease = nullptr)
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

    // Elements ever created by this pool.
    int countAll() const { return m_countAll; }
    int countInactive() const { return static_cast<int>(m_Stack.size()); }
    int countActive() const { return countAll() - countInactive(); }

    // A free element, or a new one; then the get callback. Should the callback throw, the element has
    // already left the pool and is destroyed.
    std::unique_ptr<T> Get() {
        std::unique_ptr<T> element;
        if (m_Stack.empty()) {
            element = std::make_unique<T>();
            ++m_countAll;
        } else {
            element = std::move(m_Stack.back());
            m_Stack.pop_back();
        }
        if (m_ActionOnGet) m_ActionOnGet(*element);
        return element;
    }

    // The release callback, then back into the pool. ArgumentError for an empty handle.
    void Release(std::unique_ptr<T>&& element) {
        if (!element) throw ArgumentError("ObjectPool.Release: element is null");
        if (m_ActionOnRelease) m_ActionOnRelease(*element);
        m_Stack.push_back(std::move(element));
    }

  private:
    std::vector<std::unique_ptr<T>> m_Stack;
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
    int m_countAll = 0;
};

template <class T>
class LinkedListPool {
  public:
    using Handle = std::unique_ptr<std::list<T>>;

    static Handle Get() { return Pool().Get(); }
    // Cleared and pooled.
    static void Release(Handle&& toRelease) { Pool().Release(std::move(toRelease)); }

  private:
    struct Store {
        ObjectPool<std::list<T>> pool{nullptr, [](std::list<T>& list) { list.clear(); }};
    };
    static ObjectPool<std::list<T>>& Pool() { return detail::SharedInstance<Store>().pool; }
};

namespace detail {

// The stack of free elements that ObjCache and ObjAsyncCache share; `owner` names the class in errors.
template <class T>
class CacheStack {
  public:
    using DisposeAction = std::function<void(std::unique_ptr<T>)>;

    CacheStack(const char* owner, int capacity) : m_owner(owner) {
        if (capacity > 0) m_pool.reserve(static_cast<size_t>(capacity));
    }
    CacheStack(const CacheStack&) = delete;
    CacheStack& operator=(const CacheStack&) = delete;

    // ArgumentError for an empty handle.
    void Put(std::unique_ptr<T>&& value) {
        if (!value) throw ArgumentError(std::string(m_owner) + ".Put: value is null");
        m_pool.push_back(std::move(value));
    }

    // Destroys every stored element; with `disposeItem`, first disposes each from the top.
    void Clear(bool disposeItem = false) {
        if (disposeItem) {
            for (auto it = m_pool.rbegin(); it != m_pool.rend(); ++it)
                DisposeOne(**it);
        }
        m_pool.clear();
    }

    // An element is disposed through IDisposer when its run-time class has it, else through its own
    // Dispose() when the element type declares one.
    static void DisposeOne(T& item) {
        if constexpr (std::is_polymorphic_v<T>) {
            if (auto* disposer = dynamic_cast<IDisposer*>(&item)) {
                disposer->Dispose();
                return;
            }
        }
        if constexpr (requires { item.Dispose(); }) item.Dispose();
    }

    // Pops every stored element, from the top, and hands it to `disposeAction` when one is given.
    void Clear(DisposeAction disposeAction) {
        while (!m_pool.empty()) {
            auto value = Pop();
            if (disposeAction) disposeAction(std::move(value));
        }
    }

  protected:
    ~CacheStack() = default;
    // The top element, or null when none is stored.
    std::unique_ptr<T> Pop() {
        if (m_pool.empty()) return nullptr;
        auto value = std::move(m_pool.back());
        m_pool.pop_back();
        return value;
    }
    const char* Owner() const { return m_owner; }

  private:
    const char* m_owner;
    std::vector<std::unique_ptr<T>> m_pool;
};

}  // namespace detail

// A stack of free elements and a callback that makes new ones.
template <class T>
class ObjCache : public detail::CacheStack<T> {
  public:
    using CreateCallback = std::function<std::unique_ptr<T>()>;
    using DisposeAction = typename detail::CacheStack<T>::DisposeAction;

    explicit ObjCache(CreateCallback createCallback, int capacity = 0)
        : detail::CacheStack<T>("ObjCache", capacity), m_createCallback(std::move(createCallback)) {}
    virtual ~ObjCache() = default;

    // The top element, or the create callback's result (which is not stored).
    std::unique_ptr<T> Get() {
        if (auto value = this->Pop()) return value;
        if (!m_createCallback) throw NullReferenceError("ObjCache.Get: no create callback");
        return m_createCallback();
    }

  private:
    CreateCallback m_createCallback;
};

// ObjCache with an awaitable create callback:
//
//   ObjAsyncCache<Panel> panels([]() -> Task<std::unique_ptr<Panel>> { co_return co_await LoadPanel(); });
//   auto panel = co_await panels.Get();   // a stored one at once, else a new one when it is made
//   panels.Put(std::move(panel));
//
// A stored element completes Get() at once. Otherwise the task completes with the callback's result; an
// error of the callback (thrown, or a faulted task) or a missing callback faults it. A created element is
// not stored. The cache may be destroyed while a create is in flight: Get() keeps its own copy of the
// callback and does not touch the cache afterwards.
template <class T>
class ObjAsyncCache : public detail::CacheStack<T> {
  public:
    using CreateCallback = std::function<Task<std::unique_ptr<T>>()>;
    using DisposeAction = typename detail::CacheStack<T>::DisposeAction;

    explicit ObjAsyncCache(CreateCallback createCallback, int capacity = 0)
        : detail::CacheStack<T>("ObjAsyncCache", capacity), m_createCallback(std::move(createCallback)) {}
    virtual ~ObjAsyncCache() = default;

    Task<std::unique_ptr<T>> Get() {
        if (auto value = this->Pop()) co_return value;
        if (!m_createCallback) throw NullReferenceError("ObjAsyncCache.Get: no create callback");
        // A copy in this frame: a coroutine lambda reads its captures through the callback object, which
        // must outlive the create even if the cache does not.
        CreateCallback create = m_createCallback;
        co_return co_await create();
    }

  private:
    CreateCallback m_createCallback;
};

// An ObjCache whose elements are made by the parameterless constructor.
template <class T>
class SimplePool : public ObjCache<T> {
  public:
    explicit SimplePool(int capacity = 0) : ObjCache<T>([this] { return Create(); }, capacity) {}

  protected:
    virtual std::unique_ptr<T> Create() { return std::make_unique<T>(); }
};

}  // namespace kavo
