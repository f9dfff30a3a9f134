// Objects owned by the engine (scene objects, components, assets) and the handles that reach them.
// A handle stays safe to hold after its object is destroyed and then reads as absent.
#pragma once

#include <memory>
#include <string>

#include "platform/core/ref_object.h"

namespace kavo::platform {

class EngineObject : public RefObject {
  public:
    EngineObject();
    explicit EngineObject(std::string name);

    const std::string& Name() const { return m_name; }
    // The default text form of an engine object is its name.
    std::string ToString() const override { return m_name; }
    virtual void SetName(std::string name) { m_name = std::move(name); }
    // Unique and stable for the life of the process; never 0.
    int InstanceId() const { return m_instanceId; }
    // False once the engine has destroyed the object (the name stays readable).
    bool IsAlive() const { return m_alive; }

  protected:
    // Called by the engine when destruction completes.
    void MarkDestroyed() { m_alive = false; }

  private:
    std::string m_name;
    int m_instanceId;
    bool m_alive = true;
};

// A non-owning reference to an engine object: absent when null, freed or destroyed.
template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const std::shared_ptr<T>& object) : m_object(object) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : m_object(other.Weak()) {}

    // The object while it is alive, else null.
    std::shared_ptr<T> Get() const {
        auto p = m_object.lock();
        return p && p->IsAlive() ? p : nullptr;
    }
    // The object even if destroyed, as long as memory holds it (for destroy hooks and names).
    std::shared_ptr<T> GetEvenIfDestroyed() const { return m_object.lock(); }
    explicit operator bool() const { return Get() != nullptr; }
    std::shared_ptr<T> operator->() const { return Get(); }
    const std::weak_ptr<T>& Weak() const { return m_object; }
    // Same object identity (both absent counts as equal only if both never pointed anywhere).
    bool operator==(const Handle& o) const {
        return !m_object.owner_before(o.m_object) && !o.m_object.owner_before(m_object);
    }

  private:
    std::weak_ptr<T> m_object;
};

// The engine's "missing or destroyed" test.
inline bool IsAbsent(const EngineObject* o) {
    return o == nullptr || !o->IsAlive();
}
template <class T>
bool IsAbsent(const std::shared_ptr<T>& o) {
    return !o || !o->IsAlive();
}

}  // namespace kavo::platform
