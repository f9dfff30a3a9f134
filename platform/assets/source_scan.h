// Reads a loose source folder as package content; the package builder and EditorSimulate share the rules.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets/asset.h"

namespace kavo::platform::assets {

struct SourceFile {
    std::string location;  // the path relative to the folder, with "/"
    std::filesystem::path path;
    AssetKind kind = AssetKind::Text;
};

// Every file under `folder`, sorted by location. Names starting with "." (files and folders) are skipped.
// Throws ArgumentError for a missing folder, a symbolic link, an invalid location or a file whose extension
// has no kind (AssetKindForExtension).
std::vector<SourceFile> ScanSourceFolder(const std::filesystem::path& folder);

}  // namespace kavo::platform::assets
