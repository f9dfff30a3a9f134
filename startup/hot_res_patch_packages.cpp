/*
 * Forwards the patch flow's calls to the resource facade. It keeps no state of its own and looks
 * the facade up on each call, so the pass and package seen here are the facade's present ones.
 */
#include "startup/hot_res_patch_packages.h"

#include "startup/hot_res_mgr.h"

namespace kavo {

namespace assets = platform::assets;

bool HotResMgrPatchPackages::IsRes() const {
    return HotResMgr::Instance()->IsRes();
}

void HotResMgrPatchPackages::SetCurrentPackage(bool isRes) {
    HotResMgr::Instance()->SetCurrentPackage(isRes);
}

std::shared_ptr<assets::ResourcePackage> HotResMgrPatchPackages::CurrentPackage() const {
    // Null until a pass has been chosen; the three operations below throw in that case instead.
    return HotResMgr::Instance()->currentpackage;
}

std::shared_ptr<assets::RequestPackageVersionOperation> HotResMgrPatchPackages::UpdatePackageVersionAsync() {
    return HotResMgr::Instance()->UpdatePackageVersionAsync();
}

std::shared_ptr<assets::UpdatePackageManifestOperation> HotResMgrPatchPackages::UpdatePackageManifestAsync(
    const std::string& version, bool save) {
    return HotResMgr::Instance()->UpdatePackageManifestAsync(version, save);
}

std::shared_ptr<assets::ClearUnusedCacheFilesOperation> HotResMgrPatchPackages::ClearUnusedCacheFilesAsync() {
    return HotResMgr::Instance()->ClearUnusedCacheFilesAsync();
}

}  // namespace kavo
