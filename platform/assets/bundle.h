// Our bundle container and the engine-side bundle object made from it.
//
// Container layout (little-endian):
//   "KVBUNDLE" | u32 format (1) | u32 entry count | u64 total length (header, table and data)
//   entry table: u16 location length, location (UTF-8), u8 kind, u64 data offset, u64 data length
//   entry data
// Readers stop at the total length, so the zero padding of the cipher's last block is never read.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/assets/operation.h"
#include "platform/assets/streams.h"
#include "platform/core/engine_object.h"

namespace kavo::platform::assets {

inline constexpr std::size_t kBundleHeaderSize = 24;
inline constexpr std::uint64_t kMaxBundleSize = std::uint64_t{4} << 30;

struct BundleEntryData {
    std::string location;
    AssetKind kind = AssetKind::Text;
    Bytes data;
};

// Throws ArgumentError for an invalid or duplicated location.
Bytes WriteBundleContainer(const std::vector<BundleEntryData>& entries);

class AssetBundle;

struct BundleLoadResult {
    std::shared_ptr<AssetBundle> bundle;  // null when the load failed
    std::string error;                    // why it failed
};

class AssetBundleCreateRequest;

class AssetBundle : public EngineObject {
  public:
    // `crc` is the CRC-32 of the container's bytes (its declared length); 0 skips the check.
    static BundleLoadResult LoadFromMemory(ByteSpan container, std::uint32_t crc, std::string name);
    static BundleLoadResult LoadFromStream(Stream& stream, std::uint32_t crc, std::string name);
    static BundleLoadResult LoadFromFile(const std::filesystem::path& path, std::uint32_t crc,
                                         std::string name);
    // Reads `stream` within the operations' time slice; the stream must outlive the request.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromStreamAsync(Stream& stream, std::uint32_t crc,
                                                                         std::string name);

    bool Contains(const std::string& location) const { return m_entries.count(location) > 0; }
    std::optional<AssetKind> KindOf(const std::string& location) const;
    std::vector<std::string> GetAllAssetNames() const;
    // The asset at `location`, made once; null when the bundle does not hold it. Throws FormatError for
    // content that does not parse (a data or document entry that is not JSON).
    std::shared_ptr<Asset> LoadAsset(const std::string& location);

    std::uint64_t ContentSize() const { return m_content.size(); }
    std::uint32_t ContentCrc() const { return m_contentCrc; }
    // Destroys the assets made from this bundle and the bundle itself.
    void Unload();

  private:
    friend class AssetBundleCreateRequest;
    struct Entry {
        AssetKind kind;
        std::size_t offset;
        std::size_t length;
    };
    AssetBundle(std::string name, Bytes content, std::uint32_t crc, std::map<std::string, Entry> entries);

    Bytes m_content;
    std::uint32_t m_contentCrc;
    std::map<std::string, Entry> m_entries;
    std::map<std::string, std::shared_ptr<Asset>> m_assets;
};

// The asynchronous bundle load: reads the container in pieces, then checks and indexes it.
class AssetBundleCreateRequest : public AsyncOperationBase {
  public:
    AssetBundleCreateRequest(Stream& stream, std::uint32_t crc, std::string name);
    // The bundle once succeeded, else null.
    const std::shared_ptr<AssetBundle>& GetAssetBundle() const { return m_bundle; }

  protected:
    void OnUpdate() override;

  private:
    void ReadPiece();
    void Parse();

    Stream* m_stream;
    std::uint32_t m_crc;
    std::string m_name;
    Bytes m_data;
    std::size_t m_filled = 0;
    std::uint64_t m_total = 0;
    std::shared_ptr<AssetBundle> m_bundle;
};

}  // namespace kavo::platform::assets
