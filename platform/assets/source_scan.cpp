/*
 * Walks a source folder recursively and turns its files into SourceFile entries sorted by
 * location. Hidden names are dropped, links and special files are refused, and then both the
 * location and the extension must be acceptable. The first entry that fails a check ends the whole
 * scan with ArgumentError.
 */
#include "platform/assets/source_scan.h"

#include <algorithm>

#include "platform/assets/names.h"
#include "platform/core/errors.h"
#include "platform/core/safe_names.h"

namespace kavo::platform::assets {

namespace fs = std::filesystem;

std::vector<SourceFile> ScanSourceFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        throw ArgumentError("The source folder '" + folder.string() + "' does not exist");
    }
    std::vector<SourceFile> files;
    fs::recursive_directory_iterator it(folder, ec), end;
    if (ec) throw ArgumentError("The source folder '" + folder.string() + "' cannot be read");
    for (; it != end; it.increment(ec)) {
        if (ec) throw ArgumentError("The source folder '" + folder.string() + "' cannot be read");
        const fs::path& path = it->path();
        std::string name = path.filename().string();
        // A hidden folder needs both steps: with continue alone the walk would still descend and
        // pick up .git/config, whose own name has no leading dot.
        if (!name.empty() && name.front() == '.') {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        std::string location = path.lexically_relative(folder).generic_string();
        // Tested before the other types because is_directory and is_regular_file follow a link and
        // would answer for its target.
        if (it->is_symlink())
            throw ArgumentError("Symbolic links are not packed: " + QuoteForMessage(location));
        if (it->is_directory()) continue;
        if (!it->is_regular_file()) throw ArgumentError("Not a regular file: " + QuoteForMessage(location));
        if (!IsValidLocation(location)) throw ArgumentError("Invalid location " + QuoteForMessage(location));
        std::string ext = path.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        auto kind = AssetKindForExtension(ext);
        if (!kind) throw ArgumentError("Unsupported file type: " + QuoteForMessage(location));
        files.push_back({location, path, *kind});
    }
    // Directory iteration has no specified order; sorting gives the same list for the same tree.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.location < b.location; });
    return files;
}

}  // namespace kavo::platform::assets
