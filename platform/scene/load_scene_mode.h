// How a scene load treats the scenes already loaded.
#pragma once

namespace kavo::platform {

// Single: destroys every object not kept across loads, unloads the other scenes and makes the new one
// active. Additive: adds the scene beside the loaded ones.
enum class LoadSceneMode { Single, Additive };

}  // namespace kavo::platform
