// The application's built-in resources: small files shipped with the application and loaded by name, such
// as "BuildinFileManifest" (the list of built-in package files) or "LocalizeJsonConf".
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/assets/asset.h"

namespace kavo::platform::assets {

class BuiltinResources {
  public:
    // The folder holding "<name>.<extension>" files.
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    // The resource `name` (IsSafeFileName, no extension) as `type`: the first of "<name>.json",
    // "<name>.txt", "<name>.bytes" that exists, made into the asset of its extension's kind. Null when there
    // is none, the name is unsafe, the content does not parse or the asset is not of `type`; a file that
    // exists but cannot be read or parsed is logged as an error.
    static std::shared_ptr<Asset> Load(const std::string& name, AssetType type);
    template <class T>
    static std::shared_ptr<T> Load(const std::string& name) {
        return std::static_pointer_cast<T>(Load(name, AssetTypeOf<T>()));
    }
    // How many loads were asked for (tests check that a list is read once).
    static int LoadCount();
};

}  // namespace kavo::platform::assets
