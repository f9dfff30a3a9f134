// The two built-in scenes of the start-up, as scene documents registered by name:
//   "Splash": the canvas with the fading panel and its three texts (SplashComponent), and the object
//             "Agreement" (Agreement). After five seconds it loads "Main".
//   "Main":   the boot object (Boot), the patch window with its children (PatchWindow) and the object that
//             shuts the asset system down at quit (BhvApplicationQuit).
//
//   kavo::RegisterStartupScenes({.playMode = EPlayMode::Host});
//   platform::CurrentScenes().LoadScene(kavo::kSplashScene);
#pragma once

#include "platform/assets/play_mode.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/scene_graph.h"

namespace kavo {

inline constexpr const char* kSplashScene = "Splash";
inline constexpr const char* kMainScene = "Main";

struct StartupSceneOptions {
    // The boot's play mode (handed to the patch flow).
    platform::assets::EPlayMode playMode = platform::assets::EPlayMode::Host;
    // The agreement's `editor` flag: true makes no call to the Android host.
    bool agreementEditor = false;
};

// The documents with the options written in.
platform::Json SplashSceneDocument(const StartupSceneOptions& options);
platform::Json MainSceneDocument(const StartupSceneOptions& options);

// Registers "Splash" and "Main" with the current world's scene graph (again: replaces them).
void RegisterStartupScenes(const StartupSceneOptions& options = {});
void RegisterStartupScenes(platform::SceneGraph& graph, const StartupSceneOptions& options = {});

}  // namespace kavo
