// KAVOCycleList<TData, TItemRenderer>: feeds a CycleList from a list of records, with items of one
// generated interface class made through the factory and pooled, filled by a gameplay callback, and an
// optional click selection (single or multiple, with a maximum, replacement of the oldest and
// click-again-to-deselect) driven by a named parameterless event of each item.
//
//   KAVOCycleList<Hero, HeroRowUI> heroes(*list, [](int i, const Hero& h, HeroRowUI& row, bool selected) {
//       row.Show(h, selected);
//   });
//   heroes.SetOnClickInfo("OnClick", [](int i, const Hero& h, HeroRowUI& row, bool selected) { ... });
//   co_await heroes.SetDataRefresh(std::make_shared<std::vector<Hero>>(std::move(all)));
//
// Items cycle between the list's content (showing an index), the pool (index -1, under the hidden "Cache"
// rect) and back; the adapter never destroys them. The adapter is a plain object owned by gameplay code; it
// disconnects itself from the list when it goes, and the click handlers it put on items do nothing after
// that. Every record access is range-checked: an index outside the data is skipped (an error for a fill).
// Exceptions from the fill and selection callbacks pass to the caller. Main thread only.
//
// Selection defaults are (1, true, true) until SetOnClickInfo, which takes the component's settings
// (u_MaxClickCount, u_RepetitionCancel, u_AutoCancelLast); the component's own default for click-again-to-
// deselect is false.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "binding/ui_bind_event_table.h"
#include "binding/ui_event.h"
#include "features/cycle_list.h"
#include "foundation/logger.h"
#include "foundation/object_pool.h"
#include "panels/kavo_factory.h"
#include "panels/ui_base.h"
#include "panels/ui_bind_cde_table.h"
#include "panels/ui_bind_helper.h"
#include "platform/async/task.h"
#include "platform/core/engine_object.h"
#include "platform/core/type_registry.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace kavo {

template <class TData, class TItemRenderer>
class KAVOCycleList final : public CycleListTemplateAsyncSource, public CycleListDataSource {
    static_assert(std::is_base_of_v<UIBase, TItemRenderer>, "list items are interface objects");

  public:
    using Item = std::shared_ptr<TItemRenderer>;
    using DataList = std::vector<TData>;
    // (index, record, item, whether the index is selected)
    using ListItemRenderer = std::function<void(int, const TData&, TItemRenderer&, bool)>;
    // (index, record, item, the new selection state)
    using OnClickItemEvent = std::function<void(int, const TData&, TItemRenderer&, bool)>;

    KAVOCycleList(CycleList& owner, ListItemRenderer itemRenderer) {
        auto vo = UIBindHelper::GetBindVoByType<TItemRenderer>();
        if (!vo) return;  // unconnected: the registry has logged it
        m_BindVo = std::move(*vo);
        m_ItemRenderer = std::move(itemRenderer);
        std::weak_ptr<bool> token = m_Token;
        m_UIBasePool = std::make_unique<ObjAsyncCache<Item>>(
            [this, token]() -> Task<std::unique_ptr<Item>> { return OnCreateItemRenderer(token); });
        m_Owner = platform::Handle<CycleList>(&owner);
        owner.templateSource = this;
        owner.dataSource = this;

        if (platform::RectTransform* cache = owner.u_CacheRect.Get()) {
            cache->GetSceneObject()->SetActive(false);
        } else {
            auto cacheObj = platform::SceneObject::Create("Cache", platform::TransformKind::RectTransform);
            cacheObj->GetTransform().SetParent(&owner.GetTransform(), false);
            cacheObj->SetActive(false);
            owner.u_CacheRect = platform::Handle<platform::RectTransform>(cacheObj->GetRectTransform());
        }
        if (platform::RectTransform* c = owner.content())
            for (int i = c->ChildCount() - 1; i >= 0; --i)
                platform::DestroyImmediate(c->GetChild(i)->GetSceneObject());
    }

    ~KAVOCycleList() override {
        if (CycleList* owner = m_Owner.Get()) {
            if (owner->templateSource == this) owner->templateSource = nullptr;
            if (owner->dataSource == this) owner->dataSource = nullptr;
        }
    }

    KAVOCycleList(const KAVOCycleList&) = delete;
    KAVOCycleList& operator=(const KAVOCycleList&) = delete;

    // Connected to a list (the item class has a binding record).
    bool Connected() const { return m_UIBasePool != nullptr; }

    // ---- item and data source ----
    Task<platform::Handle<platform::SceneObject>> GetObject(int /*index*/) override {
        std::weak_ptr<bool> token = m_Token;
        std::unique_ptr<Item> box = co_await m_UIBasePool->Get();
        if (!box || !*box) co_return platform::Handle<platform::SceneObject>();
        Item item = *box;
        if (!token.expired()) {
            if (Entry* e = Find(item->OwnerRectTransform.Get())) e->box = std::move(box);
        }
        co_return item->OwnerSceneObject;
    }

