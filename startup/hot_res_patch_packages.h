// The patch flow's packages as the resource facade holds them: the boot hands this to the patch manager,
// so that the current pass (HotResMgr::IsRes) seen by the patch window is the one the flow works on.
#pragma once

#include <memory>
#include <string>

#include "startup/patch/patch_packages.h"

namespace kavo {

class HotResMgrPatchPackages final : public IPatchPackages {
  public:
    bool IsRes() const override;
    void SetCurrentPackage(bool isRes) override;
    std::shared_ptr<platform::assets::ResourcePackage> CurrentPackage() const override;
    std::shared_ptr<platform::assets::RequestPackageVersionOperation> UpdatePackageVersionAsync() override;
    std::shared_ptr<platform::assets::UpdatePackageManifestOperation> UpdatePackageManifestAsync(
        const std::string& version, bool save) override;
    std::shared_ptr<platform::assets::ClearUnusedCacheFilesOperation> ClearUnusedCacheFilesAsync() override;
};

}  // namespace kavo
