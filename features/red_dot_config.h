// The red-dot configuration: one record per configured key (its parents and whether the player may switch
// its tip off), stored in the asset "RedDotConfigAsset", and the key descriptions of "RedDotKeyAsset".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "features/red_dot_key.h"
#include "platform/core/engine_object.h"

namespace kavo {

class RedDotConfigData {
  public:
    RedDotConfigData() = default;
    RedDotConfigData(ERedDotKeyType key, std::vector<ERedDotKeyType> parents, bool switchTips)
        : m_Key(key), m_ParentList(std::move(parents)), m_SwitchTips(switchTips) {}

    ERedDotKeyType Key() const { return m_Key; }
    // In configured order.
    const std::vector<ERedDotKeyType>& ParentList() const { return m_ParentList; }
    bool SwitchTips() const { return m_SwitchTips; }

  private:
    ERedDotKeyType m_Key = ERedDotKeyType::None;
    std::vector<ERedDotKeyType> m_ParentList;
    bool m_SwitchTips = true;
};

class RedDotConfigAsset : public platform::EngineObject {
  public:
    using ConfigPtr = std::shared_ptr<const RedDotConfigData>;

    RedDotConfigAsset();

    // The records in the order they were stored (the order links are made in).
    const std::vector<ConfigPtr>& AllRedDotConfigDic() const { return m_AllRedDotConfigDic; }
    // The record of `key`, or null.
    ConfigPtr GetConfigData(ERedDotKeyType key) const;

    // Stores a record; false when its key already has one (nothing changes then).
    bool AddConfigData(RedDotConfigData data);

    // The asset from its data document:
    //   {"m_AllRedDotConfigDic": [{"Key": "Mail", "ParentList": ["Root"], "SwitchTips": false}, ...]}
    // A key is a registered key name or an integer; "ParentList" and "SwitchTips" may be left out (no
    // parents, switchable). A malformed document gives null and the reason in `error`.
    static std::shared_ptr<RedDotConfigAsset> FromJson(const nlohmann::json& document, std::string& error);

  private:
    std::vector<ConfigPtr> m_AllRedDotConfigDic;
    std::unordered_map<int32_t, size_t> m_index;
};

class RedDotKeyData {
  public:
    RedDotKeyData() = default;
    explicit RedDotKeyData(int id) : m_Id(id) {}
    RedDotKeyData(int id, std::string des) : m_Id(id), m_Des(std::move(des)) {}

    int Id() const { return m_Id; }
    const std::string& Des() const { return m_Des; }
    void ChangeDes(std::string des) { m_Des = std::move(des); }

  private:
    int m_Id = 1;
    std::string m_Des;
};

// The manager does not load this asset.
class RedDotKeyAsset : public platform::EngineObject {
  public:
    RedDotKeyAsset();
    const std::map<int, RedDotKeyData>& AllRedDotDic() const { return m_AllRedDotDic; }
    std::map<int, RedDotKeyData>& MutableRedDotDic() { return m_AllRedDotDic; }

  private:
    std::map<int, RedDotKeyData> m_AllRedDotDic;
};

}  // namespace kavo
