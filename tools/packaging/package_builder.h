// Builds a package folder from loose source content (the logic of tools/kavo-pack).
//
// Source folder: the package's own root; a file's location is its path relative to it
// ("Assets/Res/StaticRes.template"). Kinds by extension as AssetKindForExtension says; names starting with
// "." are skipped; any other extension is refused.
// Bundles: all non-raw files directly inside one folder form one bundle, named after the folder
// ("Assets/Res" → "assets_res"); bundles are encrypted with the bundle key (AES-128-CBC, zero padding).
// Raw files (.bytes, .dll, .so, .bin, .sig, and files without an extension) are stored one per package file,
// plain.
// Package file names: the SHA-256 of the bundle name and the stored bytes, so a changed file gets a new name;
// ".bundle" or ".rawfile".
// Output: the files, "<package>_<version>.manifest", ".hash" (its SHA-256) and last "<package>.version".
// Everything is made in a temporary folder first: on any error nothing is written to the output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/crypto.h"
#include "platform/assets/manifest.h"

namespace kavo::platform::assets {

struct PackOptions {
    std::filesystem::path sourceFolder;
    // Published files go here (e.g. a server folder "<root>/PC/vesko_old"); other packages' files stay.
    std::filesystem::path outputFolder;
    std::string packageName;
    std::string packageVersion;
    bool encryptBundles = true;
    AesKeyIv bundleKey = BundleKey();
    // Also ship the package with the application: "<buildinFolder>/<package>/" and the list of every built-in
    // package file, "<buildinFolder>/BuildinFileManifest.json" ({"BuildinFiles": [...]}).
    std::optional<std::filesystem::path> buildinFolder;
};

struct PackResult {
    PackageManifest manifest;
    std::vector<std::string> files;  // names written into the output folder
};

// Throws ArgumentError for bad options or source content, IoError when writing fails.
PackResult BuildPackage(const PackOptions& options);

// Writes "<file>.sig": the 64-byte Ed25519 signature of the file's bytes made with the PEM private key.
std::filesystem::path SignFile(const std::filesystem::path& file, const std::filesystem::path& privateKeyPem);

// Writes "<prefix>.pem" (private, owner-only) and "<prefix>.pub.pem"; returns the pair.
Ed25519KeyPair GenerateKeyPairFiles(const std::filesystem::path& prefix);

}  // namespace kavo::platform::assets
