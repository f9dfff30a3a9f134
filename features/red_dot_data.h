// One red-dot node: its configuration, its links to parents and children, its count and the player's tip
// switch, and the subscribers told the node's visible count when it changes.
//
// A leaf's count comes from RedDotMgr::SetCount (deferred to the manager's flush); a parent's RealCount is
// the sum of its children's visible counts, summed in 64 bits and saturated at the int range. The visible
// count is `Tips() ? RealCount() : 0`. The tip switch of a switchable node lives in the stored settings
// under "PlayerRedDotTips_<key number>", shared by every player of the device.
//
// The manager owns the nodes and their links; the operations that change a node are the manager's. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/red_dot_config.h"
#include "foundation/prefs.h"
#include "platform/core/delegate.h"
#include "platform/core/ref_object.h"

namespace kavo {

class RedDotStack;
class RedDotMgr;

class RedDotData : public RefObject {
  public:
    using Callback = Delegate<void(int)>;

    explicit RedDotData(std::shared_ptr<const RedDotConfigData> config);
    ~RedDotData() override;

    const RedDotConfigData& Config() const { return *m_Config; }
    ERedDotKeyType Key() const { return m_Config->Key(); }
    // The change history; nothing records one, so it stays null.
    const std::shared_ptr<std::vector<std::shared_ptr<RedDotStack>>>& StackList() const {
        return m_StackList;
    }
    // Parents and children in link order, each once. Borrowed: the manager owns the nodes.
    const std::vector<RedDotData*>& ParentList() const { return m_ParentList; }
    const std::vector<RedDotData*>& ChildList() const { return m_ChildList; }
    bool IsLeaf() const { return m_ChildList.empty(); }

    bool Tips() const { return m_Tips; }
    int RealCount() const { return m_RealCount; }
    int Count() const { return m_Tips ? m_RealCount : 0; }
    // Empty for a node whose tip cannot be switched.
    const std::string& PlayerTipsKey() const { return m_PlayerTipsKey; }
    bool ChangeDirty() const { return m_ChangeDirty; }
    // -1 when no count is pending. A count the flush under way has taken is no longer pending.
    int DirtyCount() const { return m_DirtyCount; }
    int SubscriberCount() const { return m_OnChangedAction.Count(); }

  private:
    friend class RedDotMgr;

    // Links both ways; a repeated link is stored once.
    void AddParent(RedDotData* parent);
    // Drops every link of this node (on both sides).
    void Unlink();
    // Whether `node` is this node or one of its descendants.
    bool Reaches(const RedDotData* node) const;

    // Subscribes, then tells every subscriber the current visible count.
    void AddOnChanged(Callback callback);
    // Removes the last occurrence of the callback.
    void RemoveChanged(const Callback& callback);
    bool SetTips(bool tips);
    // Compares with the count the node will have once the flush under way is done.
    bool TryDirtySetCount(int count);
    // Moves the pending count into the flush under way; false when none is pending.
    bool TakeDirtyCount();
    // Applies the count TakeDirtyCount moved.
    void RefreshDirtyCount();
    void DeletePlayerTipsPrefs();

    void NotifyChange();
    void InvokeOnChanged();
    void ChildChanged();

    std::shared_ptr<const RedDotConfigData> m_Config;
    std::shared_ptr<std::vector<std::shared_ptr<RedDotStack>>> m_StackList;
    std::vector<RedDotData*> m_ParentList;
    std::vector<RedDotData*> m_ChildList;
    MulticastDelegate<void(int)> m_OnChangedAction;
    bool m_Tips = true;
    int m_RealCount = 0;
    std::string m_PlayerTipsKey;
    std::optional<BoolPrefs> m_PlayerTipsKeyBoolPrefs;
    bool m_ChangeDirty = false;
    int m_DirtyCount = -1;
    std::optional<int> m_FlushCount;  // taken by the flush under way, not yet applied
    bool m_InDirtySet = false;        // listed in the manager's pending set
};

}  // namespace kavo
