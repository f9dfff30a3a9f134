#include "binding/ui_bind_component_table.h"

#include "foundation/logger.h"

namespace kavo {

KAVO_TYPE(UIBindComponentTable, platform::Behaviour);

platform::Component* UIBindComponentTable::FindChecked(std::string_view comName) const {
    auto it = m_AllBindDic.find(comName);
    platform::Component* component = it == m_AllBindDic.end() ? nullptr : it->second.GetEvenIfDestroyed();
    if (!component || !component->IsAlive())
        Logger::LogErrorContext(this, " " + Name() + " 组件表中没有这个组件 " + std::string(comName));
    return component;
}

void UIBindComponentTable::ThrowWrongComponentType(const platform::Component& component,
                                                   const TypeInfo& wanted) {
    throw CastError("the component " + component.Name() + " is a " + component.GetType().Name() + ", not a " +
                    wanted.Name());
}

}  // namespace kavo
