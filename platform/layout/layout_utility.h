// The preferred-size rule: the size an object asks for along an axis, from the layout elements on it.
//
// For each property (min, preferred, flexible) the elements of the object (active and enabled behaviours,
// or plain components) are asked in component order; an answer below 0 is no answer. The answer of the
// highest priority wins; among answers of equal priority the largest wins. No answer gives 0.
// The preferred size is never below the min size.
#pragma once

#include "platform/scene/transform.h"

namespace kavo::platform::layout {

class ILayoutElement;

class LayoutUtility {
  public:
    using Axis = RectTransform::Axis;

    static float GetMinSize(const RectTransform& rect, Axis axis);
    static float GetPreferredSize(const RectTransform& rect, Axis axis);
    static float GetFlexibleSize(const RectTransform& rect, Axis axis);

    static float GetMinWidth(const RectTransform& rect) { return GetMinSize(rect, Axis::Horizontal); }
    static float GetPreferredWidth(const RectTransform& rect) {
        return GetPreferredSize(rect, Axis::Horizontal);
    }
    static float GetFlexibleWidth(const RectTransform& rect) {
        return GetFlexibleSize(rect, Axis::Horizontal);
    }
    static float GetMinHeight(const RectTransform& rect) { return GetMinSize(rect, Axis::Vertical); }
    static float GetPreferredHeight(const RectTransform& rect) {
        return GetPreferredSize(rect, Axis::Vertical);
    }
    static float GetFlexibleHeight(const RectTransform& rect) {
        return GetFlexibleSize(rect, Axis::Vertical);
    }

    // The winning answer of `property` over the elements of `rect`'s object, or `fallback` when none
    // answers.
    static float GetLayoutProperty(const RectTransform& rect, float (ILayoutElement::*property)() const,
                                   float fallback);

    // Whether a component takes part in layout now: a behaviour while active and enabled, anything else
    // while alive.
    static bool Participates(const Component& component);
    // Whether `child` is left out of its parent's group: inactive, or a participating ignorer says so.
    static bool IsIgnored(const RectTransform& child);
};

}  // namespace kavo::platform::layout
