// A canvas group: an alpha and input switches for its object and everything below it. As a raycast filter
// it lets raycasts through to the graphics below it only while it blocks raycasts; not interactable, it
// makes the selectables below it ignore input.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"
#include "platform/ui/graphic.h"

namespace kavo::platform::ui {

class CanvasGroup : public Behaviour, public ICanvasRaycastFilter {
  public:
    CanvasGroup() = default;

    // In [0, 1]; a value outside is clamped, NaN reads as 0.
    float Alpha() const { return m_alpha; }
    void SetAlpha(float alpha);
    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool value) { m_interactable = value; }
    bool BlocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool value) { m_blocksRaycasts = value; }
    // The groups above this one no longer count for what is below it.
    bool IgnoreParentGroups() const { return m_ignoreParentGroups; }
    void SetIgnoreParentGroups(bool value) { m_ignoreParentGroups = value; }

    bool IsRaycastLocationValid(Vector2, render::Camera*) const override { return m_blocksRaycasts; }

    static void DescribeFields(FieldList<CanvasGroup>& f);

  private:
    void Revalidate() { SetAlpha(m_alpha); }

    float m_alpha = 1;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
    bool m_ignoreParentGroups = false;
};

}  // namespace kavo::platform::ui
