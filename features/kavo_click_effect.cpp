/*
 * Scales an interface element on pointer down and back on pointer up. Awake settles the target and
 * works out both scales, which the pointer handlers then use as tween end points. Both handlers
 * and OnDestroy stop the target's running tweens through the shared runner.
 */
#include "features/kavo_click_effect.h"

#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"
#include "platform/tween/tween.h"

namespace kavo {

using platform::tween::TweenRunner;
using platform::tween::Tweens;

void KAVOClickEffect::Awake() {
    m_button = GetComponent<platform::ui::Button>();
    if (!targetTsf) targetTsf = GetSceneObject()->GetRectTransform();
    if (auto* target = targetTsf.Get()) {
        atScale = target->LocalScale();
        // A rest scale of (1, 1, 1) with scaleValue 0.9 gives (0.9, 0.9, 0.9); later changes to
        // scaleValue have no effect on it.
        targetScale = atScale * scaleValue;
    }
}

void KAVOClickEffect::OnPointerDown(platform::ui::PointerEventData&) {
    platform::RectTransform* target = targetTsf.Get();
    if (!target) return;
    // Without a button the press always animates.
    if (platform::ui::Button* button = m_button.Get();
        button && !(button->Enabled() && button->IsInteractable()))
        return;
    TweenRunner::Current().Kill(*target, false);
    Tweens::LocalScale(*target, targetScale, scaleTime)->SetEase(ease);
}

void KAVOClickEffect::OnPointerUp(platform::ui::PointerEventData&) {
    platform::RectTransform* target = targetTsf.Get();
    if (!target) return;
    TweenRunner::Current().Kill(*target, false);
    Tweens::LocalScale(*target, atScale, popTime)->SetEase(ease);
}

void KAVOClickEffect::OnDestroy() {
    // Reaches the target even if it was destroyed first, so its tweens can still be stopped; the
    // runner is looked up because it may already be gone.
    if (auto* target = targetTsf.GetEvenIfDestroyed())
        if (auto* runner = platform::World::Current().FindService<TweenRunner>())
            runner->Kill(*target, false);
}

void KAVOClickEffect::DescribeFields(platform::FieldList<KAVOClickEffect>& f) {
    f.Field("targetTsf", &KAVOClickEffect::targetTsf)
        .Field("scaleValue", &KAVOClickEffect::scaleValue)
        .Field("scaleTime", &KAVOClickEffect::scaleTime)
        .Field("popTime", &KAVOClickEffect::popTime)
        .Field("ease", &KAVOClickEffect::ease);
}

KAVO_COMPONENT(KAVOClickEffect, platform::Behaviour, platform::ui::IPointerDownHandler,
               platform::ui::IPointerUpHandler);

}  // namespace kavo
