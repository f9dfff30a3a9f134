// The engine's hide flags: editor-facing bits that the headless engine only stores.
#pragma once

#include <cstdint>

namespace kavo::platform {

enum class HideFlags : uint32_t {
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,         // DontSaveInEditor | DontSaveInBuild | DontUnloadUnusedAsset
    HideAndDontSave = 61,  // HideInHierarchy | DontSave | NotEditable
};

constexpr HideFlags operator|(HideFlags a, HideFlags b) {
    return static_cast<HideFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr HideFlags operator&(HideFlags a, HideFlags b) {
    return static_cast<HideFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr HideFlags operator~(HideFlags a) {
    return static_cast<HideFlags>(~static_cast<uint32_t>(a));
}
constexpr bool HasAll(HideFlags value, HideFlags bits) {
    return (value & bits) == bits;
}

}  // namespace kavo::platform
