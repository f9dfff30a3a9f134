/*
 * Builds a data asset from a JSON document: checks the top-level keys, finds the registered class
 * named by "$type", creates it and fills it through the shared polymorphic reader. A static
 * initialiser installs this as the asset system's typed data reader.
 */
#include "platform/document/serialized_asset.h"

#include <nlohmann/json.hpp>

#include "platform/core/format.h"
#include "platform/core/json_text.h"
#include "platform/document/field_codecs.h"

namespace kavo::platform {

std::shared_ptr<SerializedAsset> LoadSerializedAsset(const Json& document, const std::string& location) {
    DocumentReader r(location);
    if (!document.is_object() || !document.contains("$type")) r.Fail("a data asset needs its \"$type\"");
    for (const auto& [key, item] : document.items())
        if (key != "$type" && key != "fields") {
            auto scope = r.Enter(key);
            r.Fail("unknown key of a data asset");
        }
    // The typed-value reader takes {"type", "fields"}; a data document names its type with "$type".
    Json typed = Json::object();
    typed["type"] = document["$type"];
    if (document.contains("fields")) typed["fields"] = document["fields"];
    const RecordClass* cls;
    {
        // The scope closes before the fields are read, so a bad type is reported at "/$type" and a
        // bad field under "/fields".
        auto scope = r.Enter("$type");
        if (!document["$type"].is_string()) r.Fail("expected a type name");
        cls = FindRecordClass(document["$type"].get<std::string>());
        if (!cls) r.Fail(Format("no registered type {0}", document["$type"].get<std::string>()));
        if (!TypeOf<SerializedAsset>().IsAssignableFrom(cls->Type()))
            r.Fail(Format("{0} is not a SerializedAsset", cls->Type().Name()));
    }
    auto asset = std::dynamic_pointer_cast<SerializedAsset>(cls->Create());
    // Set before the fields are read, because the after-load hooks run at the end of that read and
    // may ask for the location.
    asset->SetLocation(location);
    detail::ReadPolymorphicFields(typed, *asset, *cls, r);
    return asset;
}

namespace {
const bool kReaderInstalled = [] {
    assets::SetTypedDataReader(
        [](const std::string& location, const nlohmann::json& json) -> std::shared_ptr<assets::Asset> {
            // The round trip through text turns the library's default json, which sorts its keys,
            // into the Json type the readers take.
            return LoadSerializedAsset(ParseOrderedJson(DumpJson(json)), location);
        });
    return true;
}();
}  // namespace

KAVO_RECORD_TYPE(SerializedAsset, void);

}  // namespace kavo::platform
