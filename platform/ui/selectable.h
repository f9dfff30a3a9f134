// Interactive widgets: the base that says whether a widget takes input.
// Main thread only, as every widget: widgets are components of the scene graph.
#pragma once

#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"

namespace kavo::platform::ui {

class Selectable : public Behaviour {
  public:
    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool value) { m_interactable = value; }
    // Its own flag, and no enabled canvas group on its object or an ancestor turns interaction off.
    bool IsInteractable() const;

    static void DescribeFields(FieldList<Selectable>& f);

  protected:
    Selectable() = default;

  private:
    bool m_interactable = true;
};

}  // namespace kavo::platform::ui
