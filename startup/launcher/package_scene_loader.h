// The asset system's scene loader over the world's scene graph: a scene document loaded from a package is
// registered as a scene of the world under its location and loaded in the requested mode. The operation
// completes once the scene has been built and, for a single load, is the active scene.
//
//   AssetSystem::SetSceneLoader(std::make_shared<PackageSceneLoader>());
#pragma once

#include <memory>

#include "platform/assets/services.h"

namespace kavo {

class PackageSceneLoader final : public platform::assets::ISceneLoader {
  public:
    std::shared_ptr<platform::assets::AsyncOperationBase> LoadScene(
        const platform::assets::SceneLoadRequest& request) override;

    // Installs a PackageSceneLoader unless a real loader is installed already (the default one only records).
    static void InstallIfNone();
};

}  // namespace kavo
