// The data table of an interface template: its data by name. At the table's first activation (its Awake:
// creation of an active object, or the first activation of an inactive one) it initialises every data bind
// below it, depth first in child order, the own object's binds first, inactive objects and disabled binds
// included; a child carrying its own table is left, with its whole subtree, to that table.
//
// The contents are authored with the template; nothing adds or removes data at run time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "binding/ui_data.h"
#include "platform/core/errors.h"
#include "platform/core/ordered_dictionary.h"
#include "platform/core/type_registry.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo {

class UIBindDataTable : public platform::Behaviour {
  public:
    static void DescribeFields(platform::FieldList<UIBindDataTable>& f);
    // In authored order.
    using DataDictionary = OrderedDictionary<std::string, std::shared_ptr<UIData>>;

    const DataDictionary& DataDic() const { return m_DataDic; }
    // Authoring (documents and code that builds a template).
    DataDictionary& EditDataDic() { return m_DataDic; }
    // Adds a datum under its name (replacing one of that name).
    void AddData(std::shared_ptr<UIData> data);

    // Absent for an empty or unknown name; nothing is logged.
    std::shared_ptr<UIData> FindData(std::string_view dataName) const;
    // The named datum's value as T (a value class, or UIDataValue): absent and logged, tied to the table,
    // for an unknown name or a datum without value; CastError when the value is not a T.
    template <class T>
    std::shared_ptr<T> FindDataValue(std::string_view dataName) const {
        const std::shared_ptr<UIDataValue>* value = FindValueChecked(dataName);
        if (!value) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(*value);
        if (!typed) ThrowWrongValueType(**value, TypeOf<T>());
        return typed;
    }

    void Awake() override { InitializeBinds(); }

  private:
    const std::shared_ptr<UIDataValue>* FindValueChecked(std::string_view dataName) const;
    [[noreturn]] static void ThrowWrongValueType(const UIDataValue& value, const TypeInfo& wanted);
    void InitializeBinds();

    DataDictionary m_DataDic;
};

}  // namespace kavo
