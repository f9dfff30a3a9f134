#include "features/red_dot_config.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "platform/core/type_registry.h"

namespace kavo {

KAVO_TYPE(RedDotConfigAsset, platform::EngineObject);
KAVO_TYPE(RedDotKeyAsset, platform::EngineObject);

RedDotConfigAsset::RedDotConfigAsset() : EngineObject("RedDotConfigAsset") {}

RedDotConfigAsset::ConfigPtr RedDotConfigAsset::GetConfigData(ERedDotKeyType key) const {
    auto it = m_index.find(ToInt(key));
    return it == m_index.end() ? nullptr : m_AllRedDotConfigDic[it->second];
}

bool RedDotConfigAsset::AddConfigData(RedDotConfigData data) {
    if (m_index.count(ToInt(data.Key()))) return false;
    m_index.emplace(ToInt(data.Key()), m_AllRedDotConfigDic.size());
    m_AllRedDotConfigDic.push_back(std::make_shared<const RedDotConfigData>(std::move(data)));
    return true;
}

namespace {

bool ReadKey(const nlohmann::json& value, ERedDotKeyType& key, std::string& error, const std::string& where) {
    if (value.is_string()) {
        auto found = RedDotKeyRegistry::FindName(value.get<std::string>());
        if (!found) {
            error = where + ": no red-dot key is named '" + value.get<std::string>() + "'";
            return false;
        }
        key = *found;
        return true;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<int64_t>();
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
            key = static_cast<ERedDotKeyType>(static_cast<int32_t>(n));
            return true;
        }
    }
    error = where + ": a key is a key name or a 32-bit integer";
    return false;
}

}  // namespace

std::shared_ptr<RedDotConfigAsset> RedDotConfigAsset::FromJson(const nlohmann::json& document,
                                                               std::string& error) {
    if (!document.is_object() || !document.contains("m_AllRedDotConfigDic") ||
        !document["m_AllRedDotConfigDic"].is_array()) {
        error = "/m_AllRedDotConfigDic: expected an array of records";
        return nullptr;
    }
    auto asset = std::make_shared<RedDotConfigAsset>();
    const auto& records = document["m_AllRedDotConfigDic"];
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string where = "/m_AllRedDotConfigDic/" + std::to_string(i);
        const auto& record = records[i];
        if (!record.is_object() || !record.contains("Key")) {
            error = where + ": expected a record with a Key";
            return nullptr;
        }
        ERedDotKeyType key{};
        if (!ReadKey(record["Key"], key, error, where + "/Key")) return nullptr;
        std::vector<ERedDotKeyType> parents;
        if (record.contains("ParentList")) {
            const auto& list = record["ParentList"];
            if (!list.is_array()) {
                error = where + "/ParentList: expected an array of keys";
                return nullptr;
            }
            for (size_t p = 0; p < list.size(); ++p) {
                ERedDotKeyType parent{};
                if (!ReadKey(list[p], parent, error, where + "/ParentList/" + std::to_string(p)))
                    return nullptr;
                parents.push_back(parent);
            }
        }
        bool switchTips = true;
        if (record.contains("SwitchTips")) {
            if (!record["SwitchTips"].is_boolean()) {
                error = where + "/SwitchTips: expected true or false";
                return nullptr;
            }
            switchTips = record["SwitchTips"].get<bool>();
        }
        if (!asset->AddConfigData(RedDotConfigData(key, std::move(parents), switchTips))) {
            error = where + "/Key: the key " + RedDotKeyRegistry::NameOf(key) + " is configured twice";
            return nullptr;
        }
    }
    return asset;
}

RedDotKeyAsset::RedDotKeyAsset() : EngineObject("RedDotKeyAsset") {}

}  // namespace kavo
