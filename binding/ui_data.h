// A datum: a named value of a template's data table, with the id binds re-point their stored references by.
//
// Ownership: a datum owns its value; the data table owns its data; binds and game code hold references.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "binding/ui_data_value.h"
#include "platform/core/ref_object.h"

namespace kavo {

class UIData : public RefObject {
  public:
    // An empty datum (no name, id 0, no value), as a document restores one before reading its fields; the
    // id it reads is kept as it is, like Restored's.
    UIData() = default;
    // A new datum: its id is drawn from the id source (held until the datum goes).
    UIData(std::string name, std::shared_ptr<UIDataValue> dataValue);
    ~UIData() override;

    // A datum as stored with a template: the stored id is kept as it is (copies of a template share it).
    static std::shared_ptr<UIData> Restored(std::string name, int32_t dataGuid,
                                            std::shared_ptr<UIDataValue> dataValue);

    const std::string& Name() const { return m_Name; }
    int32_t DataGuid() const { return m_DataGuid; }
    // May be null for a datum restored without a value.
    const std::shared_ptr<UIDataValue>& DataValue() const { return m_DataValue; }

    static void DescribeFields(platform::FieldList<UIData>& f);

  private:
    struct RestoreTag {};
    UIData(RestoreTag, std::string name, int32_t dataGuid, std::shared_ptr<UIDataValue> dataValue);

    std::string m_Name;
    int32_t m_DataGuid = 0;
    std::shared_ptr<UIDataValue> m_DataValue;
    bool m_OwnsGuid = false;
};

// A datum to be added: a plain pair.
struct UINewData {
    std::string Name;
    std::shared_ptr<UIDataValue> Data;
};

}  // namespace kavo
