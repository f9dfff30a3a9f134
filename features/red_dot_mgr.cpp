/*
 * Keeps one node per registered key and batches leaf changes until a scheduler loop applies them.
 * MgrAsyncInit loads the configuration, builds every node, links them and only then starts the
 * loop; linking looks both ends up through GetData, so it has to follow building. SetCount marks a
 * node and queues it, and RedDotUpdateRefresh drains that queue. The node table owns the nodes,
 * while the index, the pending list and the flush snapshot hold bare pointers into it.
 */
#include "features/red_dot_mgr.h"

#include <algorithm>

#include "foundation/kavo_load_helper.h"
#include "foundation/logger.h"
#include "foundation/scheduler_mgr.h"
#include "platform/core/type_registry.h"

namespace kavo {

KAVO_TYPE(RedDotMgr);

RedDotMgr::RedDotMgr() = default;

RedDotMgr::~RedDotMgr() {
    ClearNodes();
}

// Unlinks every node while all of them still exist, then drops the table together with the index
// and pending list, whose bare pointers would otherwise dangle.
void RedDotMgr::ClearNodes() {
    for (auto& [key, node] : m_AllRedDotData)
        node->Unlink();  // a node someone still holds keeps no pointer into the others
    m_AllRedDotData.clear();
    m_Index.clear();
    m_DirtyData.clear();
}

// After disposal a miss returns null silently, so late callers do not fill the log.
RedDotData* RedDotMgr::GetData(ERedDotKeyType key) {
    auto it = m_Index.find(ToInt(key));
    if (it != m_Index.end()) return it->second;
    if (!Disposed()) Logger::LogError("没有获取到这个红点数据 {0}", RedDotKeyRegistry::NameOf(key));
    return nullptr;
}

bool RedDotMgr::AddChanged(ERedDotKeyType key, RedDotData::Callback callback) {
    RedDotData* node = GetData(key);
    if (!node) return false;
    node->AddOnChanged(std::move(callback));
    return true;
}

bool RedDotMgr::RemoveChanged(ERedDotKeyType key, const RedDotData::Callback& callback) {
    RedDotData* node = GetData(key);
    if (!node) return false;
    node->RemoveChanged(callback);
    return true;
}

bool RedDotMgr::SetCount(ERedDotKeyType key, int count) {
    RedDotData* node = GetData(key);
    if (!node) return false;
    // A node leaves the pending set lazily: the flush skips one that is no longer dirty.
    if (!node->TryDirtySetCount(count)) return false;
    // The flag allows one queue entry per node. Setting 3, back to 0 and then 5 before a flush
    // leaves a single entry, because the cancelled change keeps its place in the list.
    if (!node->m_InDirtySet) {
        node->m_InDirtySet = true;
        m_DirtyData.push_back(node);
    }
    return true;
}

int RedDotMgr::GetCount(ERedDotKeyType key, bool isReal) {
    RedDotData* node = GetData(key);
    if (!node) return 0;
    // Groups as (isReal || Tips()) ? count : 0. With a real count of 3 and the tip off, the result
    // is 3 for isReal and 0 otherwise.
    return isReal || node->Tips() ? node->RealCount() : 0;
}

bool RedDotMgr::SetTips(ERedDotKeyType key, bool tips) {
    RedDotData* node = GetData(key);
    return node && node->SetTips(tips);
}

void RedDotMgr::DeletePlayerTipsPrefs(ERedDotKeyType key) {
    if (RedDotData* node = GetData(key)) node->DeletePlayerTipsPrefs();
}

std::string RedDotMgr::GetKeyDes(ERedDotKeyType key) {
    auto it = m_AllRedDotKeyData.find(key);
    if (it != m_AllRedDotKeyData.end()) return it->second.Des();
    Logger::LogError("不存在这个key {0}", RedDotKeyRegistry::NameOf(key));
    return std::string();
}

// Counts dirty nodes rather than list entries, since a cancelled change stays listed until the
// next flush.
int RedDotMgr::PendingCount() const {
    return static_cast<int>(std::count_if(m_DirtyData.begin(), m_DirtyData.end(),
                                          [](const RedDotData* n) { return n->ChangeDirty(); }));
}

void RedDotMgr::RedDotUpdateRefresh() {
    if (m_DirtyData.empty() || m_Flushing) return;  // a flush asked for by a subscriber waits
    m_Flushing = true;
    // Every pending count is taken before any subscriber runs, so a count set during the walk (on any node)
    // waits for the next flush.
    m_FlushSnapshot.swap(m_DirtyData);
    // Compacts the snapshot in place. Of three entries whose second was cancelled, the first and
    // third move to slots 0 and 1 and taken ends at 2; the write position never passes the read
    // position.
    size_t taken = 0;
    for (RedDotData* node : m_FlushSnapshot) {
        // Cleared before any subscriber runs, so a SetCount made during the walk can queue the
        // node again.
        node->m_InDirtySet = false;
        if (node->TakeDirtyCount()) m_FlushSnapshot[taken++] = node;
    }
    m_FlushSnapshot.resize(taken);
    for (RedDotData* node : m_FlushSnapshot)
        node->RefreshDirtyCount();
    // Must end up empty: the next swap hands this vector to m_DirtyData as the new pending list.
    m_FlushSnapshot.clear();
    m_Flushing = false;
}

void RedDotMgr::OnDispose() {
    // The flag, not the id, tells whether a loop exists; it stays false when initialisation failed
    // before the loop was started.
    if (m_LoopRunning) SchedulerMgr::StopLoop(m_LoopId);
    m_LoopRunning = false;
}

void RedDotMgr::BuildNodes(const RedDotConfigAsset& asset) {
    ClearNodes();
    for (const RedDotKeyRegistry::Entry& entry : RedDotKeyRegistry::Keys()) {
        // A registered key without configuration still gets a node, with a default configuration
        // that has no parents.
        auto config = asset.GetConfigData(entry.key);
        if (!config)
            config = std::make_shared<const RedDotConfigData>(entry.key, std::vector<ERedDotKeyType>{}, true);
        auto node = std::make_shared<RedDotData>(std::move(config));
        // Takes the raw pointer before the next line moves the shared pointer away; in the other
        // order the index would store null.
        m_Index.emplace(ToInt(entry.key), node.get());
        m_AllRedDotData.emplace(entry.key, std::move(node));
    }
}

void RedDotMgr::LinkNodes(const RedDotConfigAsset& asset) {
    for (const auto& config : asset.AllRedDotConfigDic()) {
        RedDotData* node = GetData(config->Key());
        // GetData has already logged the unknown key, so the entry is skipped and the remaining
        // links are still made.
        if (!node) continue;
        for (ERedDotKeyType parentKey : config->ParentList()) {
            RedDotData* parent = GetData(parentKey);
            if (!parent) continue;
            // A cycle would send every change round it without end.
            if (node->Reaches(parent)) {
                Logger::LogError("红点配置成环 已忽略此父级链接 {0} -> {1}",
                                 RedDotKeyRegistry::NameOf(node->Key()),
                                 RedDotKeyRegistry::NameOf(parentKey));
                continue;
            }
            // Takes effect at once, so later cycle checks see it. Of two links that together close
            // a loop, the first one walked stays and the second is refused.
            node->AddParent(parent);
        }
    }
}

Task<bool> RedDotMgr::MgrAsyncInit() {
    auto asset =
        co_await KAVOLoadHelper::LoadAssetAsync<RedDotConfigAsset>(std::string(RedDotConfigAssetName));
    m_RedDotConfigAsset = asset;
    if (!asset) {
        Logger::LogError("初始化失败 没有加载到目标数据 RedDotConfigAsset");
        co_return false;
    }
    {
        KAVOLoadHelper::ReleaseOnExit release(asset);  // however initialisation ends
        BuildNodes(*asset);
        LinkNodes(*asset);
    }
    m_DirtyData.clear();
    auto self = SharedAs<RedDotMgr>();
    // The action holds the manager weakly, so the loop alone does not keep it alive.
    m_LoopId =
        SchedulerMgr::Loop(SchedulerMgr::Action::Weak(self, &RedDotMgr::RedDotUpdateRefresh), FlushInterval);
    m_LoopRunning = true;
    co_return true;
}

}  // namespace kavo
