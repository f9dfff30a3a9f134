// The event binds of pointer gestures: each raises its bound event when its node receives the gesture.
// The plain binds raise a parameterless event; the ...Int and ...String clicks pass their m_ExtraParam; the
// ...PointerData binds pass the pointer event record (kind Object).
//
// A gesture is ignored while the node's selectable control has its own interactable flag off (enclosing
// canvas groups are not consulted); the click, down, up, enter and exit binds also ignore it, with
// m_SkipWhenDrag set, while the record says a drag is in progress.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "binding/ui_event_bind.h"
#include "platform/ui/event_system/event_handlers.h"
#include "platform/ui/event_system/pointer_event_data.h"
#include "platform/ui/selectable.h"

namespace kavo {

// The part the gesture binds share.
class UIEventBindGesture : public UIEventBind {
  public:
    // The node's selectable control; filled from the node when empty at creation.
    platform::Handle<platform::ui::Selectable> m_Selectable;
    std::vector<EUIEventParamType> m_BaseFilterParamType;

    std::vector<EUIEventParamType> GetFilterParamType() const override { return m_BaseFilterParamType; }
    // What the gesture does once accepted: raises the bound parameterless event.
    virtual void OnUIEvent(platform::ui::PointerEventData& eventData);

    void Awake() override;

    static void DescribeFields(platform::FieldList<UIEventBindGesture>& f);

  protected:
    // Runs OnUIEvent unless the gesture is ignored (see the file comment).
    void OnGesture(platform::ui::PointerEventData& eventData, bool skipWhenDrag);
};

// A gesture bind: the engine's handler of one gesture, final.
#define KAVO_GESTURE_BIND_(Name, Handler, Method, SkipWhenDrag)                                              \
    class Name : public UIEventBindGesture, public platform::ui::Handler {                                   \
      public:                                                                                                \
        void Method(platform::ui::PointerEventData& eventData) final { OnGesture(eventData, SkipWhenDrag); } \
    };

#define KAVO_SKIPPING_GESTURE_BIND_(Name, Handler, Method)                 \
    class Name : public UIEventBindGesture, public platform::ui::Handler { \
      public:                                                              \
        bool m_SkipWhenDrag = false;                                       \
        void Method(platform::ui::PointerEventData& eventData) final {     \
            OnGesture(eventData, m_SkipWhenDrag);                          \
        }                                                                  \
        static void DescribeFields(platform::FieldList<Name>& f);          \
    };

KAVO_SKIPPING_GESTURE_BIND_(UIEventBindClick, IPointerClickHandler, OnPointerClick)
KAVO_SKIPPING_GESTURE_BIND_(UIEventBindPointerDown, IPointerDownHandler, OnPointerDown)
KAVO_SKIPPING_GESTURE_BIND_(UIEventBindPointerUp, IPointerUpHandler, OnPointerUp)
KAVO_SKIPPING_GESTURE_BIND_(UIEventBindPointerEnter, IPointerEnterHandler, OnPointerEnter)
KAVO_SKIPPING_GESTURE_BIND_(UIEventBindPointerExit, IPointerExitHandler, OnPointerExit)
KAVO_GESTURE_BIND_(UIEventBindBeginDrag, IBeginDragHandler, OnBeginDrag, false)
KAVO_GESTURE_BIND_(UIEventBindDrag, IDragHandler, OnDrag, false)
KAVO_GESTURE_BIND_(UIEventBindEndDrag, IEndDragHandler, OnEndDrag, false)

#undef KAVO_GESTURE_BIND_
#undef KAVO_SKIPPING_GESTURE_BIND_

class UIEventBindClickInt : public UIEventBindClick {
  public:
    int32_t m_ExtraParam = 0;
    std::vector<EUIEventParamType> m_FilterParamType{EUIEventParamType::Int};

    std::vector<EUIEventParamType> GetFilterParamType() const override { return m_FilterParamType; }
    void OnUIEvent(platform::ui::PointerEventData& eventData) override;

    static void DescribeFields(platform::FieldList<UIEventBindClickInt>& f);
};

class UIEventBindClickString : public UIEventBindClick {
  public:
    std::string m_ExtraParam;
    std::vector<EUIEventParamType> m_FilterParamType{EUIEventParamType::String};

    std::vector<EUIEventParamType> GetFilterParamType() const override { return m_FilterParamType; }
    void OnUIEvent(platform::ui::PointerEventData& eventData) override;

    static void DescribeFields(platform::FieldList<UIEventBindClickString>& f);
};

// The bind of a gesture that passes the pointer event record.
template <class Gesture>
class UIEventBindPointerDataOf : public Gesture {
  public:
    std::vector<EUIEventParamType> m_FilterParamType{EUIEventParamType::Object};

    std::vector<EUIEventParamType> GetFilterParamType() const override { return m_FilterParamType; }
    void OnUIEvent(platform::ui::PointerEventData& eventData) override {
        this->template Raise<Object>(Object(eventData.weak_from_this().lock()));
    }
};

class UIEventBindClickPointerData final : public UIEventBindPointerDataOf<UIEventBindClick> {};
class UIEventBindPointerDownPointerData final : public UIEventBindPointerDataOf<UIEventBindPointerDown> {};
class UIEventBindPointerUpPointerData final : public UIEventBindPointerDataOf<UIEventBindPointerUp> {};
class UIEventBindPointerEnterPointerData final : public UIEventBindPointerDataOf<UIEventBindPointerEnter> {};
class UIEventBindPointerExitPointerData final : public UIEventBindPointerDataOf<UIEventBindPointerExit> {};
class UIEventBindBeginDragPointerData final : public UIEventBindPointerDataOf<UIEventBindBeginDrag> {};
class UIEventBindDragPointerData final : public UIEventBindPointerDataOf<UIEventBindDrag> {};
class UIEventBindEndDragPointerData final : public UIEventBindPointerDataOf<UIEventBindEndDrag> {};

}  // namespace kavo
