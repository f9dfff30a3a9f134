// A press effect: while held, an interface element shrinks to scaleValue × its rest scale (a tween over
// scaleTime), and on release it springs back to the rest scale (over popTime), both with `ease`. The rest
// scale is read once, when the component is created. A button on the object that is disabled or not
// interactable gets no press tween; the release tweens back whatever the button's state. A press first
// stops what still runs on the target (a release in progress), so two tweens never fight over the scale.
#pragma once

#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/engine/vector.h"
#include "platform/scene/component.h"
#include "platform/scene/transform.h"
#include "platform/tween/ease.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system/event_handlers.h"

namespace kavo {

class KAVOClickEffect : public platform::Behaviour,
                        public platform::ui::IPointerDownHandler,
                        public platform::ui::IPointerUpHandler {
  public:
    platform::Handle<platform::RectTransform> targetTsf;  // its own rect when none is set
    float scaleValue = 0.9f;
    float scaleTime = 0;  // seconds
    float popTime = 0;    // seconds
    platform::tween::Ease ease = platform::tween::Ease::OutElastic;

    Vector3 TargetScale() const { return targetScale; }
    Vector3 AtScale() const { return atScale; }

    void Awake() override;
    void OnDestroy() override;
    void OnPointerDown(platform::ui::PointerEventData& eventData) override;
    void OnPointerUp(platform::ui::PointerEventData& eventData) override;

    static void DescribeFields(platform::FieldList<KAVOClickEffect>& f);

  private:
    platform::Handle<platform::ui::Button> m_button;
    Vector3 targetScale;
    Vector3 atScale;
};

}  // namespace kavo