    void ReturnObject(platform::Transform& trans) override {
        Entry* e = Find(&trans);
        if (!e) {
            Logger::LogError(trans.Name() + " 没找到这个关联对象 请检查错误");
            return;
        }
        m_UIBasePool->Put(e->box ? std::move(e->box) : std::make_unique<Item>(e->item));
        e->index = -1;
        trans.SetParent(m_Owner->u_CacheRect.Get(), false);
    }

    void ProvideData(platform::Transform& trans, int index) override {
        Entry* e = Find(&trans);
        if (!e) {
            Logger::LogError(trans.Name() + " 没找到这个关联对象 请检查错误");
            return;
        }
        e->index = index;
        const bool select = m_OnClickItemHashSet.count(index) > 0;
        if (!m_Data) {
            Logger::LogError("当前没有设定数据 m_Data == null");
            return;
        }
        if (!InData(index)) {
            Logger::LogError("索引越界{0}  0 - {1}", index, DataCount());
            return;
        }
        if (m_ItemRenderer) m_ItemRenderer(index, (*m_Data)[index], *e->item, select);
    }

    // ---- data and window ----
    Task<void> SetDataRefresh(std::shared_ptr<DataList> data) {
        if (!data) {
            Logger::LogError("当前没有设定数据 m_Data == null");
            data = std::make_shared<DataList>();
        }
        m_Data = std::move(data);
        m_Owner->totalCount = DataCount();
        co_await m_Owner->RefillCells(0, 0);
    }
    Task<void> SetDataRefresh(std::shared_ptr<DataList> data, int index) {
        SetDefaultSelect(index);
        return SetDataRefresh(std::move(data));
    }
    Task<void> SetDataRefresh(std::shared_ptr<DataList> data, const std::vector<int>& indexes) {
        for (int i : indexes)
            SetDefaultSelect(i);
        return SetDataRefresh(std::move(data));
    }
    Task<void> SetDataRefreshShowAll(std::shared_ptr<DataList> data) {
        std::weak_ptr<bool> token = m_Token;
        if (!data) data = std::make_shared<DataList>();
        m_Data = std::move(data);
        m_Owner->totalCount = DataCount();
        co_await m_Owner->RefillCells(0, 99999);
        if (token.expired()) co_return;
        co_await ScrollToCellWithinTime(0, 0);
    }
    // Drops `index` from the selection (no callback), then refreshes the items.
    Task<void> RemoveSelectIndexRefresh(int index) {
        RemoveFromSelection(index);
        return m_Owner->RefreshCells();
    }
    Task<void> RefillCells(int startItem = 0, float contentOffset = 0) {
        return m_Owner->RefillCells(startItem, contentOffset);
    }
    Task<void> RefillCellsFromEnd(int endItem = 0, bool alignStart = false) {
        return m_Owner->RefillCellsFromEnd(endItem, alignStart);
    }
    Task<void> RefreshCells() { return m_Owner->RefreshCells(); }
    void ClearCells() { m_Owner->ClearCells(); }
    CycleListBase::ItemAtEdge GetFirstItem() { return m_Owner->GetFirstItem(); }
    CycleListBase::ItemAtEdge GetLastItem() { return m_Owner->GetLastItem(); }
    void StopMovement() { m_Owner->StopMovement(); }
    // Nothing on an empty list; the index is clamped to the data.
    Task<void> ScrollToCell(int index, float speed) {
        if (TotalCount() <= 0) return Task<void>::FromResult();
        return m_Owner->ScrollToCell(std::clamp(index, 0, TotalCount() - 1), speed);
    }
    Task<void> ScrollToCellWithinTime(int index, float time) {
        if (TotalCount() <= 0) return Task<void>::FromResult();
        return m_Owner->ScrollToCellWithinTime(std::clamp(index, 0, TotalCount() - 1), time);
    }

    int TotalCount() const { return m_Owner->totalCount; }
    platform::RectTransform* Content() const { return m_Owner->content(); }
    platform::RectTransform* CacheRect() const { return m_Owner->u_CacheRect.Get(); }
    int StartLine() const { return m_Owner->u_StartLine(); }
    int CurrentLines() const { return m_Owner->u_CurrentLines(); }
    int TotalLines() const { return m_Owner->u_TotalLines(); }
    int ContentConstraintCount() const { return m_Owner->u_ContentConstraintCount(); }
    float ContentSpacing() const { return m_Owner->u_ContentSpacing(); }
    int ItemStart() const { return m_Owner->u_ItemStart(); }
    int ItemEnd() const { return m_Owner->u_ItemEnd(); }
    int EndLine() const { return std::min(StartLine() + CurrentLines(), TotalLines()); }

