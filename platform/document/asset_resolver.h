// How documents turn a package reference into the live asset when a template loads: a sprite field stored
// as {"package": "Common", "location": "Icons/star.sprite"} reads as the Sprite itself.
//
// The default resolver loads through the asset system (the named package, the default one for an empty
// name) and keeps the load handle until the host shuts down. Tests and tools install their own (a fake
// loader serving prepared assets); the host puts the default back at shutdown. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/assets/asset.h"
#include "platform/document/serialized_fields.h"

namespace kavo::platform {

// The asset at `ref` if it is a `type` (asset classes accept their subclasses), else null.
using AssetResolver =
    std::function<std::shared_ptr<assets::Asset>(const AssetRef& ref, assets::AssetType type)>;

// Null: the default resolver.
void SetAssetResolver(AssetResolver resolver);
std::shared_ptr<assets::Asset> ResolveAsset(const AssetRef& ref, assets::AssetType type);

}  // namespace kavo::platform
