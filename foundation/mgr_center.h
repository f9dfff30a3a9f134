// The manager centre: registers managers one at a time, awaiting each one's initialisation with a timing
// log, and forwards the engine's update, late update and fixed-step update to the registered managers that
// implement IManagerUpdate / IManagerLateUpdate / IManagerFixedUpdate, in registration order, skipping the
// disposed and the disabled ones. Component singletons are registered but never forwarded to (the engine
// calls them itself). A manager that throws is logged and the walk goes on. Main thread only.
//
//   co_await MgrCenter::Inst()->Register(CountDownMgr::Inst());
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

#include "foundation/component_singleton.h"
#include "foundation/manager.h"

namespace kavo {

class MgrCenter final : public ComponentSingleton<MgrCenter> {
  public:
    class MgrCore;

    MgrCenter();
    ~MgrCenter() override;

    // Awaits MgrCore::Add; a false result queues the manager as failed. Once the centre is disposed every
    // registration is refused with an error log (and queued as failed). A null manager faults the task
    // with ArgumentError; so does an exception of its initialisation (the manager is then not queued).
    Task<bool> Register(std::shared_ptr<IManager> manager);

    int GetFailInitedCount() const { return static_cast<int>(m_FailInited.size()); }
    // The oldest failed manager, taken from the queue; InvalidOperationError when it is empty.
    std::shared_ptr<IManager> GetFailInitedMgr();
    // Every failed manager, oldest first; the queue is left empty.
    std::vector<std::shared_ptr<IManager>> GetFailInitedMgrList();

    // The core, null once the centre is disposed.
    const MgrCore* GetMgrCore() const { return g_MgrCore.get(); }

    // The engine's frame calls, forwarded to the core.
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

  protected:
    void OnDispose() override;

  private:
    std::shared_ptr<MgrCore> g_MgrCore;
    std::deque<std::shared_ptr<IManager>> m_FailInited;
};

class MgrCenter::MgrCore : public std::enable_shared_from_this<MgrCore> {
  public:
    MgrCore() = default;
    MgrCore(const MgrCore&) = delete;
    MgrCore& operator=(const MgrCore&) = delete;

    // Refuses a manager already registered ("已存在Mgr <name> 请勿重复注册") or still initialising
    // ("<name> 请等待异步初始化中的管理器  请检查是否调用错误"); otherwise awaits its initialisation with
    // the timing line and, on success, lists it. A failed initialisation leaves it marked as initialising,
    // so later registrations of the same object are refused. <name> is its run-time class's simple name.
    Task<bool> Add(std::shared_ptr<IManager> manager);

    // One walk over the matching list; after the update walk only, disposed managers leave every list.
    void Update();
    void LateUpdate();
    void FixedUpdate();
    // Disposes the registered managers, the last registered first. The lists stay as they are.
    void Dispose();

    // Inspection.
    int Count() const { return static_cast<int>(m_MgrList.size()); }
    bool Contains(const IManager* manager) const;
    bool IsInitializing(const IManager* manager) const;
    int UpdateCount() const { return static_cast<int>(m_MgrUpdateList.size()); }
    int LateUpdateCount() const { return static_cast<int>(m_MgrLateUpdateList.size()); }
    int FixedUpdateCount() const { return static_cast<int>(m_MgrFixedUpdateList.size()); }

  private:
    // A registered manager, with its flags when it exposes them (null: ask it every time).
    struct Registered {
        std::shared_ptr<IManager> manager;
        const detail::SingletonState* state;
    };
    // An entry of an update list; m_MgrList owns the manager, and both lose it together.
    template <class I>
    struct Entry {
        I* manager;
        const detail::SingletonState* state;
    };

    template <class I, class Call>
    void Walk(std::vector<Entry<I>>& list, Call call);
    void CheckDisposed();
    template <class I>
    static void RemoveFrom(std::vector<Entry<I>>& list, const IManager* manager);

    std::vector<Registered> m_MgrList;
    std::vector<Entry<IManagerUpdate>> m_MgrUpdateList;
    std::vector<Entry<IManagerLateUpdate>> m_MgrLateUpdateList;
    std::vector<Entry<IManagerFixedUpdate>> m_MgrFixedUpdateList;
    std::unordered_set<std::shared_ptr<IManager>> m_CacheInitMgr;
    // CheckDisposed has nothing to find while no singleton was disposed since its last walk, unless some
    // listed manager keeps no readable flags.
    static constexpr uint64_t kNeverChecked = ~uint64_t{0};
    uint64_t m_checkedDisposals = kNeverChecked;
    int m_withoutFlags = 0;
};

}  // namespace kavo
