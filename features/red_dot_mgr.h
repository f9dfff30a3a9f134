// The red-dot service: one node per registered key (RedDotKeyRegistry), linked into the tree or acyclic
// graph that "RedDotConfigAsset" configures. Gameplay code sets leaf counts; the changes are collected and
// applied every 0.5 s of unscaled time by a scheduler loop (so only while SchedulerMgr's instance exists),
// then travel up through every parent; each subscriber of a changed node hears its new visible count.
//
//   co_await MgrCenter::Inst()->Register(RedDotMgr::Inst());
//   RedDotMgr::Inst()->AddChanged(kMail, onMail);    // called at once with the current count
//   RedDotMgr::Inst()->SetCount(kMailLeaf, 3);       // applied at the next flush
//
// Every key operation goes through GetData: a key without a node logs "没有获取到这个红点数据 <key>"
// (until the manager is disposed) and fails with false or 0. Failures are logged and never thrown.
//
// Flush: the pending counts are taken as a snapshot before any is applied, and the walk goes over it. A
// count a subscriber sets during the walk, on a node already walked or still waiting, is applied at the
// next flush (nothing lost, nothing applied twice).
// A parent link that would close a cycle is refused while linking, with an error naming the link.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "features/red_dot_config.h"
#include "features/red_dot_data.h"
#include "foundation/mgr_singleton.h"

namespace kavo {

struct RedDotKeyOrder {
    bool operator()(ERedDotKeyType a, ERedDotKeyType b) const {
        return static_cast<uint32_t>(ToInt(a)) < static_cast<uint32_t>(ToInt(b));
    }
};

class RedDotMgr final : public MgrSingleton<RedDotMgr> {
  public:
    using NodeTable = std::map<ERedDotKeyType, std::shared_ptr<RedDotData>, RedDotKeyOrder>;
    using KeyDataTable = std::map<ERedDotKeyType, RedDotKeyData, RedDotKeyOrder>;

    static constexpr std::string_view RedDotConfigAssetName = "RedDotConfigAsset";
    static constexpr std::string_view RedDotKeyAssetName = "RedDotKeyAsset";
    static constexpr float FlushInterval = 0.5f;  // seconds of unscaled time

    RedDotMgr();
    ~RedDotMgr() override;

    // The node, borrowed for the call; null (logged unless disposed) when the key has none.
    RedDotData* GetData(ERedDotKeyType key);
    // Subscribes, then calls every subscriber of the node with its visible count. False without a node.
    bool AddChanged(ERedDotKeyType key, RedDotData::Callback callback);
    // Removes the callback's last occurrence; true also when it was not subscribed. False without a node.
    bool RemoveChanged(ERedDotKeyType key, const RedDotData::Callback& callback);
    // A deferred count for a leaf; true when a change is now pending. Setting a leaf back to its current
    // count cancels a pending change (false). A node with children refuses with an error log.
    bool SetCount(ERedDotKeyType key, int count);
    // RealCount when `isReal` or the tip is on, else 0; 0 without a node.
    int GetCount(ERedDotKeyType key, bool isReal);
    // Switches the tip and stores it; false without a node, for an unswitchable node, or an equal value.
    bool SetTips(ERedDotKeyType key, bool tips);
    // Deletes the stored tip switch; the node's current tip stays as it is.
    void DeletePlayerTipsPrefs(ERedDotKeyType key);
    // The description, or "" with the error "不存在这个key <key>". Nothing fills the description table, so
    // today every key takes the error path.
    std::string GetKeyDes(ERedDotKeyType key);

    const NodeTable& AllRedDotData() const { return m_AllRedDotData; }
    const KeyDataTable& AllRedDotKeyData() const { return m_AllRedDotKeyData; }

    // The flush the loop runs every 0.5 s: applies every leaf count pending when it starts.
    void RedDotUpdateRefresh();
    // Nodes with a pending count.
    int PendingCount() const;

  protected:
    void OnDispose() override;
    Task<bool> MgrAsyncInit() override;

  private:
    void BuildNodes(const RedDotConfigAsset& asset);
    void LinkNodes(const RedDotConfigAsset& asset);
    void ClearNodes();

    NodeTable m_AllRedDotData;
    std::unordered_map<int32_t, RedDotData*> m_Index;  // the lookup behind GetData
    std::shared_ptr<RedDotConfigAsset> m_RedDotConfigAsset;
    std::vector<RedDotData*> m_DirtyData;  // in the order the nodes became pending
    std::vector<RedDotData*> m_FlushSnapshot;
    int m_LoopId = 0;
    bool m_LoopRunning = false;
    bool m_Flushing = false;
    KeyDataTable m_AllRedDotKeyData;
};

}  // namespace kavo
