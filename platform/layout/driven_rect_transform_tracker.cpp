/*
 * Keeps one entry per rect transform, with the driven properties combined as bit flags, and a
 * single driver for the whole tracker, which is the last one passed to Add.
 */
#include "platform/layout/driven_rect_transform_tracker.h"

#include "platform/core/type_registry.h"

namespace kavo::platform::layout {

KAVO_FLAGS(DrivenTransformProperties, None, AnchoredPositionX, AnchoredPositionY, AnchorMinX, AnchorMinY,
           AnchorMaxX, AnchorMaxY, SizeDeltaX, SizeDeltaY, PivotX, PivotY);

void DrivenRectTransformTracker::Add(const EngineObject* driver, RectTransform& rect,
                                     DrivenTransformProperties properties) {
    m_driver = driver;
    for (Entry& e : m_entries) {
        // Adding SizeDeltaX and later SizeDeltaY for the same rect leaves one entry with both
        // bits, so Count() counts rects, not calls.
        if (e.rect == &rect) {
            e.properties = e.properties | properties;
            return;
        }
    }
    m_entries.push_back({Handle<RectTransform>(&rect), properties});
}

void DrivenRectTransformTracker::Clear() {
    m_entries.clear();
}

DrivenTransformProperties DrivenRectTransformTracker::Properties(const RectTransform& rect) const {
    for (const Entry& e : m_entries)
        if (e.rect.Get() == &rect) return e.properties;
    return DrivenTransformProperties::None;
}

}  // namespace kavo::platform::layout
