/*
 * Packs a folder of loose assets into checksummed package files, publishes them, and also signs
 * files and creates key pairs. BuildPackage holds all bundle and raw bytes in memory while it
 * fills the manifest, so bad content is refused before any output exists. Each target folder is
 * then filled through its own temporary sibling, which Publish renames into place or empties file
 * by file. The built-in list is rebuilt last because it reads the version files and manifests just
 * published. SignFile and GenerateKeyPairFiles are separate steps that BuildPackage does not call.
 */
#include "tools/packaging/package_builder.h"

#include <unistd.h>

#include <atomic>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/assets/bundle.h"
#include "platform/assets/names.h"
#include "platform/assets/source_scan.h"
#include "platform/assets/streams.h"
#include "platform/core/json_text.h"
#include "platform/core/safe_names.h"

namespace kavo::platform::assets {

namespace fs = std::filesystem;

namespace {

std::string BundleNameOf(const std::string& folderLocation) {
    // An empty location means files lying directly in the source root, so that bundle is called
    // "root". Only ASCII letters are lowered, whatever the locale.
    std::string name = folderLocation.empty() ? "root" : folderLocation;
    for (char& c : name) {
        if (c == '/') c = '_';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::string StoredName(const std::string& bundleName, ByteSpan stored, const char* extension) {
    Sha256Hasher hasher;
    hasher.Update(AsBytes(bundleName));
    // The zero byte separates the name from the content; without it, name "ab" with content "c"
    // would hash the same as "a" with "bc".
    const std::uint8_t zero = 0;
    hasher.Update(ByteSpan(&zero, 1));
    hasher.Update(stored);
    return hasher.FinishHex() + extension;
}

// The temporary folder shares the target's parent, so renames normally stay on one file system.
// The process id and counter keep parallel runs and repeated calls apart: "/srv/out" gives
// "/srv/.out.kavo-pack-<pid>-0" on the first call.
fs::path TempSibling(const fs::path& folder) {
    static std::atomic<unsigned> counter{0};
    fs::path absolute = fs::absolute(folder).lexically_normal();
    // A path with a trailing slash has no filename; stepping to the parent turns "/srv/out/" into
    // "/srv/out", so the result lies beside the folder and not inside it.
    if (!absolute.has_filename()) absolute = absolute.parent_path();
    std::string name = ".";
    name.append(absolute.filename().string());
    name.append(".kavo-pack-");
    name.append(std::to_string(::getpid()));
    name.append("-");
    name.append(std::to_string(counter.fetch_add(1)));
    return absolute.parent_path() / name;
}

// Moves the finished files of `temp` into `folder`: the version file last, so readers never see a version
// whose manifest or files are missing. A folder that did not exist is renamed into place at once.
void Publish(const fs::path& temp, const fs::path& folder, const std::vector<std::string>& order) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
        // If this rename fails, for example because the folder has appeared meanwhile, control
        // falls through to the file-by-file move.
        fs::rename(temp, folder, ec);
        if (!ec) return;
        fs::create_directories(folder, ec);
    }
    for (const std::string& name : order) {
        // A rename replaces a file of the same name, while other files already in the folder stay,
        // including those of earlier versions.
        fs::rename(temp / name, folder / name, ec);
        if (ec) throw IoError("Could not move " + name + " into '" + folder.string() + "'");
    }
    fs::remove_all(temp, ec);
}

// Removes the temporary folder on every way out of the scope, exceptions included. After a
// successful Publish the path is normally gone and the removal does nothing. Errors go to a local
// code because a destructor must not throw.
struct TempFolder {
    fs::path path;
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

void WriteInto(const fs::path& folder, const std::string& name, ByteSpan data) {
    FileStream file(folder / name, FileMode::CreateNew, FileAccess::Write);
    file.Write(data.data(), data.size());
    file.Flush();
}

// The list of every package file in the built-in folder, from each package's current manifest.
void WriteBuildinFileManifest(const fs::path& buildin) {
    // The set drops names shared between manifests and sorts the rest, so the JSON does not depend
    // on directory order.
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(buildin, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory()) continue;
        std::string package = it->path().filename().string();
        if (!IsSafeFileName(package)) continue;
        // The version file must be named after its own folder, so unrelated folders and leftover
        // temporary ones are skipped.
        fs::path versionFile = it->path() / VersionFileName(package);
        if (!fs::is_regular_file(versionFile)) continue;
        std::string version = ParseVersionText(ReadFileText(versionFile));
        PackageManifest m = ParseManifest(ReadFileText(it->path() / ManifestFileName(package, version)));
        for (const ManifestFile& f : m.files)
            names.insert(f.name);
    }
    nlohmann::json json = {{"BuildinFiles", std::vector<std::string>(names.begin(), names.end())}};
    WriteFileAtomic(buildin / "BuildinFileManifest.json", AsBytes(DumpJson(json, 2)));
}

}  // namespace

PackResult BuildPackage(const PackOptions& options) {
    // Name and version become parts of file names, and the name also a folder under the built-in
    // folder, so both are checked before any path is built from them.
    if (!IsSafeFileName(options.packageName)) {
        throw ArgumentError("Unsafe package name " + QuoteForMessage(options.packageName));
    }
    if (!IsSafeVersion(options.packageVersion)) {
        throw ArgumentError("Unsafe package version " + QuoteForMessage(options.packageVersion));
    }
    if (options.outputFolder.empty()) throw ArgumentError("No output folder given");

    // Read and check everything before anything is written.
    std::map<std::string, std::vector<SourceFile>> bundles;  // by folder location
    std::vector<SourceFile> raws;
    for (SourceFile& f : ScanSourceFolder(options.sourceFolder)) {
        if (f.kind == AssetKind::Raw) {
            raws.push_back(std::move(f));
            continue;
        }
        std::size_t slash = f.location.rfind('/');
        // The key is the part before the last slash: "Assets/Res/StaticRes.template" goes under
        // "Assets/Res", a root file under "". The map's sorted keys fix the order of bundles in
        // the manifest.
        bundles[slash == std::string::npos ? "" : f.location.substr(0, slash)].push_back(std::move(f));
    }

    PackResult result;
    result.manifest.packageName = options.packageName;
    result.manifest.packageVersion = options.packageVersion;
    std::vector<std::pair<std::string, Bytes>> stored;

    for (auto& [folder, files] : bundles) {
        std::vector<BundleEntryData> entries;
        ManifestFile mf;
        mf.kind = PackageFileKind::Bundle;
        mf.bundleName = BundleNameOf(folder);
        for (const SourceFile& f : files) {
            Bytes data = ReadFileBytes(f.path);
            try {
                CreateAsset(f.kind, f.location, data);  // refuses malformed JSON now, not at load time
            } catch (const std::exception& e) {
                throw ArgumentError(e.what());
            }
            mf.assets.push_back({f.location, f.kind});
            entries.push_back({f.location, f.kind, std::move(data)});
        }
        Bytes container = WriteBundleContainer(entries);
        // Size and CRC of the content must be taken here, since the next steps encrypt the
        // container or move it away. Zero padding does not record the original length: a 100-byte
        // container is stored as 112 bytes, and contentSize keeps the 100.
        mf.contentSize = container.size();
        mf.contentCrc = Crc32(container);
        mf.encrypted = options.encryptBundles;
        Bytes bytes = options.encryptBundles ? AesCbcEncryptZeroPadded(container, options.bundleKey)
                                             : std::move(container);
        // From here on the values describe the stored bytes, after any encryption, so name, size,
        // CRC and SHA-256 can be checked without the key.
        mf.name = StoredName(mf.bundleName, bytes, ".bundle");
        mf.size = bytes.size();
        mf.crc = Crc32(bytes);
        mf.sha256 = Sha256Hex(bytes);
        // Copied, not moved, because mf.name is still needed on the next line.
        result.manifest.files.push_back(mf);
        stored.emplace_back(mf.name, std::move(bytes));
    }
    for (const SourceFile& f : raws) {
        Bytes bytes = ReadFileBytes(f.path);
        ManifestFile mf;
        mf.kind = PackageFileKind::Raw;
        // The full location serves as bundle name, so two raw files with identical bytes still get
        // different stored names.
        mf.bundleName = f.location;
        mf.assets.push_back({f.location, AssetKind::Raw});
        mf.name = StoredName(mf.bundleName, bytes, ".rawfile");
        // Raw bytes are stored unchanged, so the stored and content values are equal.
        mf.size = mf.contentSize = bytes.size();
        mf.crc = mf.contentCrc = Crc32(bytes);
        mf.sha256 = Sha256Hex(bytes);
        result.manifest.files.push_back(mf);
        stored.emplace_back(mf.name, std::move(bytes));
    }
    try {
        // Runs once all files are listed and before anything is serialized or written; a failure
        // is reported as a problem with the source content.
        result.manifest.Index();
    } catch (const std::exception& e) {
        throw ArgumentError(e.what());
    }

    std::string manifestText = SerializeManifest(result.manifest);
    std::string manifestName = ManifestFileName(options.packageName, options.packageVersion);
    std::string hashName = HashFileName(options.packageName, options.packageVersion);
    std::string versionName = VersionFileName(options.packageName);

    // Can run once per target because it only reads the stored bytes; each run needs a fresh
    // temporary folder, as Publish uses it up.
    auto writeTo = [&](const fs::path& target) {
        TempFolder temp{TempSibling(target)};
        std::error_code ec;
        fs::create_directories(temp.path, ec);
        if (ec) throw IoError("Could not create '" + temp.path.string() + "'");
        std::vector<std::string> order;
        for (const auto& [name, bytes] : stored) {
            WriteInto(temp.path, name, bytes);
            order.push_back(name);
        }
        WriteInto(temp.path, manifestName, AsBytes(manifestText));
        WriteInto(temp.path, hashName, AsBytes(Sha256Hex(AsBytes(manifestText))));
        WriteInto(temp.path, versionName, AsBytes(options.packageVersion));
        // Publish moves files in this order, so the version file has to stay at the end.
        order.insert(order.end(), {manifestName, hashName, versionName});
        Publish(temp.path, target, order);
    };
    writeTo(options.outputFolder);
    if (options.buildinFolder) {
        writeTo(*options.buildinFolder / options.packageName);
        WriteBuildinFileManifest(*options.buildinFolder);
    }
    for (const auto& [name, bytes] : stored)
        result.files.push_back(name);
    result.files.insert(result.files.end(), {manifestName, hashName, versionName});
    return result;
}

fs::path SignFile(const fs::path& file, const fs::path& privateKeyPem) {
    std::string key = ReadFileText(privateKeyPem);
    Bytes data = ReadFileBytes(file);
    auto signature = Ed25519Sign(key, data);
    fs::path out = file;
    // Appends to the whole name, so "a.version" becomes "a.version.sig"; replacing the extension
    // would lose ".version".
    out += ".sig";
    WriteFileAtomic(out, signature);
    return out;
}

Ed25519KeyPair GenerateKeyPairFiles(const fs::path& prefix) {
    Ed25519KeyPair pair = GenerateEd25519KeyPair();
    fs::path priv = prefix;
    // Appending keeps dots in the prefix: "keys/v1.2" gives "keys/v1.2.pem", not "keys/v1.pem".
    priv += ".pem";
    fs::path pub = prefix;
    pub += ".pub.pem";
    WriteFileAtomic(priv, AsBytes(pair.privatePem), true);
    WriteFileAtomic(pub, AsBytes(pair.publicPem));
    return pair;
}

}  // namespace kavo::platform::assets
