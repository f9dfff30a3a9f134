// The part of the resource facade that the patch flow works through: which package the current pass
// works on, and that package's version, manifest and cache operations. The resource facade implements it;
// AssetSystemPatchPackages is the stand-alone form over the asset system.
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

// "MainPackage" and "RawPackage" of the asset system, created when missing.
class AssetSystemPatchPackages : public IPatchPackages {
  public:
    static constexpr const char* kMainPackage = "MainPackage";
    static constexpr const char* kRawPackage = "RawPackage";

    bool IsRes() const override { return m_isRes; }
    void SetCurrentPackage(bool isRes) override;
    std::shared_ptr<platform::assets::ResourcePackage> CurrentPackage() const override { return m_current; }
    std::shared_ptr<platform::assets::RequestPackageVersionOperation> UpdatePackageVersionAsync() override;
    std::shared_ptr<platform::assets::UpdatePackageManifestOperation> UpdatePackageManifestAsync(
        const std::string& version, bool save) override;
    std::shared_ptr<platform::assets::ClearUnusedCacheFilesOperation> ClearUnusedCacheFilesAsync() override;

  private:
    platform::assets::ResourcePackage& Current() const;

    bool m_isRes = false;
    std::shared_ptr<platform::assets::ResourcePackage> m_current;
};

}  // namespace kavo
