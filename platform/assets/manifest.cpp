/*
 * Converts package manifests between JSON and PackageManifest, and answers which file holds a name
 * or location. Parsing checks the presence, type and range of the fields, then Index() checks
 * names, duplicates and matching kinds while it fills the lookup maps. Those maps hold positions
 * in `files` and pointers to each other's keys, so Index() must run after `files` changes and
 * before any lookup. Malformed input ends in a FormatError.
 */
#include "platform/assets/manifest.h"

#include <nlohmann/json.hpp>

#include "platform/assets/names.h"
#include "platform/core/errors.h"
#include "platform/core/json_text.h"
#include "platform/core/safe_names.h"

namespace kavo::platform::assets {

namespace {
using nlohmann::json;

[[noreturn]] void Bad(const std::string& why) {
    throw FormatError("Invalid package manifest: " + why);
}

// Returns a reference into `object`, so the parsed document must outlive its use.
const json& Field(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) Bad(std::string("missing \"") + key + "\"");
    return *it;
}

std::string Text(const json& object, const char* key) {
    const json& v = Field(object, key);
    if (!v.is_string()) Bad(std::string("\"") + key + "\" is not a text");
    return v.get<std::string>();
}

// The type test comes first and refuses negative numbers, fractions and numbers written as text.
// The limit lets callers cast the result to a narrower type without loss.
std::uint64_t Unsigned(const json& object, const char* key, std::uint64_t max) {
    const json& v = Field(object, key);
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > max)
        Bad(std::string("\"") + key + "\" is out of range");
    return v.get<std::uint64_t>();
}

// 2^40 bytes, or 1 TiB.
constexpr std::uint64_t kMaxFileSize = std::uint64_t{1} << 40;

// Only lowercase digits pass, so a digest has a single accepted spelling.
bool IsHex64(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}
}  // namespace

void PackageManifest::Index() {
    m_byName.clear();
    m_byLocation.clear();
    m_byAddress.clear();
    if (!IsSafeFileName(packageName)) Bad("unsafe package name " + QuoteForMessage(packageName));
    if (!IsSafeVersion(packageVersion)) Bad("unsafe package version " + QuoteForMessage(packageVersion));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ManifestFile& f = files[i];
        if (!IsSafeFileName(f.name)) Bad("unsafe file name " + QuoteForMessage(f.name));
        // emplace leaves the first entry in place and reports false for a repeat, so one call both
        // stores the position and finds duplicates.
        if (!m_byName.emplace(f.name, i).second) Bad("duplicate file name " + QuoteForMessage(f.name));
        // An empty digest is accepted here, for manifests built in code; ParseManifest refuses it
        // before it gets this far.
        if (!f.sha256.empty() && !IsHex64(f.sha256)) Bad("bad SHA-256 of " + QuoteForMessage(f.name));
        if (f.kind == PackageFileKind::Raw && f.assets.size() != 1)
            Bad("raw file " + QuoteForMessage(f.name) + " needs one asset");
        for (const ManifestAsset& a : f.assets) {
            if (!IsValidLocation(a.location)) Bad("invalid location " + QuoteForMessage(a.location));
            // The two kind checks work in both directions, so an asset is Raw exactly when the
            // file holding it is.
            if (f.kind == PackageFileKind::Raw && a.kind != AssetKind::Raw)
                Bad("raw file with a non-raw asset");
            if (f.kind == PackageFileKind::Bundle && a.kind == AssetKind::Raw) Bad("bundle with a raw asset");
            if (!m_byLocation.emplace(a.location, std::make_pair(i, a.kind)).second) {
                Bad("duplicate location " + QuoteForMessage(a.location));
            }
        }
    }
    // Addresses are made in a second pass, once every location is stored. They point at keys of
    // m_byLocation, which keep their place in memory when a std::map gains entries or is moved, so
    // the pointers survive the return from ParseManifest.
    for (const auto& [location, entry] : m_byLocation) {
        // One extension only: "a.dll.sig" has no address, so that it never stands in for a missing "a.dll".
        const std::size_t start = location.rfind('/') == std::string::npos ? 0 : location.rfind('/') + 1;
        // The search starts after the last slash, so dots in folder names do not count. For
        // "Assets/v1.2/music.ogg" start is 12 and dot is 17, which gives the address
        // "Assets/v1.2/music". Names with no dot or with a leading dot get no address.
        const std::size_t dot = location.find('.', start);
        if (dot == std::string::npos || dot == start || location.find('.', dot + 1) != std::string::npos) continue;
        auto [it, added] = m_byAddress.emplace(location.substr(0, dot), &location);
        // With "Assets/a.png" and "Assets/a.txt" the second finds "Assets/a" taken and sets it to
        // null. The entry is kept rather than erased, so a third "Assets/a.*" cannot claim the
        // address.
        if (!added) it->second = nullptr;
    }
}

const std::string* PackageManifest::ResolveLocation(std::string_view location) const {
    // The exact key wins, so a location that has no extension itself is found before any address
    // of the same text.
    if (auto it = m_byLocation.find(location); it != m_byLocation.end()) return &it->first;
    const std::size_t slash = location.rfind('/');
    if (location.find('.', slash == std::string_view::npos ? 0 : slash + 1) != std::string_view::npos) return nullptr;
    auto it = m_byAddress.find(location);
    // Null covers both an unknown address and one that several assets share.
    return it == m_byAddress.end() ? nullptr : it->second;
}

