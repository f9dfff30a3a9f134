// Objects owned by the engine (scene objects, components, assets) and the handles that reach them.
//
// Lifetime rule: the engine owns its objects; everything else reaches them through Handle<T> (or borrows a
// raw pointer for the length of a call). A handle stays safe to hold after its object is destroyed and then
// reads as absent. Reading through an absent handle (`h->X()`) raises NullReferenceError, and so does every
// call on a destroyed object other than IsAlive() and Name(): the engine's missing-reference error.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/ref_object.h"
#include "platform/core/type_registry.h"

namespace kavo::platform {

class EngineObject;

namespace detail {
// NullReferenceError for a call on `object`, which has been destroyed.
[[noreturn]] void ThrowDestroyed(const EngineObject& object);
// NullReferenceError for reading through a handle to a `type` that is null or whose memory has gone.
[[noreturn]] void ThrowMissing(const TypeInfo& type);
}  // namespace detail

class EngineObject : public RefObject {
  public:
    EngineObject();
    explicit EngineObject(std::string name);

    // Readable after destruction too.
    const std::string& Name() const { return m_name; }
    // The default text form of an engine object is its name.
    std::string ToString() const override { return m_name; }
    virtual void SetName(std::string name) { m_name = std::move(name); }
    // Unique and stable for the life of the process; never 0.
    int InstanceId() const { return m_instanceId; }
    // False once the engine has destroyed the object.
    bool IsAlive() const { return m_alive; }

  protected:
    // Called by the engine when destruction completes.
    void MarkDestroyed() { m_alive = false; }
    // The guard of every call but IsAlive() and Name(): NullReferenceError once destroyed.
    void ThrowIfDestroyed() const {
        if (!m_alive) [[unlikely]]
            detail::ThrowDestroyed(*this);
    }

  private:
    std::string m_name;
    int m_instanceId;
    bool m_alive = true;
};

// A non-owning reference to an engine object: absent when null, freed or destroyed. It keeps neither the
// object nor its memory; `->` and `*` raise NullReferenceError when it is absent.
template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    // From the object itself (the engine's memory; an object no shared_ptr owns reads absent).
    Handle(T* object) : m_ptr(object) {
        if (object) m_ref = object->weak_from_this();
    }
    Handle(const std::shared_ptr<T>& object) : m_ptr(object.get()), m_ref(object) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other)
        : m_ptr(other.m_ptr), m_ref(other.m_ref) {}

    // The object while it is alive, else null: a borrow for the current call.
    T* Get() const { return m_ptr && !m_ref.expired() && m_ptr->IsAlive() ? m_ptr : nullptr; }
    // The object even if destroyed, as long as its memory is there (for destroy hooks and names).
    T* GetEvenIfDestroyed() const { return m_ptr && !m_ref.expired() ? m_ptr : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Require(); }
    T& operator*() const { return *Require(); }
    // Same object identity (two handles that never pointed anywhere are equal too).
    template <class U>
    bool operator==(const Handle<U>& o) const {
        return !m_ref.owner_before(o.m_ref) && !o.m_ref.owner_before(m_ref);
    }
    // The object at `p`, as long as its memory is there.
    template <class U>
    requires requires(T* a, U* b) { a == b; }
    bool operator==(U* p) const { return GetEvenIfDestroyed() == p; }
    template <class U>
    requires requires(T* a, U* b) { a == b; }
    bool operator==(const std::shared_ptr<U>& p) const { return GetEvenIfDestroyed() == p.get(); }
    // The engine's "== null": absent.
    bool operator==(std::nullptr_t) const { return !*this; }

  private:
    template <class U>
    friend class Handle;

    T* Require() const {
        if (T* p = Get()) [[likely]]
            return p;
        if (T* dead = GetEvenIfDestroyed()) detail::ThrowDestroyed(*dead);
        detail::ThrowMissing(TypeOf<T>());
    }

    T* m_ptr = nullptr;
    std::weak_ptr<RefObject> m_ref;  // tells whether m_ptr's memory is still there
};

// The engine's "missing or destroyed" test.
inline bool IsAbsent(const EngineObject* o) {
    return o == nullptr || !o->IsAlive();
}
template <class T>
bool IsAbsent(const Handle<T>& o) {
    return !o;
}
template <class T>
bool IsAbsent(const std::shared_ptr<T>& o) {
    return !o || !o->IsAlive();
}

}  // namespace kavo::platform
