// The rect resets applied when an interface object is parented, and a maker of empty rects.
#pragma once

#include "platform/core/engine_object.h"
#include "platform/scene/transform.h"

namespace kavo {

class KAVORectFactory {
  public:
    KAVORectFactory() = delete;

    // A new empty object with a rect transform, under `parent` keeping its world position when there is
    // one (else at the scene root).
    static platform::Handle<platform::RectTransform> CreateUIRect(
        const platform::Handle<platform::Transform>& parent);
    // Fills the parent: anchors (0, 0)-(1, 1), no offsets, centred pivot, no rotation, scale 1.
    static void ResetToFullScreen(platform::RectTransform& rect);
    // Local position zero, local rotation identity.
    static void ResetLocalPosAndRot(platform::RectTransform& rect);
    // A full-stretch rect (anchors (0, 0)-(1, 1) within single-precision noise) is reset to fill its parent;
    // any other keeps its anchors and size and gets scale 1. Both get zero local position and rotation.
    static void AutoReset(platform::RectTransform& rect);
};

}  // namespace kavo
