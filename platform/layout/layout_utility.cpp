/*
 * Answers what size an object asks for by polling the layout elements among its components. The
 * min, preferred and flexible queries each choose a width or height getter by axis and hand it to
 * GetLayoutProperty, which does the one shared scan. Nothing is cached, so each query walks the
 * components again. Participates filters both that scan and the search for ignorers in IsIgnored.
 */
#include "platform/layout/layout_utility.h"

#include <algorithm>

#include "platform/layout/layout_interfaces.h"
#include "platform/scene/scene_object.h"

namespace kavo::platform::layout {

bool LayoutUtility::Participates(const Component& component) {
    if (!component.IsAlive()) return false;
    if (dynamic_cast<const Behaviour*>(&component)) return component.IsActiveAndEnabled();
    return true;
}

bool LayoutUtility::IsIgnored(const RectTransform& child) {
    const SceneObject* o = child.GetSceneObject();
    if (!o->ActiveInHierarchy()) return true;
    const auto components = o->Components();
    for (size_t i = 0; i < components.size(); ++i) {
        const auto* ignorer = dynamic_cast<const ILayoutIgnorer*>(components[i]);
        // One participating ignorer that says yes decides; a disabled one has no say.
        if (ignorer && Participates(*components[i]) && ignorer->IgnoreLayout()) return true;
    }
    return false;
}

float LayoutUtility::GetLayoutProperty(const RectTransform& rect, float (ILayoutElement::*property)() const,
                                       float fallback) {
    const SceneObject* o = rect.GetSceneObject();
    float best = fallback;
    int bestPriority = 0;
    bool answered = false;
    const auto components = o->Components();
    for (size_t i = 0; i < components.size(); ++i) {
        const auto* element = dynamic_cast<const ILayoutElement*>(components[i]);
        if (!element || !Participates(*components[i])) continue;
        const float value = (element->*property)();
        if (!(value >= 0)) continue;  // no answer (NaN included)
        const int priority = element->LayoutPriority();
        // The first answer is taken whatever its priority, so an element of priority -1 still
        // beats the fallback. Answers 100 at priority 0, then 80 and 90 at priority 1, move best
        // from 100 to 80 to 90.
        if (!answered || priority > bestPriority) {
            best = value;
            bestPriority = priority;
            answered = true;
        } else if (priority == bestPriority && value > best) {
            best = value;
        }
    }
    return best;
}

float LayoutUtility::GetMinSize(const RectTransform& rect, Axis axis) {
    return axis == Axis::Horizontal ? GetLayoutProperty(rect, &ILayoutElement::MinWidth, 0)
                                    : GetLayoutProperty(rect, &ILayoutElement::MinHeight, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, Axis axis) {
    const float preferred = axis == Axis::Horizontal
                                ? GetLayoutProperty(rect, &ILayoutElement::PreferredWidth, 0)
                                : GetLayoutProperty(rect, &ILayoutElement::PreferredHeight, 0);
    // Min and preferred may come from different elements, so they can contradict each other: min
    // 120 with preferred 100 gives 120.
    return std::max(GetMinSize(rect, axis), preferred);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, Axis axis) {
    return axis == Axis::Horizontal ? GetLayoutProperty(rect, &ILayoutElement::FlexibleWidth, 0)
                                    : GetLayoutProperty(rect, &ILayoutElement::FlexibleHeight, 0);
}

}  // namespace kavo::platform::layout
