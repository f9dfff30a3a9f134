/*
 * Finds small files by name under one root folder and turns them into assets. The root and a count
 * of load requests sit in one function-local static, and until SetRoot supplies a folder Load
 * returns null. Nothing is cached here, so each successful Load reads its file again.
 */
#include "platform/assets/builtin_resources.h"

#include "platform/assets/names.h"
#include "platform/assets/streams.h"
#include "platform/core/errors.h"
#include "platform/core/safe_names.h"
#include "platform/engine/log.h"
#include "platform/runtime/host.h"

namespace kavo::platform::assets {

namespace {
struct State {
    std::filesystem::path root;
    int loads = 0;
};
State& S() {
    static State state;
    return state;
}

// The last callback puts both the root and the count back to their starting values.
const HostRegistration kBuiltinResources({"builtin resources", {}, nullptr, [] { S() = State{}; }});
}  // namespace

void BuiltinResources::SetRoot(std::filesystem::path root) {
    S().root = std::move(root);
}

const std::filesystem::path& BuiltinResources::Root() {
    return S().root;
}

std::shared_ptr<Asset> BuiltinResources::Load(const std::string& name, AssetType type) {
    ++S().loads;
    // Refused requests are counted too, since the count has already risen.
    if (!IsSafeFileName(name) || S().root.empty()) return nullptr;
    for (const char* ext : {".json", ".txt", ".bytes"}) {
        std::filesystem::path path = S().root / (name + ext);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        try {
            auto asset = CreateAsset(*AssetKindForExtension(ext), name, ReadFileBytes(path));
            // An asset of the wrong type ends the search with null; later extensions are not
            // tried.
            return type.accepts && !type.accepts(*asset) ? nullptr : asset;
        } catch (const std::exception& e) {
            // A shipped file that does not read is a packaging fault: loud, but not fatal to the caller.
            Log::Error("The built-in resource " + QuoteForMessage(name + ext) +
                       " could not be read: " + DescribeException(e));
            return nullptr;
        }
    }
    return nullptr;
}

int BuiltinResources::LoadCount() {
    return S().loads;
}

}  // namespace kavo::platform::assets