const ManifestFile* PackageManifest::FindFile(std::string_view name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : &files[it->second];
}

// The second lookup needs no end check, since ResolveLocation only returns keys of m_byLocation.
// `kind` is left untouched when nothing is found, and the result points into `files`, so it is
// valid only until that list changes.
const ManifestFile* PackageManifest::FindLocation(std::string_view location, AssetKind* kind) const {
    const std::string* key = ResolveLocation(location);
    if (!key) return nullptr;
    auto it = m_byLocation.find(*key);
    if (kind) *kind = it->second.second;
    return &files[it->second.first];
}

PackageManifest ParseManifest(std::string_view text) {
    json root = TryParseJson(text);
    if (root.is_discarded() || !root.is_object()) Bad("not a JSON object");
    // The limit of 1000 only decides the message: format 2 is reported as unknown, format 5000 as
    // out of range.
    if (Unsigned(root, "format", 1000) != 1) Bad("unknown format");
    PackageManifest m;
    m.packageName = Text(root, "packageName");
    m.packageVersion = Text(root, "packageVersion");
    const json& files = Field(root, "files");
    if (!files.is_array()) Bad("\"files\" is not a list");
    for (const json& f : files) {
        if (!f.is_object()) Bad("a file entry is not an object");
        ManifestFile file;
        file.name = Text(f, "name");
        std::string kind = Text(f, "kind");
        if (kind == "bundle") {
            file.kind = PackageFileKind::Bundle;
        } else if (kind == "raw") {
            file.kind = PackageFileKind::Raw;
        } else {
            Bad("unknown file kind " + QuoteForMessage(kind));
        }
        file.bundleName = Text(f, "bundleName");
        file.size = Unsigned(f, "size", kMaxFileSize);
        file.crc = static_cast<std::uint32_t>(Unsigned(f, "crc", 0xffffffffu));
        file.sha256 = Text(f, "sha256");
        // Checked here as well because Index() would let an empty digest through.
        if (!IsHex64(file.sha256)) Bad("bad SHA-256 of " + QuoteForMessage(file.name));
        const json& encrypted = Field(f, "encrypted");
        if (!encrypted.is_boolean()) Bad("\"encrypted\" is not true or false");
        file.encrypted = encrypted.get<bool>();
        file.contentSize = Unsigned(f, "contentSize", kMaxFileSize);
        file.contentCrc = static_cast<std::uint32_t>(Unsigned(f, "contentCrc", 0xffffffffu));
        const json& assets = Field(f, "assets");
        if (!assets.is_array()) Bad("\"assets\" is not a list");
        for (const json& a : assets) {
            if (!a.is_object()) Bad("an asset entry is not an object");
            ManifestAsset asset;
            asset.location = Text(a, "location");
            auto assetKind = ParseAssetKind(Text(a, "type"));
            if (!assetKind) Bad("unknown asset type of " + QuoteForMessage(asset.location));
            asset.kind = *assetKind;
            file.assets.push_back(std::move(asset));
        }
        m.files.push_back(std::move(file));
    }
    // Comes last because Index() validates the complete list and records positions in it.
    m.Index();
    return m;
}

// Writes the fields as they are, without validation. The keys and the kind words must match those
// ParseManifest reads, and a file with an empty digest gives text that ParseManifest refuses.
std::string SerializeManifest(const PackageManifest& m) {
    json files = json::array();
    for (const ManifestFile& f : m.files) {
        json assets = json::array();
        for (const ManifestAsset& a : f.assets) {
            assets.push_back({{"location", a.location}, {"type", std::string(AssetKindName(a.kind))}});
        }
        files.push_back({{"name", f.name},
                         {"kind", f.kind == PackageFileKind::Bundle ? "bundle" : "raw"},
                         {"bundleName", f.bundleName},
                         {"size", f.size},
                         {"crc", f.crc},
                         {"sha256", f.sha256},
                         {"encrypted", f.encrypted},
                         {"contentSize", f.contentSize},
                         {"contentCrc", f.contentCrc},
                         {"assets", assets}});
    }
    json root = {{"format", 1},
                 {"packageName", m.packageName},
                 {"packageVersion", m.packageVersion},
                 {"files", files}};
    return DumpJson(root, 2);
}

std::string VersionFileName(std::string_view packageName) {
    return std::string(packageName) + ".version";
}

std::string ManifestFileName(std::string_view packageName, std::string_view version) {
    return std::string(packageName) + "_" + std::string(version) + ".manifest";
}

std::string HashFileName(std::string_view packageName, std::string_view version) {
    return std::string(packageName) + "_" + std::string(version) + ".hash";
}

// Only the first line counts: " v1 \r\nnotes" is cut at index 4 to " v1 " and trimmed to "v1".
// Without a line break `end` is npos and the whole text is taken. Leading line breaks are not
// skipped.
std::string ParseVersionText(std::string_view text) {
    std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    if (!IsSafeVersion(line)) throw FormatError("Invalid package version text");
    return std::string(line);
}

}  // namespace kavo::platform::assets
