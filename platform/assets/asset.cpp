/*
 * Turns the bytes of an entry into an asset object of the class its kind calls for. Names and
 * extensions map to an AssetKind, and CreateAsset switches on it: text and raw assets keep their
 * bytes, data and documents parse them as well, and textures and sprites are built from a JSON
 * description. Typed data and audio clips go through process-wide function pointers, which have to
 * be installed before such entries are created.
 */
#include "platform/assets/asset.h"

#include <nlohmann/json.hpp>

#include "platform/assets/sprite.h"
#include "platform/core/errors.h"
#include "platform/core/json_text.h"

namespace kavo::platform::assets {

namespace {
constexpr std::string_view kKindNames[] = {"text",    "data",   "template", "scene",
                                           "raw",     "texture", "sprite",  "audioclip"};
// The table is indexed by enum value. This catches a missing name but not a wrong order, so a new
// kind needs its name at the same position.
static_assert(std::size(kKindNames) == static_cast<size_t>(kLastAssetKind) + 1);

std::string NameOf(const std::string& location) {
    std::size_t slash = location.rfind('/');
    std::string file = slash == std::string::npos ? location : location.substr(slash + 1);
    // Only the last dot counts: "ui/main.menu.json" gives "main.menu". A leading dot is part of
    // the name, so ".config" stays whole.
    std::size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

nlohmann::json ParseAssetJson(std::string_view text, const std::string& location) {
    nlohmann::json json = TryParseJson(text);
    if (json.is_discarded()) throw FormatError("The asset '" + location + "' is not valid JSON");
    return json;
}
}  // namespace

std::string_view AssetKindName(AssetKind kind) {
    return kKindNames[static_cast<int>(kind)];
}

std::optional<AssetKind> ParseAssetKind(std::string_view name) {
    for (int i = 0; i < static_cast<int>(std::size(kKindNames)); ++i) {
        if (kKindNames[i] == name) return static_cast<AssetKind>(i);
    }
    return std::nullopt;
}

std::optional<AssetKind> AssetKindForExtension(std::string_view ext) {
    if (ext == ".template") return AssetKind::Template;
    if (ext == ".scene" || ext == ".engine") return AssetKind::Scene;
    if (ext == ".json") return AssetKind::Data;
    if (ext == ".txt" || ext == ".csv" || ext == ".xml" || ext == ".md") return AssetKind::Text;
    if (ext == ".bytes" || ext == ".dll" || ext == ".so" || ext == ".bin" || ext == ".sig")
        return AssetKind::Raw;
    if (ext == ".texture") return AssetKind::Texture;
    if (ext == ".sprite") return AssetKind::Sprite;
    if (ext == ".audioclip") return AssetKind::AudioClip;
    if (ext.empty()) return AssetKind::Raw;
    return std::nullopt;
}

// The base class is initialised before m_location, so NameOf reads the string before it is moved
// from.
Asset::Asset(std::string location) : RuntimeObject(NameOf(location)), m_location(std::move(location)) {}

Asset::Asset(Named, std::string name) : RuntimeObject(std::move(name)) {}

void Asset::SetLocation(std::string location) {
    // The name has to be taken first, as the next statement empties the parameter.
    SetName(NameOf(location));
    m_location = std::move(location);
}

namespace {
TypedDataReader g_typedDataReader = nullptr;
AssetFactory g_factories[static_cast<int>(kLastAssetKind) + 1] = {};
}  // namespace

void SetTypedDataReader(TypedDataReader reader) {
    g_typedDataReader = reader;
}

void SetAssetFactory(AssetKind kind, AssetFactory factory) {
    g_factories[static_cast<int>(kind)] = factory;
}

TextAsset::TextAsset(std::string location, Bytes bytes)
    : Asset(std::move(location)), m_bytes(std::move(bytes)) {}

RawFile::RawFile(std::string location, Bytes bytes) : Asset(std::move(location)), m_bytes(std::move(bytes)) {}

// The TextAsset base is complete before m_json is initialised. The parse therefore uses Text() and
// Location(), not the parameters, which have been moved from.
DataAsset::DataAsset(std::string location, Bytes bytes)
    : TextAsset(std::move(location), std::move(bytes)),
      m_json(std::make_unique<const nlohmann::json>(ParseAssetJson(Text(), Location()))) {}

// Defined here because deleting the JSON value needs its full type, which the header only declares
// forward.
DataAsset::~DataAsset() = default;

DocumentAsset::DocumentAsset(std::string location, AssetKind kind, Bytes bytes)
    : TextAsset(std::move(location), std::move(bytes)),
      m_kind(kind),
      m_json(std::make_unique<const nlohmann::json>(ParseAssetJson(Text(), Location()))) {
    // Runs after the member initialisers, so malformed JSON is reported before a wrong kind.
    if (kind != AssetKind::Template && kind != AssetKind::Scene) {
        throw ArgumentError("A document is a template or a scene");
    }
    if (!m_json->is_object()) throw FormatError("The document '" + Location() + "' is not a JSON object");
}

DocumentAsset::~DocumentAsset() = default;

std::shared_ptr<Asset> CreateAsset(AssetKind kind, std::string location, Bytes bytes) {
    switch (kind) {
        case AssetKind::Text:
            return std::make_shared<TextAsset>(std::move(location), std::move(bytes));
        case AssetKind::Raw:
            return std::make_shared<RawFile>(std::move(location), std::move(bytes));
        case AssetKind::Data:
            // The text search spares plain data an extra parse. A hit may lie deeper, as in {"a":
            // {"$type": "x"}}, so the parsed top level decides; that example still becomes a
            // DataAsset. Without an installed reader, typed entries become plain DataAssets too.
            if (g_typedDataReader && AsText(bytes).find("\"$type\"") != std::string_view::npos) {
                nlohmann::json json = ParseAssetJson(AsText(bytes), location);
                if (json.is_object() && json.contains("$type")) return g_typedDataReader(location, json);
            }
            return std::make_shared<DataAsset>(std::move(location), std::move(bytes));
        case AssetKind::Template:
        case AssetKind::Scene:
            return std::make_shared<DocumentAsset>(std::move(location), kind, std::move(bytes));
        case AssetKind::Texture: {
            // Parsed in a statement of its own, so location is still intact for the error text
            // when the parse fails.
            nlohmann::json description = ParseAssetJson(AsText(bytes), location);
            return Texture2D::FromDescription(std::move(location), description);
        }
        case AssetKind::Sprite: {
            nlohmann::json description = ParseAssetJson(AsText(bytes), location);
            return Sprite::FromDescription(std::move(location), description);
        }
        case AssetKind::AudioClip:
            if (!g_factories[static_cast<int>(kind)])
                throw InvalidOperationError("No reader of " + std::string(AssetKindName(kind)) + " assets is installed");
            return g_factories[static_cast<int>(kind)](std::move(location), std::move(bytes));
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    throw ArgumentError("Unknown asset kind");
}

}  // namespace kavo::platform::assets
