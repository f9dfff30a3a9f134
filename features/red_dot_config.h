// The red-dot configuration: one record per configured key (its parents and whether the player may switch
// its tip off), stored in the data asset "RedDotConfigAsset", and the key descriptions of "RedDotKeyAsset".
//
// The configuration's data document, keyed by the keys' numbers (or "None"):
//   {"$type": "RedDotConfigAsset", "fields": {"m_AllRedDotConfigDic": [
//       [1, {}], [4, {"m_ParentList": [2, 3], "m_SwitchTips": false}]]}}
// A record left out takes no parents and a switchable tip. A document with a key given twice, a key or
// parent outside the 32-bit range, or a value of the wrong form is refused as a whole (the load fails with
// the reason and the place). Parent links that would close a cycle are refused by the manager when it links
// the nodes.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/red_dot_key.h"
#include "platform/core/ordered_dictionary.h"
#include "platform/document/serialized_asset.h"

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

    // The key is the record's entry key in the asset, not a field of its own.
    static void DescribeFields(platform::FieldList<RedDotConfigData>& f);
    friend bool operator==(const RedDotConfigData&, const RedDotConfigData&) = default;

  private:
    friend class RedDotConfigAsset;
    ERedDotKeyType m_Key = ERedDotKeyType::None;
    std::vector<ERedDotKeyType> m_ParentList;
    bool m_SwitchTips = true;
};

class RedDotConfigAsset : public platform::SerializedAsset {
  public:
    using ConfigPtr = std::shared_ptr<const RedDotConfigData>;

    RedDotConfigAsset();

    // The records in the order they were stored (the order links are made in).
    const std::vector<ConfigPtr>& AllRedDotConfigDic() const { return m_AllRedDotConfigDic; }
    // The record of `key`, or null.
    ConfigPtr GetConfigData(ERedDotKeyType key) const;

    // Stores a record; false when its key already has one (nothing changes then).
    bool AddConfigData(RedDotConfigData data);

    static void DescribeFields(platform::FieldList<RedDotConfigAsset>& f);

  private:
    // After a document wrote the records: each takes its entry's key, and the shared records are made.
    void AfterLoad();
    void Share(const RedDotConfigData& data);

    // As stored.
    OrderedDictionary<ERedDotKeyType, RedDotConfigData> m_ConfigDic;
    // The same records, shared with the manager's nodes, in stored order.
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

    static void DescribeFields(platform::FieldList<RedDotKeyData>& f);
    friend bool operator==(const RedDotKeyData&, const RedDotKeyData&) = default;

  private:
    int m_Id = 1;
    std::string m_Des;
};

// The key descriptions, from the data document
//   {"$type": "RedDotKeyAsset", "fields": {"m_AllRedDotDic": [[4, {"m_Id": 4, "m_Des": "mail"}]]}}
// refused as a whole on a repeated id or a value of the wrong form. The manager does not load this asset.
class RedDotKeyAsset : public platform::SerializedAsset {
  public:
    RedDotKeyAsset();
    // By id, in stored order.
    const OrderedDictionary<int, RedDotKeyData>& AllRedDotDic() const { return m_AllRedDotDic; }

    static void DescribeFields(platform::FieldList<RedDotKeyAsset>& f);

  private:
    OrderedDictionary<int, RedDotKeyData> m_AllRedDotDic;
};

}  // namespace kavo
