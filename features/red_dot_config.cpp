/*
 * Maps the red-dot records to document fields and keeps the configuration in two forms: a
 * dictionary as stored, and immutable shared copies with an index by key number. Both ways of
 * filling it, from a document or record by record, end in the same sharing step, which keeps the
 * copies in stored order.
 */
#include "features/red_dot_config.h"

#include "platform/core/type_registry.h"
#include "platform/document/field_codecs.h"

namespace kavo {

void RedDotConfigData::DescribeFields(platform::FieldList<RedDotConfigData>& f) {
    f.Field("m_ParentList", &RedDotConfigData::m_ParentList)
        .Field("m_SwitchTips", &RedDotConfigData::m_SwitchTips);
}

void RedDotConfigAsset::DescribeFields(platform::FieldList<RedDotConfigAsset>& f) {
    // The document's field name matches the shared list's member, but the data goes into
    // m_ConfigDic; AfterLoad derives the list from it.
    f.Field("m_AllRedDotConfigDic", &RedDotConfigAsset::m_ConfigDic).AfterLoad(&RedDotConfigAsset::AfterLoad);
}

void RedDotKeyData::DescribeFields(platform::FieldList<RedDotKeyData>& f) {
    f.Field("m_Id", &RedDotKeyData::m_Id).Field("m_Des", &RedDotKeyData::m_Des);
}

void RedDotKeyAsset::DescribeFields(platform::FieldList<RedDotKeyAsset>& f) {
    f.Field("m_AllRedDotDic", &RedDotKeyAsset::m_AllRedDotDic);
}

KAVO_RECORD_TYPE(RedDotConfigAsset, platform::SerializedAsset);
KAVO_RECORD_TYPE(RedDotKeyAsset, platform::SerializedAsset);

RedDotConfigAsset::RedDotConfigAsset() {
    SetName("RedDotConfigAsset");
}

RedDotConfigAsset::ConfigPtr RedDotConfigAsset::GetConfigData(ERedDotKeyType key) const {
    auto it = m_index.find(ToInt(key));
    return it == m_index.end() ? nullptr : m_AllRedDotConfigDic[it->second];
}

bool RedDotConfigAsset::AddConfigData(RedDotConfigData data) {
    if (m_ConfigDic.ContainsKey(data.Key())) return false;
    // Must precede the move below, which would leave the copy without its parents.
    Share(data);
    const ERedDotKeyType key = data.Key();
    m_ConfigDic.Add(key, std::move(data));
    return true;
}

void RedDotConfigAsset::Share(const RedDotConfigData& data) {
    // The size before the push is the new record's position: the third record gets index 2.
    m_index.emplace(ToInt(data.Key()), m_AllRedDotConfigDic.size());
    m_AllRedDotConfigDic.push_back(std::make_shared<const RedDotConfigData>(data));
}

void RedDotConfigAsset::AfterLoad() {
    // Holders of earlier records keep them alive through their own pointers, but do not see the
    // reloaded values.
    m_AllRedDotConfigDic.clear();
    m_index.clear();
    for (auto& [key, data] : m_ConfigDic) {
        data.m_Key = key;
        Share(data);
    }
}

RedDotKeyAsset::RedDotKeyAsset() {
    SetName("RedDotKeyAsset");
}

}  // namespace kavo
