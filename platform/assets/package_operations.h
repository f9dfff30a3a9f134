// The operations of a package's patch flow. The behaviour depends on the play mode; see ResourcePackage.
#pragma once

#include <string>

#include "platform/assets/operation.h"

namespace kavo::platform::assets {

class InitializationOperation : public AsyncOperationBase {};

class RequestPackageVersionOperation : public AsyncOperationBase {
  public:
    // The version found, once succeeded.
    const std::string& PackageVersion() const { return m_packageVersion; }

  protected:
    std::string m_packageVersion;
};

class UpdatePackageManifestOperation : public AsyncOperationBase {};

class ClearUnusedCacheFilesOperation : public AsyncOperationBase {
  public:
    int RemovedCount() const { return m_removed; }

  protected:
    int m_removed = 0;
};

}  // namespace kavo::platform::assets
