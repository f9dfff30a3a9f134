// The asset system's scene loader over the world's scene graph: a scene document loaded from a package is
// registered as a scene of the world under its location and loaded in the requested mode. The operation
// completes once the scene has been built and, for a single load, is the active scene.
// The host installs it when it starts (subsystem "scene loaders") and takes it out at shutdown.
#pragma once

#include <memory>

#include "platform/assets/services.h"

namespace kavo::platform {

class PackageSceneLoader final : public assets::ISceneLoader {
  public:
    std::shared_ptr<assets::AsyncOperationBase> LoadScene(const assets::SceneLoadRequest& request) override;
};

}  // namespace kavo::platform
