/*
 * Connects a bind to its event by name, looking the name up in the event table found on the node
 * or its ancestors.
 */
#include "binding/ui_event_bind.h"

#include "binding/ui_bind_event_table.h"
#include "foundation/engine_extensions.h"
#include "foundation/logger.h"
#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"

namespace kavo {

void UIEventBind::OnRefreshEvent() {
    if (!m_EventTable) m_EventTable = ComponentExtensions::GetComponentInParentHard<UIBindEventTable>(*this);
    // An event already held gives its current name to the lookup, whose result then replaces it;
    // after a miss the name stays, so a later refresh can try again.
    if (m_UIEvent) m_EventName = m_UIEvent->EventName();
    m_UIEvent = FindBoundEvent(m_EventName);
    if (m_UIEvent) m_EventName = m_UIEvent->EventName();
    // Runs after a failed lookup too, so overrides must accept a null m_UIEvent.
    RefreshBind();
}

std::shared_ptr<UIEventBase> UIEventBind::FindBoundEvent(const std::string& name) const {
    // An empty name means unbound and logs nothing.
    if (name.empty()) return nullptr;
    const std::string& node = GetSceneObject()->Name();
    if (!m_EventTable) {
        Logger::LogErrorContext(this, node + " 事件表==ull 请检查");
        return nullptr;
    }
    std::shared_ptr<UIEventBase> event = m_EventTable->FindEvent(name);
    if (!event) Logger::LogErrorContext(this, node + "没找到这个事件 " + name + " 请检查配置");
    return event;
}

void UIEventBind::DescribeFields(platform::FieldList<UIEventBind>& f) {
    f.Field("m_EventTable", &UIEventBind::m_EventTable).Field("m_EventName", &UIEventBind::m_EventName);
}

KAVO_COMPONENT(UIEventBind, platform::Behaviour);

}  // namespace kavo
