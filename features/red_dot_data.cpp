/*
 * Keeps one node's count, tip switch and links, and carries changes upwards. A new leaf count is
 * first pending, then taken into the flush, then applied; applying it tells the node's subscribers
 * and makes each parent sum its children again. The climb ends where a sum stays the same or no
 * parent is left. Recursion in both directions relies on the links having no cycle.
 */
#include "features/red_dot_data.h"

#include <algorithm>
#include <limits>

#include "foundation/logger.h"
#include "platform/core/errors.h"

namespace kavo {

namespace {

bool Contains(const std::vector<RedDotData*>& list, const RedDotData* node) {
    return std::find(list.begin(), list.end(), node) != list.end();
}

void Erase(std::vector<RedDotData*>& list, const RedDotData* node) {
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
}

}  // namespace

RedDotData::RedDotData(std::shared_ptr<const RedDotConfigData> config) : m_Config(std::move(config)) {
    if (m_Config->SwitchTips()) {
        m_PlayerTipsKey = "PlayerRedDotTips_" + std::to_string(ToInt(Key()));
        m_PlayerTipsKeyBoolPrefs.emplace(m_PlayerTipsKey, nullptr, true);
        // A node that cannot be switched skips this and keeps the default, true.
        m_Tips = m_PlayerTipsKeyBoolPrefs->Value();
    }
}

RedDotData::~RedDotData() {
    Unlink();
}

void RedDotData::AddParent(RedDotData* parent) {
    if (!Contains(m_ParentList, parent)) m_ParentList.push_back(parent);
    if (!Contains(parent->m_ChildList, this)) parent->m_ChildList.push_back(this);
}

void RedDotData::Unlink() {
    // Links are raw pointers held on both sides, so a node that went away without this would leave
    // its neighbours pointing at freed memory. Counts are not summed again here.
    for (RedDotData* parent : m_ParentList)
        Erase(parent->m_ChildList, this);
    for (RedDotData* child : m_ChildList)
        Erase(child->m_ParentList, this);
    m_ParentList.clear();
    m_ChildList.clear();
}

bool RedDotData::Reaches(const RedDotData* node) const {
    // The node counts as reaching itself, so a link from a node to itself is also found.
    if (node == this) return true;
    for (const RedDotData* child : m_ChildList)
        if (child->Reaches(node)) return true;
    return false;
}

void RedDotData::AddOnChanged(Callback callback) {
    m_OnChangedAction.Add(std::move(callback));
    InvokeOnChanged();
}

void RedDotData::RemoveChanged(const Callback& callback) {
    m_OnChangedAction.Remove(callback);
}

bool RedDotData::SetTips(bool tips) {
    if (!m_Config->SwitchTips()) {
        Logger::LogError("{0} 配置 关闭了红点的开关提示 目前永久提示  禁止修改 ",
                         RedDotKeyRegistry::NameOf(Key()));
        return false;
    }
    if (tips == m_Tips) return false;
    m_Tips = tips;
    m_PlayerTipsKeyBoolPrefs->SetValue(tips);
    // Hiding a child with count 3 beside one with count 4 takes their parent from 7 to 4, while
    // the child's real count stays 3.
    NotifyChange();
    return true;
}

bool RedDotData::TryDirtySetCount(int count) {
    if (!m_ChildList.empty()) {
        Logger::LogError("{0} 配置 不是最后一级红点 请不要直接修改", RedDotKeyRegistry::NameOf(Key()));
        return false;
    }
    // With a real count of 2, setting 7 and then 2 cancels the pending change. If a flush has
    // already taken 5, setting 2 is a change and setting 5 is not.
    if (count != m_FlushCount.value_or(m_RealCount)) {
        m_ChangeDirty = true;
        m_DirtyCount = count;
        return true;
    }
    m_ChangeDirty = false;
    m_DirtyCount = -1;
    return false;
}

bool RedDotData::TakeDirtyCount() {
    if (!m_ChangeDirty) return false;
    m_FlushCount = m_DirtyCount;
    m_ChangeDirty = false;
    m_DirtyCount = -1;
    return true;
}

void RedDotData::RefreshDirtyCount() {
    if (!m_FlushCount) {
        Logger::LogError("{0} 没有脏标 请勿调用此方法", RedDotKeyRegistry::NameOf(Key()));
        return;
    }
    const int count = *m_FlushCount;
    // Cleared first: a subscriber that sets this node again starts a pending count of its own.
    m_FlushCount.reset();
    if (count != m_RealCount) {
        m_RealCount = count;
        NotifyChange();
    }
}

void RedDotData::DeletePlayerTipsPrefs() {
    if (!m_PlayerTipsKeyBoolPrefs) return;  // nothing is stored for a node that cannot be switched
    m_PlayerTipsKeyBoolPrefs->Delete();
    // A deleted setting caches false as written, so a later switch to false would store nothing; a fresh
    // object always writes through.
    m_PlayerTipsKeyBoolPrefs.emplace(m_PlayerTipsKey, nullptr, true);
}

void RedDotData::NotifyChange() {
    // A node reached by two paths counts once per path: if 4 has parents 2 and 3, both under 1, a
    // count of 1 on 4 gives 2 on 1, whose subscribers hear 1 and then 2.
    InvokeOnChanged();
    for (RedDotData* parent : m_ParentList)
        parent->ChildChanged();
}

void RedDotData::InvokeOnChanged() {
    if (m_OnChangedAction.IsEmpty()) return;
    // An exception stops here, so the parents are still updated after a subscriber fails.
    try {
        m_OnChangedAction.Invoke(Count());
    } catch (...) {
        Logger::LogError("红点改变回调 try报错 请检查原因 {0}  {1}", RedDotKeyRegistry::NameOf(Key()),
                         DescribeCurrentException());
    }
}

void RedDotData::ChildChanged() {
    int64_t sum = 0;
    for (const RedDotData* child : m_ChildList)
        sum += child->Count();
    // Clamped before narrowing: two children at 2147483647 sum to 4294967294, which is stored as
    // 2147483647.
    const int total = static_cast<int>(
        std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (total == m_RealCount) return;
    m_RealCount = total;
    NotifyChange();
}

}  // namespace kavo
