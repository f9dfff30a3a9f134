/*
 * Registers managers, forwards the frame calls to them and removes them once they are disposed.
 * MgrCenter is the outer object: it passes the work to a shared MgrCore and queues managers whose
 * registration returned false. MgrCore::Add awaits a manager's initialisation, then puts it in the
 * owning list and in the frame lists it has interfaces for. Walk calls the entries of one frame
 * list, and CheckDisposed, run at the end of Update, clears disposed managers from all the lists.
 * The frame lists hold raw pointers that stay valid because the owning list keeps the managers
 * alive.
 */
#include "foundation/mgr_center.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "foundation/logger.h"
#include "platform/core/errors.h"
#include "platform/core/type_registry.h"
#include "platform/runtime/world.h"

namespace kavo {

namespace {

// typeid on a polymorphic reference gives the concrete type, so logs name the manager's own class
// and not IManager.
std::string ManagerName(const IManager& manager) {
    return detail::RuntimeType(typeid(manager)).Name();
}

// Null for a manager that does not expose its flags; Walk and CheckDisposed then fall back to the
// virtual calls.
const detail::SingletonState* StateOf(const IManager& manager) {
    if (auto* source = dynamic_cast<const detail::ManagerFlagSource*>(&manager))
        return source->GetManagerState();
    return nullptr;
}

// The engine clock's real time, so that a test's frames decide how long an initialisation took.
double RealNow() {
    return platform::CurrentClock().RealtimeSinceStartup();
}

// Whole milliseconds of real time since `start` (a RealNow() reading). A plain number rather than a
// stopwatch object, so that the coroutine frame that keeps it holds no type of this file's own.
int64_t ElapsedMillisecondsSince(double start) {
    const double ms = (RealNow() - start) * 1000.0;
    // The small addition absorbs rounding: a difference computed as 15.9999999999 ms counts as 16.
    // A clock that went back gives 0.
    return ms <= 0 ? 0 : static_cast<int64_t>(std::floor(ms + 1e-6));
}

// Call it only from a catch block, since it describes the exception being handled.
void LogUpdateFailure(const IManager& manager) {
    Logger::LogError("管理器=" + ManagerName(manager) + ", err=" + DescribeCurrentException());
}

}  // namespace

// ---- MgrCenter ----

MgrCenter::MgrCenter() : g_MgrCore(std::make_shared<MgrCore>()) {}
MgrCenter::~MgrCenter() = default;

Task<bool> MgrCenter::Register(std::shared_ptr<IManager> manager) {
    // Keeps the centre alive across the await, because m_FailInited is used after it. The result
    // is null if no shared_ptr owns the centre.
    auto keep = weak_from_this().lock();
    if (!manager) throw ArgumentError("manager");
    auto core = g_MgrCore;  // the centre may be disposed while this waits
    if (!core) {
        Logger::LogError("MgrCenter已释放 禁止注册管理器 " + ManagerName(*manager));
        m_FailInited.push_back(std::move(manager));
        co_return false;
    }
    const bool ok = co_await core->Add(manager);
    // False also covers a manager that is already registered or still initialising, so those are
    // queued here as well.
    if (!ok) m_FailInited.push_back(std::move(manager));
    co_return ok;
}

std::shared_ptr<IManager> MgrCenter::GetFailInitedMgr() {
    // Managers come out oldest first; callers that cannot be sure of an entry can use
    // GetFailInitedMgrList, which returns an empty list instead of throwing.
    if (m_FailInited.empty()) throw InvalidOperationError("Queue empty.");
    auto manager = std::move(m_FailInited.front());
    m_FailInited.pop_front();
    return manager;
}

std::vector<std::shared_ptr<IManager>> MgrCenter::GetFailInitedMgrList() {
    std::vector<std::shared_ptr<IManager>> list(std::make_move_iterator(m_FailInited.begin()),
                                                std::make_move_iterator(m_FailInited.end()));
    // The moves leave null pointers in the queue, so it has to be cleared.
    m_FailInited.clear();
    return list;
}

// The core is held for the walk: a manager may dispose the centre from inside its update.
void MgrCenter::Update() {
    if (auto core = g_MgrCore) core->Update();
}
void MgrCenter::LateUpdate() {
    if (auto core = g_MgrCore) core->LateUpdate();
}
void MgrCenter::FixedUpdate() {
    if (auto core = g_MgrCore) core->FixedUpdate();
}

void MgrCenter::OnDispose() {
    // The core stays reachable while its managers are disposed. After the reset, Register refuses
    // new managers and the frame calls do nothing.
    if (auto core = g_MgrCore) core->Dispose();
    g_MgrCore.reset();
}

// ---- MgrCore ----

Task<bool> MgrCenter::MgrCore::Add(std::shared_ptr<IManager> manager) {
    // Holds the core while the initialisation is awaited, since the centre may drop its own
    // reference meanwhile.
    auto keep = shared_from_this();
    if (!manager) throw ArgumentError("manager");
    const std::string name = ManagerName(*manager);
    if (Contains(manager.get())) {
        Logger::LogError("已存在Mgr " + name + " 请勿重复注册");
        co_return false;
    }
    if (m_CacheInitMgr.contains(manager)) {
        Logger::LogError(name + " 请等待异步初始化中的管理器  请检查是否调用错误");
        co_return false;
    }
    // Entered before the await, so a second Add of the same manager during its initialisation is
    // turned away above.
    m_CacheInitMgr.insert(manager);

    // A manager without this interface is registered at once, with no wait.
    if (auto* asyncInit = dynamic_cast<IManagerAsyncInit*>(manager.get())) {
        const double started = RealNow();
        const bool ok = co_await asyncInit->ManagerAsyncInit();
        Logger::Log("<color=green>MgrCenter: 管理器[<color=Brown>{0}</color>]初始化耗时 {1} 毫秒</color>",
                    name, ElapsedMillisecondsSince(started));
        if (!ok) {
            Logger::Log("<color=red>MgrCenter: 管理器[<color=Brown>" + name + "</color>]初始化失败</color>");
            co_return false;
        }
    }

    m_CacheInitMgr.erase(manager);
    Logger::Log("<color=navy>MgrCenter: 管理器[<color=Brown>" + name + "</color>]启动完毕</color>");
    const detail::SingletonState* state = StateOf(*manager);
    m_MgrList.push_back({manager, state});
    // While this count is above zero, CheckDisposed must ask on every Update, because such a
    // manager may not show up in the disposal counter.
    if (!state) ++m_withoutFlags;
    m_checkedDisposals = kNeverChecked;  // it may come in disposed
    // Component singletons get the engine's frame calls themselves.
    if (!dynamic_cast<DisposerComponentSingleton*>(manager.get())) {
        if (auto* update = dynamic_cast<IManagerUpdate*>(manager.get()))
            m_MgrUpdateList.push_back({update, state});
        if (auto* lateUpdate = dynamic_cast<IManagerLateUpdate*>(manager.get()))
            m_MgrLateUpdateList.push_back({lateUpdate, state});
        if (auto* fixedUpdate = dynamic_cast<IManagerFixedUpdate*>(manager.get()))
            m_MgrFixedUpdateList.push_back({fixedUpdate, state});
    }
    co_return true;
}

// By index, with the length read again after every call: a manager registered during the walk is reached
// in the same pass. Entries only leave the lists in CheckDisposed, after the walk. The list is looked at
// again only after a call (which may have grown it), so that the next entry's address does not wait on it.
template <class I, class Call>
void MgrCenter::MgrCore::Walk(std::vector<Entry<I>>& list, Call call) {
    const Entry<I>* entries = list.data();
    size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        // Copied, not referenced: the call may register a manager and reallocate the list, and the
        // catch block still needs the entry.
        const Entry<I> entry = entries[i];
        if (entry.state) {
            // Disposed managers stay listed until the next CheckDisposed, so they have to be
            // skipped here.
            if (!entry.state->Active()) continue;
        } else if (entry.manager->Disposed() || !entry.manager->Enabled()) {
            continue;
        }
        try {
            call(*entry.manager);
        } catch (...) {
            // One manager's exception is logged and the walk goes on to the next entry.
            LogUpdateFailure(*entry.manager);
        }
        // If the third of three entries registers a fourth, count becomes 4 and the loop reaches
        // it in this pass.
        if (list.data() != entries || list.size() != count) [[unlikely]] {
            entries = list.data();
            count = list.size();
        }
    }
}