    // ---- queries ----
    int GetItemIndex(const TItemRenderer& item) const {
        const Entry* e = Find(item.OwnerRectTransform.Get());
        return e ? e->index : -1;
    }
    // The item showing `index`, or null when it is not in the window.
    Item GetItemByIndex(int index, bool log = true) const {
        if (index < ItemStart() || index >= ItemEnd()) return nullptr;
        platform::RectTransform* c = Content();
        const int childIndex = index - ItemStart();
        const int childCount = c ? c->ChildCount() : 0;
        if (childIndex >= childCount) {
            if (log)
                Logger::LogError("索引错误 请检查 index:{0} Start:{1} childIndex:{2} childCount:{3}", index,
                                 ItemStart(), childIndex, childCount);
            return nullptr;
        }
        const Entry* e = Find(c->GetChild(childIndex));
        return e ? e->item : nullptr;
    }
    bool IsSelect(const TItemRenderer& item) const {
        return m_OnClickItemHashSet.count(GetItemIndex(item)) > 0;
    }
    std::vector<TData> GetShowData() const {
        std::vector<TData> out;
        for (int i = ItemStart(); i < ItemEnd(); ++i)
            if (InData(i)) out.push_back((*m_Data)[i]);
        return out;
    }
    std::vector<int> GetSelectIndex() const { return {m_OnClickItemQueue.begin(), m_OnClickItemQueue.end()}; }
    std::vector<Item> GetSelectItem() const {
        std::vector<Item> out;
        for (int i : m_OnClickItemQueue)
            if (Item item = GetItemByIndex(i, true)) out.push_back(std::move(item));
        return out;
    }
    std::vector<TData> GetSelectData() const {
        std::vector<TData> out;
        for (int i : m_OnClickItemQueue)
            if (InData(i)) out.push_back((*m_Data)[i]);
        return out;
    }

    // ---- selection ----
    // Once only: the name of the item event that counts as a click and the selection callback; takes the
    // list component's selection settings.
    KAVOCycleList& SetOnClickInfo(std::string itemClickEventName, OnClickItemEvent onClickItemEvent) {
        if (m_OnClickInit) {
            Logger::LogError("OnClick 相关只能初始化一次 且不能修改");
            return *this;
        }
        if (itemClickEventName.empty()) {
            Logger::LogError("必须有事件名称");
            return *this;
        }
        if (!onClickItemEvent) {
            Logger::LogError("必须有点击事件");
            return *this;
        }
        m_MaxClickCount = std::max(1, m_Owner->u_MaxClickCount);
        m_ItemClickEventName = std::move(itemClickEventName);
        m_OnClickItemEvent = std::move(onClickItemEvent);
        m_RepetitionCancel = m_Owner->u_RepetitionCancel;
        m_AutoCancelLast = m_Owner->u_AutoCancelLast;
        m_OnClickInit = true;
        m_OnClickItemQueue.clear();
        m_OnClickItemHashSet.clear();
        return *this;
    }
    // With `reset`, every visible selected item hears it is deselected.
    void ClearSelect(bool reset = true) {
        if (reset)
            for (size_t n = m_OnClickItemHashSet.size(); n > 0; --n)
                OnClickItemQueuePeek(true);
        m_OnClickItemQueue.clear();
        m_OnClickItemHashSet.clear();
    }
    void ChangeMaxClickCount(int count, bool reset = true) {
        ClearSelect(reset);
        m_MaxClickCount = std::max(1, count);
    }
    void ChangeAutoCancelLast(bool autoCancelLast) { m_AutoCancelLast = autoCancelLast; }
    void ChangeRepetitionCancel(bool repetitionCancel) { m_RepetitionCancel = repetitionCancel; }

    void OnClickItem(TItemRenderer& item) {
        const int index = GetItemIndex(item);
        if (index < 0) {
            Logger::LogError("无法选中一个不在显示中的对象");
            return;
        }
        const bool select = OnClickItemQueueEnqueue(index, true);
        Raise(index, item, select);
    }
    void OnClickItem(int index) {
        if (index < 0 || index >= DataCount()) {
            Logger::LogError("索引越界{0}  0 - {1}", index, DataCount());
            return;
        }
        Item item = GetItemByIndex(index, false);
        const bool select = OnClickItemQueueEnqueue(index, true);
        if (item) Raise(index, *item, select);
    }

    int MaxClickCount() const { return m_MaxClickCount; }
    bool RepetitionCancel() const { return m_RepetitionCancel; }
    bool AutoCancelLast() const { return m_AutoCancelLast; }

  private:
    struct Entry {
        Item item;
        int index = -1;
        // The pool's box of the item while it is out of the pool (given back with it).
        std::unique_ptr<Item> box;
    };

