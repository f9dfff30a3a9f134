// The component table of an interface template: its named engine components, so that game code reaches a
// button or a text by name. Authored with the template; nothing changes it at run time.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/engine_object.h"
#include "platform/core/errors.h"
#include "platform/core/ordered_dictionary.h"
#include "platform/core/type_registry.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo {

class UIBindComponentTable : public platform::Behaviour {
  public:
    static void DescribeFields(platform::FieldList<UIBindComponentTable>& f);
    // In authored order.
    using ComponentDictionary = OrderedDictionary<std::string, platform::Handle<platform::Component>>;

    const ComponentDictionary& AllBindDic() const { return m_AllBindDic; }
    // Authoring (documents and code that builds a template).
    ComponentDictionary& EditAllBindDic() { return m_AllBindDic; }

    // The named component as T. A missing entry or a destroyed component is logged, tied to the table; a
    // missing one gives an absent handle, a destroyed one is still handed back (it reads absent, and
    // GetEvenIfDestroyed reaches it). CastError when the component is not a T.
    template <class T>
    platform::Handle<T> FindComponent(std::string_view comName) const {
        platform::Component* component = FindChecked(comName);
        if (!component) return nullptr;
        auto typed = dynamic_cast<T*>(component);
        if (!typed) ThrowWrongComponentType(*component, TypeOf<T>());
        return platform::Handle<T>(typed);
    }

  private:
    platform::Component* FindChecked(std::string_view comName) const;
    [[noreturn]] static void ThrowWrongComponentType(const platform::Component& component,
                                                     const TypeInfo& wanted);

    ComponentDictionary m_AllBindDic;
};

}  // namespace kavo
