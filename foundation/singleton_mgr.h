// The registry of every live singleton (plain and component ones). It gates creation: while Disposing()
// is set no singleton can be made. Disposing() is set from the start; the boot step calls Initialize()
// once, and Dispose() shuts every registered singleton down. Main thread only.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <typeindex>

#include "foundation/disposer.h"
#include "foundation/shared_static.h"

namespace kavo {

class SingletonMgr {
  public:
    // Makes the registry usable; refused (info "正在退出游戏 禁止初始化") while the application quits.
    static void Initialize();
    // Unless quitting: sets Disposing(), disposes every registered singleton not yet disposed, in
    // registration order (over a snapshot: entries leave the list as they go), then clears the list.
    static void Dispose();

    // Appends and removes (first occurrence); no duplicate check.
    static void Add(std::shared_ptr<ISingleton> single);
    static bool Remove(const ISingleton* single);
    static bool Contains(const ISingleton* single);

    static bool Disposing();
    // Set once the application's quitting notification has fired; never cleared.
    static bool IsQuitting();
    static int Count();
};

namespace detail {

// Registers a singleton type's instance slot so that the host's shutdown can empty it.
void RegisterSingletonSlot(void* slot, void (*clear)(void* slot));

// The strong reference behind one singleton type's Inst(). One per type in the process, shared by the
// resident library and modules loaded later (see shared_static.h), whichever instantiates the template.
// The flags behind a singleton's Disposed() and, for managers, Enabled(), side by side so that MgrCenter
// tests both with one look.
struct SingletonState {
    bool disposed = false;
    bool enabled = false;
    // Not disposed and enabled, tested as one 16-bit compare.
    bool Active() const noexcept;
};
inline constexpr uint16_t kActiveStateBits = std::bit_cast<uint16_t>(SingletonState{false, true});
inline bool SingletonState::Active() const noexcept {
    return std::bit_cast<uint16_t>(*this) == kActiveStateBits;
}

// Counts the disposals of every Singleton and DisposerComponentSingleton: a reader of their Disposed()
// flags only has to look again once it moved.
uint64_t SingletonDisposals() noexcept;
void NoteSingletonDisposed() noexcept;

template <class T>
struct SingletonSlot {
    SingletonSlot() {
        RegisterSingletonSlot(this, [](void* self) {
            auto old = std::move(static_cast<SingletonSlot*>(self)->inst);
            old.reset();
        });
    }
    std::shared_ptr<T> inst;
};

template <class T>
SingletonSlot<T>& SlotOf() {
    return SharedInstance<SingletonSlot<T>>();
}

}  // namespace detail

}  // namespace kavo
