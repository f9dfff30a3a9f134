// The named events of an interface template (or of a nested part with events of its own), on the part's
// root. When it comes to life (Awake) it connects every event bind of its part of the hierarchy, inactive
// nodes included, down to the nodes that carry a table of their own; when destroyed it clears every event.
//
//   auto clicked = table->FindEvent<UIEventP0>("OnClose");   // null view when there is none
//   if (clicked) handle = clicked.Add(...);
//
// Lookups stay safe after the table is destroyed: they find nothing. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/ui_event.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo::platform {
class SceneObject;
}

namespace kavo {

// One authored event of a table: its name and parameter kinds.
struct UIEventRecord {
    std::string m_EventName;
    std::vector<EUIEventParamType> AllEventParamType;

    static void DescribeFields(platform::FieldList<UIEventRecord>& f);
};

class UIBindEventTable : public platform::Behaviour {
  public:
    // The events as authored in the template (stored in documents as "m_EventDic"); they become live
    // events on the table's first use.
    std::vector<UIEventRecord> m_AuthoredEvents;

    // Name → event, in the order the events were authored.
    using EventMap = std::vector<std::pair<std::string, std::shared_ptr<UIEventBase>>>;

    const EventMap& EventDic() const {
        Materialize();
        return m_EventDic;
    }
    // Authoring: adds `event` under its name, replacing an event of the same name.
    void SetEvent(std::shared_ptr<UIEventBase> event);

    // The event, or null; an empty name logs "空的事件名称  请检查".
    std::shared_ptr<UIEventBase> FindEvent(std::string_view eventName) const;
    // The event as the view View (UIEventP0 ...): a null view when there is none, CastError when it has
    // other parameters.
    template <class View>
    View FindEvent(std::string_view eventName) const {
        return View::From(FindEvent(eventName));
    }
    // The event's Clear(); false (after "没有这个事件定义" and the name) for a name that is not here.
    bool ClearEvent(std::string_view eventName);
    // Clears every event, then drops them all.
    void ClearAllEvents();

    void Awake() override;
    void OnDestroy() override;

    static void DescribeFields(platform::FieldList<UIBindEventTable>& f);

  private:
    // Makes the authored events, once (an event made in code of the same name wins).
    void Materialize() const;
    const std::shared_ptr<UIEventBase>* Find(std::string_view eventName) const;
    // Connects the binds on `node`.
    static void BindNode(platform::SceneObject& node);
    // BindNode on `node` and below, unless `node` has a table of its own.
    static void BindDeep(platform::SceneObject& node);

    mutable EventMap m_EventDic;
    mutable bool m_materialized = false;
    bool m_destroyed = false;
};

}  // namespace kavo
