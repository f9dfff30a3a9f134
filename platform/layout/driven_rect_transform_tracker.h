// A record of the rect transform properties a component drives (a layout group its children's position
// and size, a fitter its own size), so that inspection can tell driven values from authored ones. Headless,
// it only records: the driven values stay writable. Clear() keeps the storage, so a rebuild that clears
// and records again allocates nothing once warm.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/scene/transform.h"

namespace kavo::platform::layout {

enum class DrivenTransformProperties : uint32_t {
    None = 0,
    AnchoredPositionX = 1u << 1,
    AnchoredPositionY = 1u << 2,
    AnchorMinX = 1u << 3,
    AnchorMinY = 1u << 4,
    AnchorMaxX = 1u << 5,
    AnchorMaxY = 1u << 6,
    SizeDeltaX = 1u << 7,
    SizeDeltaY = 1u << 8,
    PivotX = 1u << 9,
    PivotY = 1u << 10,
    AnchoredPosition = AnchoredPositionX | AnchoredPositionY,
    AnchorMin = AnchorMinX | AnchorMinY,
    AnchorMax = AnchorMaxX | AnchorMaxY,
    Anchors = AnchorMin | AnchorMax,
    SizeDelta = SizeDeltaX | SizeDeltaY,
    Pivot = PivotX | PivotY,
};

constexpr DrivenTransformProperties operator|(DrivenTransformProperties a, DrivenTransformProperties b) {
    return static_cast<DrivenTransformProperties>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr DrivenTransformProperties operator&(DrivenTransformProperties a, DrivenTransformProperties b) {
    return static_cast<DrivenTransformProperties>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}

class DrivenRectTransformTracker {
  public:
    // Records that `driver` drives `properties` of `rect` (merged with what it already drives there).
    void Add(const EngineObject* driver, RectTransform& rect, DrivenTransformProperties properties);
    // Forgets every record (the storage is kept).
    void Clear();

    // What is recorded for `rect` (None when nothing is, or the rect is gone).
    DrivenTransformProperties Properties(const RectTransform& rect) const;
    const EngineObject* Driver() const { return m_driver; }
    int Count() const { return static_cast<int>(m_entries.size()); }

  private:
    struct Entry {
        Handle<RectTransform> rect;
        DrivenTransformProperties properties;
    };
    const EngineObject* m_driver = nullptr;
    std::vector<Entry> m_entries;
};

}  // namespace kavo::platform::layout
