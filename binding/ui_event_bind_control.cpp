/*
 * Supplies what the control binds' header leaves to a source file: the error for a bind that finds
 * no control, and the field description and component registration of the nine concrete binds.
 */
#include "binding/ui_event_bind_control.h"

#include "foundation/logger.h"
#include "platform/core/format.h"
#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"

namespace kavo {

// The bind is passed as the log's context, and its own type name is printed, so the message tells
// apart binds that share a control class.
void detail::LogMissingControl(const UIEventBind& bind, const TypeInfo& controlType) {
    Logger::LogErrorContext(&bind, Format("{0}: {1} needs a {2} on its node", bind.GetSceneObject()->Name(),
                                          bind.GetType().Name(), controlType.Name()));
}

// The control's field keeps the name it has in templates.
#define KAVO_CONTROL_FIELD_(Name, Control, FieldName)                                                       \
    void Name::DescribeFields(platform::FieldList<Name>& f) {                                               \
        f.Field(FieldName, static_cast<platform::Handle<platform::ui::Control> Name::*>(&Name::m_Control)); \
    }                                                                                                       \
    KAVO_COMPONENT(Name, UIEventBind);

// m_Control is inherited from the template, so its address is a pointer to a member of that base;
// the cast turns it into one of the concrete bind, which its field list takes. The third argument
// is the saved name: changing it would orphan the value in existing templates.
KAVO_CONTROL_FIELD_(UIEventBindToggle, Toggle, "m_Toggle")
KAVO_CONTROL_FIELD_(UIEventBindSlider, Slider, "m_Slider")
KAVO_CONTROL_FIELD_(UIEventBindScrollbar, Scrollbar, "m_Scrollbar")
KAVO_CONTROL_FIELD_(UIEventBindDropdown, Dropdown, "m_Dropdown")
KAVO_CONTROL_FIELD_(UIEventBindDropdownRich, RichDropdown, "m_Dropdown")
KAVO_CONTROL_FIELD_(UIEventBindInputField, InputField, "m_InputField")
KAVO_CONTROL_FIELD_(UIEventBindInputFieldEnd, InputField, "m_InputField")
KAVO_CONTROL_FIELD_(UIEventBindInputFieldRich, RichInputField, "m_InputField")
KAVO_CONTROL_FIELD_(UIEventBindInputFieldEndRich, RichInputField, "m_InputField")

#undef KAVO_CONTROL_FIELD_

}  // namespace kavo
