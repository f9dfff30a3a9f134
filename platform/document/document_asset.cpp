#include "platform/document/document_asset.h"

#include "platform/core/errors.h"
#include "platform/document/document.h"

namespace kavo::platform {

Template LoadTemplate(const assets::DocumentAsset& asset) {
    if (asset.IsScene())
        throw ArgumentError("The document '" + asset.Location() + "' is a scene, not a template");
    // From the text rather than the asset's parsed form: documents keep their key order.
    return LoadTemplateText(asset.Text(), asset.Location());
}

}  // namespace kavo::platform
