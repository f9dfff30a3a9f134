/*
 * Turns authored event records into live events on first use and connects the event binds of a
 * template part. Lookups, SetEvent and ClearAllEvents go through Materialize, which fills the map
 * once; OnDestroy empties the map and sets the destroyed flag, after which lookups find nothing.
 * Awake walks the hierarchy depth first, parents before children, and tells the binds it meets to
 * refresh.
 */
#include "binding/ui_bind_event_table.h"

#include "binding/ui_event_base_helper.h"
#include "binding/ui_event_bind.h"
#include "foundation/collection_pools.h"
#include "foundation/logger.h"
#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"

namespace kavo {

void UIEventRecord::DescribeFields(platform::FieldList<UIEventRecord>& f) {
    f.Field("m_EventName", &UIEventRecord::m_EventName)
        .Field("AllEventParamType", &UIEventRecord::AllEventParamType);
}

void UIBindEventTable::DescribeFields(platform::FieldList<UIBindEventTable>& f) {
    f.Field("m_EventDic", &UIBindEventTable::m_AuthoredEvents);
}

void UIBindEventTable::Materialize() const {
    if (m_materialized || m_destroyed) return;
    // Set before the loop because Find calls Materialize again; otherwise the two would recurse
    // without end. Of two records with one name, the first makes the event and the second is
    // skipped.
    m_materialized = true;
    for (const UIEventRecord& record : m_AuthoredEvents) {
        if (Find(record.m_EventName)) continue;
        auto event = UIEventBaseHelper::CreatorUIEventBase(record.m_EventName, record.AllEventParamType);
        if (event) m_EventDic.emplace_back(record.m_EventName, std::move(event));
    }
}

void UIBindEventTable::SetEvent(std::shared_ptr<UIEventBase> event) {
    if (!event) throw ArgumentError("UIBindEventTable.SetEvent: event is null");
    // The authored events are made first, so a new event replaces its namesake in place and keeps
    // that position in the order.
    Materialize();
    for (auto& entry : m_EventDic) {
        if (entry.first == event->EventName()) {
            entry.second = std::move(event);
            return;
        }
    }
    std::string name = event->EventName();
    m_EventDic.emplace_back(std::move(name), std::move(event));
}

// The result points into the vector, so it holds only until the map is next changed.
const std::shared_ptr<UIEventBase>* UIBindEventTable::Find(std::string_view eventName) const {
    Materialize();
    for (const auto& entry : m_EventDic)
        if (entry.first == eventName) return &entry.second;
    return nullptr;
}

std::shared_ptr<UIEventBase> UIBindEventTable::FindEvent(std::string_view eventName) const {
    if (eventName.empty()) {
        Logger::LogError("空的事件名称  请检查");
        return nullptr;
    }
    const std::shared_ptr<UIEventBase>* event = Find(eventName);
    return event ? *event : nullptr;
}

bool UIBindEventTable::ClearEvent(std::string_view eventName) {
    if (m_destroyed) return false;
    if (const std::shared_ptr<UIEventBase>* event = Find(eventName)) return (*event)->Clear();
    Logger::LogError("没有这个事件定义" + std::string(eventName));
    return false;
}

void UIBindEventTable::ClearAllEvents() {
    Materialize();
    // A subscriber cleared here may not reach back into the map while it is walked: take it first.
    EventMap events = std::move(m_EventDic);
    // A moved-from vector is valid but not guaranteed empty. The materialized flag stays set, so
    // the authored events are not made again.
    m_EventDic.clear();
    for (auto& entry : events)
        entry.second->Clear();
}

void UIBindEventTable::Awake() {
    platform::SceneObject& node = *GetSceneObject();
    // The own node is bound directly, since BindDeep would stop at this very table.
    BindNode(node);
    for (platform::SceneObject* child : node.Children())
        BindDeep(*child);
}

void UIBindEventTable::OnDestroy() {
    ClearAllEvents();
    m_destroyed = true;
}

void UIBindEventTable::BindNode(platform::SceneObject& node) {
    PooledList<platform::Handle<UIEventBind>> binds = ListPool<platform::Handle<UIEventBind>>::Get();
    // Returns the pooled list on every way out, including an exception from a refresh.
    struct GiveBack {
        PooledList<platform::Handle<UIEventBind>>& list;
        ~GiveBack() { ListPool<platform::Handle<UIEventBind>>::Put(std::move(list)); }
    } giveBack{binds};
    node.GetComponents(*binds);
    for (const platform::Handle<UIEventBind>& bind : *binds) {
        // The refresh of an earlier bind may have destroyed this one.
        if (!bind) continue;
        bind->m_Binded = true;
        bind->OnRefreshEvent();
    }
}

void UIBindEventTable::BindDeep(platform::SceneObject& node) {
    if (node.GetComponent<UIBindEventTable>()) return;
    BindNode(node);
    for (platform::SceneObject* child : node.Children())
        BindDeep(*child);
}

KAVO_COMPONENT(UIBindEventTable, platform::Behaviour);

}  // namespace kavo
