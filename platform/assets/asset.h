// Assets: engine objects made from the bytes of a package entry. Typed loads check the class with RTTI.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/assets/crypto.h"
#include "platform/assets/runtime_object.h"

namespace kavo::platform::assets {

// What an entry holds; spelled in manifests and bundles as "text", "data", "template", "scene", "raw",
// "texture", "sprite", "audioclip".
enum class AssetKind { Text, Data, Template, Scene, Raw, Texture, Sprite, AudioClip };
inline constexpr AssetKind kLastAssetKind = AssetKind::AudioClip;
std::string_view AssetKindName(AssetKind kind);
std::optional<AssetKind> ParseAssetKind(std::string_view name);
// The kind of a source file by its extension (with the dot, lower case):
//   .template → template; .scene, .engine → scene; .json → data; .txt, .csv, .xml, .md → text;
//   .bytes, .dll, .so, .bin, .sig and no extension at all → raw; .texture → texture; .sprite → sprite;
//   .audioclip → audioclip. Anything else: none.
std::optional<AssetKind> AssetKindForExtension(std::string_view extension);

class Asset : public RuntimeObject {
  public:
    static constexpr std::string_view kTypeName = "Asset";
    // The asset's name is its file name without the extension; the location is the manifest key.
    explicit Asset(std::string location);
    // An asset made at run time: a name and no location.
    struct Named {};
    Asset(Named, std::string name);
    const std::string& Location() const { return m_location; }
    // The package it was loaded from; empty when unknown or made at run time.
    const std::string& Package() const { return m_package; }
    void SetPackage(std::string package) { m_package = std::move(package); }
    virtual std::string_view TypeName() const { return kTypeName; }
    virtual AssetKind Kind() const = 0;

    // Called by the asset system when the bundle that holds the asset unloads.
    void Unload() { MarkDestroyed(); }

  protected:
    // For assets made by a factory before they know where they come from: the location and the name.
    void SetLocation(std::string location);

  private:
    std::string m_location;
    std::string m_package;
};

// Text: the bytes as they are, readable as UTF-8 text. Data and documents are text assets too.
class TextAsset : public Asset {
  public:
    static constexpr std::string_view kTypeName = "TextAsset";
    TextAsset(std::string location, Bytes bytes);
    std::string_view TypeName() const override { return kTypeName; }
    AssetKind Kind() const override { return AssetKind::Text; }
    const Bytes& GetBytes() const { return m_bytes; }
    std::string_view Text() const { return AsText(m_bytes); }

  private:
    Bytes m_bytes;
};

// Plain bytes (a module, a binary table).
class RawFile : public Asset {
  public:
    static constexpr std::string_view kTypeName = "RawFile";
    RawFile(std::string location, Bytes bytes);
    std::string_view TypeName() const override { return kTypeName; }
    AssetKind Kind() const override { return AssetKind::Raw; }
    const Bytes& GetBytes() const { return m_bytes; }

  private:
    Bytes m_bytes;
};

// JSON data, readable as text too. Construction throws FormatError when the text is not JSON.
class DataAsset : public TextAsset {
  public:
    static constexpr std::string_view kTypeName = "DataAsset";
    DataAsset(std::string location, Bytes bytes);
    ~DataAsset() override;
    std::string_view TypeName() const override { return kTypeName; }
    AssetKind Kind() const override { return AssetKind::Data; }
    const nlohmann::json& Json() const { return *m_json; }

  private:
    // Held apart, so that the many files including this header need not parse the JSON library.
    std::unique_ptr<const nlohmann::json> m_json;
};

// A template or scene document kept as its JSON text; the scene graph instantiates it.
// Construction throws FormatError when the text is not a JSON object.
class DocumentAsset : public TextAsset {
  public:
    static constexpr std::string_view kTypeName = "DocumentAsset";
    DocumentAsset(std::string location, AssetKind kind, Bytes bytes);
    ~DocumentAsset() override;
    std::string_view TypeName() const override { return kTypeName; }
    AssetKind Kind() const override { return m_kind; }
    bool IsScene() const { return m_kind == AssetKind::Scene; }
    const nlohmann::json& Json() const { return *m_json; }

  private:
    AssetKind m_kind;
    std::unique_ptr<const nlohmann::json> m_json;  // apart, as in DataAsset
};

// Reads a data entry whose JSON names its class ({"$type": ...}); installed by the document layer, which
// owns serialised fields. It throws FormatError for a document it refuses.
using TypedDataReader = std::shared_ptr<Asset> (*)(const std::string& location, const nlohmann::json& json);
void SetTypedDataReader(TypedDataReader reader);

// Builds the asset of a kind whose class lives in a layer above (the audio clip); installed by that layer.
// It throws FormatError for content it refuses.
using AssetFactory = std::shared_ptr<Asset> (*)(std::string location, Bytes bytes);
void SetAssetFactory(AssetKind kind, AssetFactory factory);

// Builds the asset class of `kind`; throws FormatError for malformed JSON content (or a texture or sprite
// description that is not one).
std::shared_ptr<Asset> CreateAsset(AssetKind kind, std::string location, Bytes bytes);

// A requested asset class: its name for error texts and an RTTI check that accepts subclasses.
struct AssetType {
    std::string_view name;
    bool (*accepts)(const Asset&) = nullptr;
};
template <class T>
AssetType AssetTypeOf() {
    static_assert(std::is_base_of_v<Asset, T>);
    return AssetType{T::kTypeName, [](const Asset& a) {
                         if constexpr (std::is_same_v<T, Asset>) {
                             return true;
                         } else {
                             return dynamic_cast<const T*>(&a) != nullptr;
                         }
                     }};
}

}  // namespace kavo::platform::assets
