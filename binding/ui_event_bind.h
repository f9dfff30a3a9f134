// The base of the event binds: a component on a node of an interface template that raises one named event
// of the template's event table when something happens on that node. The table connects each bind to its
// event by name when the template instance comes to life (OnRefreshEvent); until then, and when the event
// is not found, the bind's triggers do nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "binding/ui_event.h"
#include "binding/ui_event_base_helper.h"
#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo {

class UIBindEventTable;

class UIEventBind : public platform::Behaviour {
  public:
    // The table: set in the template, else found on this node or its ancestors at connection.
    platform::Handle<UIBindEventTable> m_EventTable;
    std::string m_EventName;
    // The bound event, or null when none was found (an authored reference only lends its name).
    std::shared_ptr<UIEventBase> m_UIEvent;
    // Set by the table when it connects the bind.
    bool m_Binded = false;

    const platform::Handle<UIBindEventTable>& EventTable() const { return m_EventTable; }

    // The parameter kinds of the events this bind raises.
    virtual std::vector<EUIEventParamType> GetFilterParamType() const = 0;
    virtual void RefreshBind() {}

    // Connection, run by the table: finds the event by name (errors tied to this bind when the table or
    // the event is missing), then RefreshBind.
    void OnRefreshEvent();

    static void DescribeFields(platform::FieldList<UIEventBind>& f);

  protected:
    // Raises the bound event with these parameter types; nothing while unbound. A shape mismatch is logged
    // by the check and calls nobody.
    template <class... P>
    void Raise(detail::EventArg<P>... args) {
        if (m_UIEvent) UIEventBaseHelper::Invoke<P...>(*m_UIEvent, args...);
    }
    // Runs a trigger's work; an exception is logged as an error and thrown on to the engine.
    template <class F>
    static void RunLogged(F&& work) {
        try {
            work();
        } catch (...) {
            kavo::detail::LogCallbackException();
            throw;
        }
    }

  private:
    std::shared_ptr<UIEventBase> FindBoundEvent(const std::string& name) const;
};

}  // namespace kavo
