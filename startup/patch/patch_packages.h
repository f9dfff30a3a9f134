// The part of the resource facade that the patch flow works through: which package the current pass works
// on, and that package's version, manifest and cache operations. HotResMgrPatchPackages forwards to
// HotResMgr::Instance(); tests may script their own.
#pragma once

#include <memory>
#include <string>

#include "platform/assets/resource_package.h"

namespace kavo {

class IPatchPackages {
  public:
    virtual ~IPatchPackages() = default;
    // True while the main package is the current one.
    virtual bool IsRes() const = 0;
    // The main package (true) or the raw package (false) becomes current and the asset system's default.
    virtual void SetCurrentPackage(bool isRes) = 0;
    // The package of the current pass; null before SetCurrentPackage.
    virtual std::shared_ptr<platform::assets::ResourcePackage> CurrentPackage() const = 0;
    // The current package's version request, time stamp on, 60 s time-out.
    virtual std::shared_ptr<platform::assets::RequestPackageVersionOperation> UpdatePackageVersionAsync() = 0;
    // The current package's manifest of `version`, saved as the version to start from when `save`.
    virtual std::shared_ptr<platform::assets::UpdatePackageManifestOperation> UpdatePackageManifestAsync(
        const std::string& version, bool save) = 0;
    // Removes the cached files the current package's manifest no longer lists.
    virtual std::shared_ptr<platform::assets::ClearUnusedCacheFilesOperation>
    ClearUnusedCacheFilesAsync() = 0;
};

// HotResMgr::Instance(), looked up at every call; its package fields are filled in by the boot.
class HotResMgrPatchPackages : public IPatchPackages {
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
