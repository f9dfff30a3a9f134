/*
 * Runs the flow's package operations on the asset system: SetCurrentPackage picks the package, and
 * the version, manifest and cache requests reach it through Current, which throws until one has
 * been picked.
 */
#include "startup/patch/patch_packages.h"

#include "platform/assets/asset_system.h"
#include "platform/core/errors.h"

namespace kavo {

using namespace platform::assets;

namespace {
std::shared_ptr<ResourcePackage> GetOrCreate(const std::string& name) {
    // A package that already exists under this name is reused, so selecting it again does not
    // create a second one.
    auto package = AssetSystem::TryGetPackage(name);
    return package ? package : AssetSystem::CreatePackage(name);
}
}  // namespace

void AssetSystemPatchPackages::SetCurrentPackage(bool isRes) {
    m_isRes = isRes;
    m_current = GetOrCreate(isRes ? kMainPackage : kRawPackage);
    // FsmCreateDownloader asks the asset system for a downloader without naming a package, so the
    // default has to follow m_current.
    AssetSystem::SetDefaultPackage(m_current);
}

ResourcePackage& AssetSystemPatchPackages::Current() const {
    if (!m_current) throw InvalidOperationError("No current package: call SetCurrentPackage first");
    return *m_current;
}

std::shared_ptr<RequestPackageVersionOperation> AssetSystemPatchPackages::UpdatePackageVersionAsync() {
    return Current().RequestPackageVersionAsync(true, 60);
}

std::shared_ptr<UpdatePackageManifestOperation> AssetSystemPatchPackages::UpdatePackageManifestAsync(
    const std::string& version, bool save) {
    return Current().UpdatePackageManifestAsync(version, save, 60);
}

std::shared_ptr<ClearUnusedCacheFilesOperation> AssetSystemPatchPackages::ClearUnusedCacheFilesAsync() {
    return Current().ClearUnusedCacheFilesAsync();
}

}  // namespace kavo