    Entry* Find(const platform::Transform* trans) {
        if (!trans) return nullptr;
        auto it = m_ItemTransformDic.find(trans->InstanceId());
        return it == m_ItemTransformDic.end() ? nullptr : &it->second;
    }
    const Entry* Find(const platform::Transform* trans) const {
        return const_cast<KAVOCycleList*>(this)->Find(trans);
    }
    int DataCount() const { return m_Data ? static_cast<int>(m_Data->size()) : 0; }
    bool InData(int index) const { return m_Data && index >= 0 && index < DataCount(); }

    Task<std::unique_ptr<Item>> OnCreateItemRenderer(std::weak_ptr<bool> token) {
        UIBindVo vo = m_BindVo;
        Item item = co_await KAVOFactory::InstantiateAsync<TItemRenderer>(std::move(vo));
        if (!item) co_return nullptr;
        if (!token.expired()) {
            if (platform::RectTransform* rect = item->OwnerRectTransform.Get()) {
                auto [it, added] = m_ItemTransformDic.try_emplace(rect->InstanceId());
                if (added) it->second.item = item;
            }
            if (m_OnClickInit) WireClick(item);
        }
        co_return std::make_unique<Item>(std::move(item));
    }

    void WireClick(const Item& item) {
        platform::SceneObject* owner = item->OwnerSceneObject.Get();
        auto cde = owner ? owner->GetComponent<UIBindCDETable>() : platform::Handle<UIBindCDETable>();
        UIBindEventTable* table = cde ? cde->EventTable.Get() : nullptr;
        if (!table) {
            Logger::LogError("目标item 没有 event表 请检查");
            return;
        }
        auto clicked = table->FindEvent<UIEventP0>(m_ItemClickEventName);
        if (!clicked) {
            Logger::LogError("当前监听的事件未找到 请检查 " + std::string(TypeOf<TItemRenderer>().Name()) +
                             " 中是否有这个事件 " + m_ItemClickEventName);
            return;
        }
        std::weak_ptr<bool> token = m_Token;
        std::weak_ptr<TItemRenderer> weakItem = item;
        clicked.Add([this, token, weakItem] {
            Item target = weakItem.lock();
            if (!token.expired() && target) OnClickItem(*target);
        });
    }

    // The selection rule: true when `index` ends up selected.
    bool OnClickItemQueueEnqueue(int index, bool notify) {
        if (m_OnClickItemHashSet.count(index) == 0) {
            if (static_cast<int>(m_OnClickItemQueue.size()) >= m_MaxClickCount) {
                if (!m_AutoCancelLast) return false;
                OnClickItemQueuePeek(notify);
            }
            m_OnClickItemHashSet.insert(index);
            m_OnClickItemQueue.push_back(index);
            return true;
        }
        if (!m_RepetitionCancel) return true;
        RemoveFromSelection(index);
        return false;
    }
    // Drops the oldest selection; a visible item hears it when `notify`.
    void OnClickItemQueuePeek(bool notify) {
        if (m_OnClickItemQueue.empty()) return;
        const int index = m_OnClickItemQueue.front();
        m_OnClickItemQueue.pop_front();
        m_OnClickItemHashSet.erase(index);
        if (!notify || index < ItemStart() || index >= ItemEnd()) return;
        if (Item item = GetItemByIndex(index, true)) Raise(index, *item, false);
    }
    void RemoveFromSelection(int index) {
        if (m_OnClickItemHashSet.erase(index) == 0) return;
        m_OnClickItemQueue.erase(std::find(m_OnClickItemQueue.begin(), m_OnClickItemQueue.end(), index));
    }
    void SetDefaultSelect(int index) { OnClickItemQueueEnqueue(index, false); }
    void Raise(int index, TItemRenderer& item, bool select) {
        if (m_OnClickItemEvent && InData(index)) m_OnClickItemEvent(index, (*m_Data)[index], item, select);
    }

    ListItemRenderer m_ItemRenderer;
    UIBindVo m_BindVo;
    std::shared_ptr<DataList> m_Data;
    platform::Handle<CycleList> m_Owner;
    std::unique_ptr<ObjAsyncCache<Item>> m_UIBasePool;
    // By the instance id of the item's rect: the item, the index it shows (-1 while pooled), its pool box.
    std::unordered_map<int, Entry> m_ItemTransformDic;
    bool m_OnClickInit = false;
    std::string m_ItemClickEventName;
    OnClickItemEvent m_OnClickItemEvent;
    std::deque<int> m_OnClickItemQueue;
    std::unordered_set<int> m_OnClickItemHashSet;
    int m_MaxClickCount = 1;
    bool m_RepetitionCancel = true;
    bool m_AutoCancelLast = true;
    // Expires with the adapter: what runs later (item creation, click handlers) checks it first.
    std::shared_ptr<bool> m_Token = std::make_shared<bool>(true);
};

}  // namespace kavo
