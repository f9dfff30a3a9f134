// Interactive widgets: the base that says whether a widget takes input, and follows the pointer over it.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"
#include "platform/ui/event_system/event_handlers.h"

namespace kavo::platform::ui {

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
  public:
    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool value) { m_interactable = value; }
    // Its own flag, and no enabled canvas group on its object or an ancestor turns interaction off.
    bool IsInteractable() const;
    // Active and enabled, and interactable: what a user's gesture needs.
    bool AcceptsInput() const { return IsActiveAndEnabled() && IsInteractable(); }

    // The pointer is over it / holds it down (left button).
    bool IsPointerInside() const { return m_pointerInside; }
    bool IsPointerDown() const { return m_pointerDown; }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnDisable() override;

    static void DescribeFields(FieldList<Selectable>& f);

  protected:
    Selectable() = default;

  private:
    bool m_interactable = true;
    bool m_pointerInside = false;
    bool m_pointerDown = false;
};

}  // namespace kavo::platform::ui