void MgrCenter::MgrCore::Update() {
    Walk(m_MgrUpdateList, [](IManagerUpdate& m) { m.ManagerUpdate(); });
    // Only Update sweeps, and only after its walk, since erasing during it would shift entries. A
    // manager disposed in LateUpdate is skipped until the next Update removes it.
    CheckDisposed();
}

void MgrCenter::MgrCore::LateUpdate() {
    Walk(m_MgrLateUpdateList, [](IManagerLateUpdate& m) { m.ManagerLateUpdate(); });
}

void MgrCenter::MgrCore::FixedUpdate() {
    Walk(m_MgrFixedUpdateList, [](IManagerFixedUpdate& m) { m.ManagerFixedUpdate(); });
}

template <class I>
void MgrCenter::MgrCore::RemoveFrom(std::vector<Entry<I>>& list, const IManager* manager) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry<I>& e) {
        // An interface pointer and the IManager pointer of one object can hold different
        // addresses, so both are compared as IManager. The conversion goes through a virtual base
        // and needs a live object.
        return static_cast<const IManager*>(e.manager) == manager;
    });
    if (it != list.end()) list.erase(it);
}

void MgrCenter::MgrCore::CheckDisposed() {
    const uint64_t disposals = detail::SingletonDisposals();
    // The usual frame ends here: every manager exposes its flags and no singleton was disposed
    // since the last sweep.
    if (m_withoutFlags == 0 && disposals == m_checkedDisposals) return;
    // Stores the count read before the sweep, so a disposal that happens during it makes the next
    // Update look again.
    m_checkedDisposals = disposals;
    // Backwards, so that an erase moves only entries already visited.
    for (size_t i = m_MgrList.size(); i-- > 0;) {
        const Registered& entry = m_MgrList[i];
        if (!(entry.state ? entry.state->disposed : entry.manager->Disposed())) continue;
        if (!entry.state) --m_withoutFlags;
        // Taken before the erase, which invalidates entry and may drop the last other reference;
        // the name and the casts below still need the manager.
        std::shared_ptr<IManager> manager = entry.manager;
        m_MgrList.erase(m_MgrList.begin() + static_cast<std::ptrdiff_t>(i));
        Logger::Log("<color=navy>MgrCenter: 管理器[<color=Brown>" + ManagerName(*manager) +
                    "</color>]移除</color>");
        // A component singleton has these interfaces too but was not put in the frame lists, so
        // RemoveFrom finds nothing for it.
        if (dynamic_cast<IManagerUpdate*>(manager.get())) RemoveFrom(m_MgrUpdateList, manager.get());
        if (dynamic_cast<IManagerLateUpdate*>(manager.get())) RemoveFrom(m_MgrLateUpdateList, manager.get());
        if (dynamic_cast<IManagerFixedUpdate*>(manager.get()))
            RemoveFrom(m_MgrFixedUpdateList, manager.get());
    }
}

void MgrCenter::MgrCore::Dispose() {
    Logger::Log("<color=navy>MgrCenter: 关闭MgrCenter</color>");
    // Works on a copy, so a manager's Dispose may change m_MgrList without disturbing the loop.
    std::vector<std::shared_ptr<IManager>> managers;
    managers.reserve(m_MgrList.size());
    for (const auto& entry : m_MgrList)
        managers.push_back(entry.manager);
    // Last registered goes first, so a manager can still use those registered before it while it
    // shuts down.
    for (auto it = managers.rbegin(); it != managers.rend(); ++it)
        (*it)->Dispose();
}

bool MgrCenter::MgrCore::Contains(const IManager* manager) const {
    return std::any_of(m_MgrList.begin(), m_MgrList.end(),
                       [&](const Registered& e) { return e.manager.get() == manager; });
}

bool MgrCenter::MgrCore::IsInitializing(const IManager* manager) const {
    // Searched one by one because the set holds shared pointers and only a raw address is given.
    return std::any_of(m_CacheInitMgr.begin(), m_CacheInitMgr.end(),
                       [&](const auto& m) { return m.get() == manager; });
}

}  // namespace kavo
