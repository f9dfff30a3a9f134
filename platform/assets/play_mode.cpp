/*
 * Names the play modes, checks raw integers against their range, maps a package name to its folder
 * under the editor source root, and offers a scene loader that records requests.
 */
#include "platform/assets/play_mode.h"

#include "platform/assets/asset_system.h"
#include "platform/assets/names.h"
#include "platform/core/errors.h"
#include "platform/core/safe_names.h"
#include "platform/core/type_registry.h"

namespace kavo::platform::assets {

// Documents name play modes by these members (a boot component's "PlayMode": "Host").
KAVO_ENUM(EPlayMode, EditorSimulate, Offline, Host, Web);

std::string_view PlayModeName(EPlayMode mode) {
    switch (mode) {
        case EPlayMode::EditorSimulate:
            return "EditorSimulate";
        case EPlayMode::Offline:
            return "Offline";
        case EPlayMode::Host:
            return "Host";
        case EPlayMode::Web:
            return "Web";
    }
    // Reached by a value cast from an integer that is none of the four members.
    return "Unknown";
}

bool IsKnownPlayMode(int value) {
    // The bounds are the values of the first and last members: 3 (Web) passes, -1 and 4 do not. A
    // new member must move them.
    return value >= 0 && value <= 3;
}

std::filesystem::path EditorSimulateModeHelper::SimulateBuild(std::string_view,
                                                              std::string_view packageName) {
    // The name becomes a path component, so it is checked before the join.
    if (!IsSafeFileName(packageName))
        throw ArgumentError("Unsafe package name " + QuoteForMessage(packageName));
    return AssetSystem::EditorSourceRoot() / std::string(packageName);
}

std::shared_ptr<AsyncOperationBase> RecordingSceneLoader::LoadScene(const SceneLoadRequest& request) {
    m_requests.push_back(request);
    return nullptr;  // nothing to wait for
}

}  // namespace kavo::platform::assets
