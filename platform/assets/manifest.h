// The package manifest (JSON) and the names of a package's files.
//
// {
//   "format": 1, "packageName": "MainPackage", "packageVersion": "v1",
//   "files": [
//     {"name": "<sha256>.bundle", "kind": "bundle", "bundleName": "assets_res", "size": 1024,
//      "crc": 305419896, "sha256": "<64 hex>", "encrypted": true, "contentSize": 1000, "contentCrc": 42,
//      "assets": [{"location": "Assets/Res/StaticRes.template", "type": "template"}]},
//     {"name": "<sha256>.rawfile", "kind": "raw", ...,
//      "assets": [{"location": "Assets/DllBytes/HotUpdate.dll", "type": "raw"}]}
//   ]
// }
// size/crc/sha256 are those of the stored file; contentSize/contentCrc those of the plain container.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/asset.h"

namespace kavo::platform::assets {

enum class PackageFileKind { Bundle, Raw };

struct ManifestAsset {
    std::string location;
    AssetKind kind = AssetKind::Text;
};

struct ManifestFile {
    std::string name;  // the stored file's name; always IsSafeFileName
    PackageFileKind kind = PackageFileKind::Bundle;
    std::string bundleName;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::string sha256;
    bool encrypted = false;
    std::uint64_t contentSize = 0;
    std::uint32_t contentCrc = 0;
    std::vector<ManifestAsset> assets;
};

class PackageManifest {
  public:
    std::string packageName;
    std::string packageVersion;
    std::vector<ManifestFile> files;

    // Rebuilds the lookups after `files` changed; throws FormatError like ParseManifest.
    void Index();
    const ManifestFile* FindFile(std::string_view name) const;
    // The file holding `location`, or null; `kind` receives the asset's kind. The location is the exact key,
    // or else an address: a location whose file name has no dot, naming the one asset whose file name is it
    // plus one extension ("music_background" for "music_background.audioclip"). Two assets with one address
    // share none, and a file name with two dots ("a.dll.sig") has none, so a missing "a.dll" stays missing.
    const ManifestFile* FindLocation(std::string_view location, AssetKind* kind = nullptr) const;
    // The exact key that `location` (a key or an address) stands for, or null.
    const std::string* ResolveLocation(std::string_view location) const;

  private:
    std::map<std::string, std::size_t, std::less<>> m_byName;
    std::map<std::string, std::pair<std::size_t, AssetKind>, std::less<>> m_byLocation;
    std::map<std::string, const std::string*, std::less<>> m_byAddress;  // null where two assets share one
};

// Parses and validates: safe package name, version and file names, unique file names and locations,
// known kinds, 64-hex digests, numbers in range. Throws FormatError with the reason.
PackageManifest ParseManifest(std::string_view json);
std::string SerializeManifest(const PackageManifest& manifest);

std::string VersionFileName(std::string_view packageName);                             // "P.version"
std::string ManifestFileName(std::string_view packageName, std::string_view version);  // "P_v.manifest"
std::string HashFileName(std::string_view packageName, std::string_view version);      // "P_v.hash"

// The first line of a version file without surrounding blanks; throws FormatError unless IsSafeVersion.
std::string ParseVersionText(std::string_view text);

}  // namespace kavo::platform::assets
