// Plain-object singletons: `class Foo : public Singleton<Foo>` (Foo keeps a public parameterless
// constructor). Foo::Inst() makes the instance on first use, while SingletonMgr is usable, and registers
// it; Dispose() (or SingletonMgr::Dispose()) ends it, and the next Inst() makes a fresh one. Main thread
// only.
//
// The instance lives in a slot shared by the resident library and any module loaded later, so both see
// the same Foo (see SingletonSlot).
#pragma once

#include <memory>
#include <string>

#include "foundation/disposer.h"
#include "foundation/logger.h"
#include "foundation/singleton_mgr.h"
#include "platform/core/ref_object.h"
#include "platform/core/type_registry.h"

namespace kavo {

namespace detail {
// " Foo 单例管理器已释放或未初始化 禁止使用"
void LogSingletonUnavailable(const TypeInfo& type);
}  // namespace detail

template <class T>
class Singleton : public RefObject, public virtual ISingleton {
  public:
    // The instance, made (OnInitSingleton, then registered) when there is none; null with an error log
    // while SingletonMgr is disposing or not initialised. OnUseSingleton runs on every successful call.
    static std::shared_ptr<T> Inst();
    static bool Exist() { return detail::SlotOf<T>().inst != nullptr; }
    // True when there is no instance, else the instance's Dispose().
    static bool DisposeInst();

    bool Disposed() const final { return m_state.disposed; }
    // Unregisters the instance (only when this object is the registered instance), marks it disposed and
    // runs OnDispose(). False when already disposed.
    bool Dispose() final;

  protected:
    Singleton() = default;

    virtual void OnDispose() {}
    virtual void OnInitSingleton() {}
    virtual void OnUseSingleton() {}

    // The disposed flag, and room for a manager's enabled flag beside it.
    detail::SingletonState& State() noexcept { return m_state; }
    const detail::SingletonState& State() const noexcept { return m_state; }

  private:
    detail::SingletonState m_state;
};

// ---- templates ----

template <class T>
std::shared_ptr<T> Singleton<T>::Inst() {
    auto& slot = detail::SlotOf<T>();
    if (!slot.inst) {
        if (SingletonMgr::Disposing()) {
            detail::LogSingletonUnavailable(TypeOf<T>());
            return nullptr;
        }
        auto inst = std::make_shared<T>();
        slot.inst = inst;
        static_cast<Singleton&>(*inst).OnInitSingleton();
        SingletonMgr::Add(inst);
    }
    std::shared_ptr<T> inst = slot.inst;
    static_cast<Singleton&>(*inst).OnUseSingleton();
    return inst;
}

template <class T>
bool Singleton<T>::DisposeInst() {
    auto inst = detail::SlotOf<T>().inst;
    return inst ? inst->Dispose() : true;
}

template <class T>
bool Singleton<T>::Dispose() {
    if (m_state.disposed) return false;
    auto keep = weak_from_this().lock();  // the registry may hold the last reference
    auto& slot = detail::SlotOf<T>();
    // A T made outside Inst() must not unregister the real instance.
    if (slot.inst.get() == this) {
        SingletonMgr::Remove(this);
        slot.inst.reset();
    }
    m_state.disposed = true;
    detail::NoteSingletonDisposed();
    OnDispose();
    return true;
}

}  // namespace kavo
