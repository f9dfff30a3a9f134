/*
 * Looks up a template's components by name and reports lookups that fail. The header's
 * FindComponent gets an untyped pointer from FindChecked, casts it, and calls
 * ThrowWrongComponentType when the cast fails.
 */
#include "binding/ui_bind_component_table.h"

#include "foundation/logger.h"
#include "platform/document/field_codecs.h"

namespace kavo {

void UIBindComponentTable::DescribeFields(platform::FieldList<UIBindComponentTable>& f) {
    f.Field("m_AllBindDic", &UIBindComponentTable::m_AllBindDic);
}

KAVO_COMPONENT(UIBindComponentTable, platform::Behaviour);

platform::Component* UIBindComponentTable::FindChecked(std::string_view comName) const {
    const platform::Handle<platform::Component>* entry = m_AllBindDic.Find(std::string(comName));
    // Null stands for both an unknown name and an entry with no component; a destroyed one still
    // gives a pointer, so the null test must come before IsAlive.
    platform::Component* component = entry ? entry->GetEvenIfDestroyed() : nullptr;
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
