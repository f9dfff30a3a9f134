// Templates from package assets: a template document loaded from a package becomes a live template.
//
//   auto handle = package->LoadAssetSync<assets::DocumentAsset>("Assets/Res/Tower.template");
//   auto tower = platform::LoadTemplate(*handle->GetAssetObject<assets::DocumentAsset>());
//   auto copy = platform::Instantiate(*tower);
#pragma once

#include <memory>

#include "platform/assets/asset.h"
#include "platform/document/template.h"

namespace kavo::platform {

// LoadTemplate over the asset's text, named by its location. A scene document is refused with
// ArgumentError; a document that is not a template of one root with a DocumentError.
[[nodiscard]] Template LoadTemplate(const assets::DocumentAsset& asset);

}  // namespace kavo::platform
