#include "binding/ui_data.h"

#include <utility>

#include "platform/core/id_source.h"

namespace kavo {

KAVO_TYPE(UIData);

UIData::UIData(std::string name, std::shared_ptr<UIDataValue> dataValue)
    : m_Name(std::move(name)),
      m_DataGuid(IdSource::Default().Next()),
      m_DataValue(std::move(dataValue)),
      m_OwnsGuid(true) {}

UIData::UIData(RestoreTag, std::string name, int32_t dataGuid, std::shared_ptr<UIDataValue> dataValue)
    : m_Name(std::move(name)), m_DataGuid(dataGuid), m_DataValue(std::move(dataValue)) {}

UIData::~UIData() {
    if (m_OwnsGuid) IdSource::Default().Release(m_DataGuid);
}

std::shared_ptr<UIData> UIData::Restored(std::string name, int32_t dataGuid,
                                         std::shared_ptr<UIDataValue> dataValue) {
    return std::shared_ptr<UIData>(new UIData(RestoreTag{}, std::move(name), dataGuid, std::move(dataValue)));
}

}  // namespace kavo
