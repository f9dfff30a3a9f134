// Play modes and the initialisation parameters of a package.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/services.h"

namespace kavo::platform::assets {

enum class EPlayMode {
    EditorSimulate = 0,  // loose source files, no bundles
    Offline = 1,         // only the files built into the application
    Host = 2,            // built-in files, the cache and the resource server
    Web = 3,             // as host
};

// "EditorSimulate", "Offline", "Host", "Web"; "Unknown" for any other value.
std::string_view PlayModeName(EPlayMode mode);
bool IsKnownPlayMode(int value);

struct InitializeParameters {
    virtual ~InitializeParameters() = default;
    virtual EPlayMode PlayMode() const = 0;
    std::shared_ptr<IDecryptionServices> DecryptionServices;
};

struct EditorSimulateModeParameters : InitializeParameters {
    EPlayMode PlayMode() const override { return EPlayMode::EditorSimulate; }
    // The loose source folder the manifest is simulated from (EditorSimulateModeHelper::SimulateBuild).
    std::filesystem::path SimulateSourceFolder;
};

struct OfflinePlayModeParameters : InitializeParameters {
    EPlayMode PlayMode() const override { return EPlayMode::Offline; }
};

struct HostPlayModeParameters : InitializeParameters {
    EPlayMode PlayMode() const override { return EPlayMode::Host; }
    std::shared_ptr<IBuildinQueryServices> BuildinQueryServices;
    std::shared_ptr<IRemoteServices> RemoteServices;
};

struct WebPlayModeParameters : HostPlayModeParameters {
    EPlayMode PlayMode() const override { return EPlayMode::Web; }
};

class EditorSimulateModeHelper {
  public:
    // The loose source folder of `packageName` under the editor source root (AssetSystem settings).
    // The pipeline name is accepted for callers that name one; there is only one way to simulate.
    // Throws ArgumentError for an unsafe package name.
    static std::filesystem::path SimulateBuild(std::string_view buildPipeline, std::string_view packageName);
};

}  // namespace kavo::platform::assets
