// A canvas group: an alpha and input switches for its object and everything below it.
// Main thread only, as every widget: widgets are components of the scene graph.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo::platform::ui {

class CanvasGroup : public Behaviour {
  public:
    CanvasGroup() = default;

    // In [0, 1]; a value outside is clamped, NaN reads as 0.
    float Alpha() const { return m_alpha; }
    void SetAlpha(float alpha);
    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool value) { m_interactable = value; }
    bool BlocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool value) { m_blocksRaycasts = value; }

    static void DescribeFields(FieldList<CanvasGroup>& f);

  private:
    void Revalidate() { SetAlpha(m_alpha); }

    float m_alpha = 1;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
};

}  // namespace kavo::platform::ui
