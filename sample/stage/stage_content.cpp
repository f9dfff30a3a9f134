// Stages the sample game's package sources: the loose content of sample/content as it stands, plus the raw
// package's "Assets/DllBytes/": the built module as "HotUpdate.dll", its signature (when a signing key is
// given) and the metadata images of the resident libraries. The runner packs the staged folders.
//
//   kavo-sample-stage --content SRC --module FILE --out DIR [--key PRIVATE.pem]
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <system_error>

#include "platform/assets/streams.h"
#include "platform/hotupdate/code_loader.h"
#include "tools/packaging/package_builder.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    using namespace kavo::platform;
    std::map<std::string, std::string> values;
    for (int i = 1; i + 1 < argc; i += 2)
        values[argv[i]] = argv[i + 1];
    if (!values.count("--content") || !values.count("--module") || !values.count("--out")) {
        std::cerr << "usage: kavo-sample-stage --content SRC --module FILE --out DIR [--key PRIVATE.pem]\n";
        return 2;
    }
    try {
        const fs::path out = values["--out"];
        // Built beside the output and swapped in whole, so a failed staging never leaves half a folder.
        const fs::path building = out.string() + ".building";
        fs::remove_all(building);
        fs::create_directories(building);
        fs::copy(values["--content"], building, fs::copy_options::recursive);
        const fs::path dll = building / "RawPackage/Assets/DllBytes";
        fs::create_directories(dll);
        assets::WriteFileAtomic(dll / "HotUpdate.dll", assets::ReadFileBytes(values["--module"]));
        if (values.count("--key") && !values["--key"].empty())
            assets::SignFile(dll / "HotUpdate.dll", values["--key"]);
        for (std::string_view name : ResidentLibraryNames())
            assets::WriteFileAtomic(dll / std::string(name), MakeMetadataImage(name));
        fs::remove_all(out);
        fs::rename(building, out);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kavo-sample-stage: " << e.what() << "\n";
        return 1;
    }
}
