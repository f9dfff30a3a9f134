/*
 * Takes a pointer gesture from the engine's handler to the bound event. The handler methods in the
 * header all call OnGesture, which decides whether the gesture counts and then calls the virtual
 * OnUIEvent; the overrides of that method differ only in the parameter they raise. The rest
 * describes the serialized fields and registers each bind with its base and its handler interface.
 */
#include "binding/ui_event_bind_pointer.h"

#include "platform/document/field_codecs.h"

namespace kavo {

// The default for binds without a parameter. An override that raises one must also override
// GetFilterParamType, so that the declared kinds match what is raised.
void UIEventBindGesture::OnUIEvent(platform::ui::PointerEventData&) {
    Raise<>();
}

void UIEventBindGesture::Awake() {
    if (!m_Selectable) m_Selectable = GetComponent<platform::ui::Selectable>();
}

// Overrides of OnUIEvent need no checks of their own, since both tests come first. A node without
// a selectable control passes the first one.
void UIEventBindGesture::OnGesture(platform::ui::PointerEventData& eventData, bool skipWhenDrag) {
    if (m_Selectable && !m_Selectable->Interactable()) return;
    if (skipWhenDrag && eventData.dragging) return;
    // The virtual call sits inside RunLogged, so overrides are covered by it too and need not wrap
    // their own raise.
    RunLogged([&] { OnUIEvent(eventData); });
}

void UIEventBindGesture::DescribeFields(platform::FieldList<UIEventBindGesture>& f) {
    f.Field("m_Selectable", &UIEventBindGesture::m_Selectable);
}

// m_SkipWhenDrag is declared separately in each of the five skipping binds, not in the shared
// base, so each describes its own. The three drag binds have no such field: they pass false, as a
// drag is just what they wait for.
void UIEventBindClick::DescribeFields(platform::FieldList<UIEventBindClick>& f) {
    f.Field("m_SkipWhenDrag", &UIEventBindClick::m_SkipWhenDrag);
}
void UIEventBindPointerDown::DescribeFields(platform::FieldList<UIEventBindPointerDown>& f) {
    f.Field("m_SkipWhenDrag", &UIEventBindPointerDown::m_SkipWhenDrag);
}
void UIEventBindPointerUp::DescribeFields(platform::FieldList<UIEventBindPointerUp>& f) {
    f.Field("m_SkipWhenDrag", &UIEventBindPointerUp::m_SkipWhenDrag);
}
void UIEventBindPointerEnter::DescribeFields(platform::FieldList<UIEventBindPointerEnter>& f) {
    f.Field("m_SkipWhenDrag", &UIEventBindPointerEnter::m_SkipWhenDrag);
}
void UIEventBindPointerExit::DescribeFields(platform::FieldList<UIEventBindPointerExit>& f) {
    f.Field("m_SkipWhenDrag", &UIEventBindPointerExit::m_SkipWhenDrag);
}

void UIEventBindClickInt::OnUIEvent(platform::ui::PointerEventData&) {
    // Reads the field at the moment of the click, so a value changed at run time is the one
    // raised.
    Raise<int32_t>(m_ExtraParam);
}
void UIEventBindClickInt::DescribeFields(platform::FieldList<UIEventBindClickInt>& f) {
    f.Field("m_ExtraParam", &UIEventBindClickInt::m_ExtraParam);
}

void UIEventBindClickString::OnUIEvent(platform::ui::PointerEventData&) {
    Raise<std::string>(m_ExtraParam);
}
void UIEventBindClickString::DescribeFields(platform::FieldList<UIEventBindClickString>& f) {
    f.Field("m_ExtraParam", &UIEventBindClickString::m_ExtraParam);
}

KAVO_COMPONENT(UIEventBindGesture, UIEventBind);
// The handler interface is named on the bind that implements it; the variants below name only that
// bind as their base.
KAVO_COMPONENT(UIEventBindClick, UIEventBindGesture, platform::ui::IPointerClickHandler);
KAVO_COMPONENT(UIEventBindPointerDown, UIEventBindGesture, platform::ui::IPointerDownHandler);
KAVO_COMPONENT(UIEventBindPointerUp, UIEventBindGesture, platform::ui::IPointerUpHandler);
KAVO_COMPONENT(UIEventBindPointerEnter, UIEventBindGesture, platform::ui::IPointerEnterHandler);
KAVO_COMPONENT(UIEventBindPointerExit, UIEventBindGesture, platform::ui::IPointerExitHandler);
KAVO_COMPONENT(UIEventBindBeginDrag, UIEventBindGesture, platform::ui::IBeginDragHandler);
KAVO_COMPONENT(UIEventBindDrag, UIEventBindGesture, platform::ui::IDragHandler);
KAVO_COMPONENT(UIEventBindEndDrag, UIEventBindGesture, platform::ui::IEndDragHandler);
KAVO_COMPONENT(UIEventBindClickInt, UIEventBindClick);
KAVO_COMPONENT(UIEventBindClickString, UIEventBindClick);
// The registered base is the plain gesture bind, not the UIEventBindPointerDataOf layer in
// between, which is not registered and describes no fields.
KAVO_COMPONENT(UIEventBindClickPointerData, UIEventBindClick);
KAVO_COMPONENT(UIEventBindPointerDownPointerData, UIEventBindPointerDown);
KAVO_COMPONENT(UIEventBindPointerUpPointerData, UIEventBindPointerUp);
KAVO_COMPONENT(UIEventBindPointerEnterPointerData, UIEventBindPointerEnter);
KAVO_COMPONENT(UIEventBindPointerExitPointerData, UIEventBindPointerExit);
KAVO_COMPONENT(UIEventBindBeginDragPointerData, UIEventBindBeginDrag);
KAVO_COMPONENT(UIEventBindDragPointerData, UIEventBindDrag);
KAVO_COMPONENT(UIEventBindEndDragPointerData, UIEventBindEndDrag);

}  // namespace kavo
