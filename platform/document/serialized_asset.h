// Data assets whose declared fields load from a data document: a package's ".json" entry of the form
//   {"$type": "RedDotConfigAsset", "fields": {"m_AllRedDotConfigDic": [[1, {...}], ...]}}
// becomes an instance of that registered class with its fields read as a template's would be. The class
// derives from SerializedAsset, declares DescribeFields and registers with KAVO_RECORD_TYPE(Class,
// SerializedAsset) (or a base of its own). A data document without "$type" stays a plain DataAsset.
//
// A bad document is refused as a whole (DocumentError naming the asset, the JSON pointer and the reason),
// and the load fails with that message.
#pragma once

#include <memory>
#include <string>

#include "platform/assets/asset.h"
#include "platform/document/serialized_fields.h"

namespace kavo::platform {

class SerializedAsset;
// Reads a typed data document (see above) as the asset at `location`.
std::shared_ptr<SerializedAsset> LoadSerializedAsset(const Json& document, const std::string& location);

class SerializedAsset : public assets::Asset {
  public:
    static constexpr std::string_view kTypeName = "SerializedAsset";
    SerializedAsset() : Asset(Named{}, std::string()) {}
    std::string_view TypeName() const override { return kTypeName; }
    assets::AssetKind Kind() const override { return assets::AssetKind::Data; }

  private:
    friend std::shared_ptr<SerializedAsset> LoadSerializedAsset(const Json& document,
                                                                const std::string& location);
};

}  // namespace kavo::platform
