/*
 * Builds data in two ways: a new datum draws its id from the shared id source and releases it on
 * destruction, while a restored one keeps the stored id and leaves the source alone.
 */
#include "binding/ui_data.h"

#include <utility>

#include "platform/core/id_source.h"
#include "platform/document/field_codecs.h"

namespace kavo {

KAVO_RECORD_TYPE(UIData);

// The ownership flag is left out, so a default-built datum filled from a document does not release
// the id it reads.
void UIData::DescribeFields(platform::FieldList<UIData>& f) {
    f.Field("m_Name", &UIData::m_Name)
        .Field("m_DataGuid", &UIData::m_DataGuid)
        .Field("m_DataValue", &UIData::m_DataValue);
}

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
    // Plain new, because make_shared cannot reach the private constructor.
    return std::shared_ptr<UIData>(new UIData(RestoreTag{}, std::move(name), dataGuid, std::move(dataValue)));
}

}  // namespace kavo
