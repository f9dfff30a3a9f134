#include "foundation/singleton_mgr.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/logger.h"
#include "platform/engine/application.h"
#include "platform/runtime/host.h"

namespace kavo {

namespace {

struct State {
    std::vector<std::shared_ptr<ISingleton>> singles;
    bool disposing = true;
    bool quitting = false;
    bool subscribed = false;
    Subscription quittingSubscription;
};

State& RawState() {
    static auto* state = new State();  // leaky: singletons may unregister during static destruction
    return *state;
}

// The class initialiser: the first use subscribes to the quitting notification (once).
State& S() {
    State& s = RawState();
    if (!s.subscribed) {
        s.subscribed = true;
        s.quittingSubscription = platform::Application::SubscribeQuitting([] { RawState().quitting = true; });
    }
    return s;
}

struct Slot {
    void* slot;
    void (*clear)(void*);
};

struct Slots {
    std::mutex mutex;
    std::vector<Slot> slots;
};

Slots& TheSlots() {
    static auto* slots = new Slots();
    return *slots;
}

}  // namespace

void SingletonMgr::Initialize() {
    State& s = S();
    if (s.quitting) {
        Logger::Log("正在退出游戏 禁止初始化");
        return;
    }
    s.disposing = false;
}

void SingletonMgr::Dispose() {
    State& s = S();
    if (s.quitting) return;
    s.disposing = true;
    const auto snapshot = s.singles;
    for (const auto& single : snapshot)
        if (single && !single->Disposed()) single->Dispose();
    s.singles.clear();
}

void SingletonMgr::Add(std::shared_ptr<ISingleton> single) {
    S().singles.push_back(std::move(single));
}

bool SingletonMgr::Remove(const ISingleton* single) {
    auto& list = S().singles;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.get() == single; });
    if (it == list.end()) return false;
    auto removed = std::move(*it);  // released after the list is consistent again
    list.erase(it);
    return true;
}

bool SingletonMgr::Contains(const ISingleton* single) {
    const auto& list = S().singles;
    return std::any_of(list.begin(), list.end(), [&](const auto& s) { return s.get() == single; });
}

bool SingletonMgr::Disposing() {
    return S().disposing;
}
bool SingletonMgr::IsQuitting() {
    return S().quitting;
}
int SingletonMgr::Count() {
    return static_cast<int>(S().singles.size());
}

namespace {
// Each host starts with an empty registry in its initial state (Disposing, not quitting) and every
// singleton's instance slot cleared, so no instance survives into the next start. Component singletons
// have unregistered themselves already: the world's objects go before the subsystems.
void Forget() {
    State& s = RawState();
    auto singles = std::move(s.singles);
    s = State();  // drops the quitting subscription too
    std::vector<Slot> slots;
    {
        std::lock_guard lock(TheSlots().mutex);
        slots = TheSlots().slots;
    }
    for (const Slot& slot : slots)
        slot.clear(slot.slot);
    singles.clear();  // the last references may run destructors that use the registry
}

const platform::HostRegistration kSingletons({"singletons", {}, nullptr, &Forget});
}  // namespace

namespace detail {

namespace {
uint64_t g_disposals = 0;  // main thread only, like the singletons
}  // namespace

uint64_t SingletonDisposals() noexcept {
    return g_disposals;
}
void NoteSingletonDisposed() noexcept {
    ++g_disposals;
}

void RegisterSingletonSlot(void* slot, void (*clear)(void*)) {
    std::lock_guard lock(TheSlots().mutex);
    TheSlots().slots.push_back({slot, clear});
}

}  // namespace detail

}  // namespace kavo
