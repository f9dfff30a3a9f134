/*
 * Applies a bind's boolean result to objects and behaviours, at once or over time. A change enters
 * through OnValueChanged, which reads GetResult and then either acts directly or starts a routine:
 * UIDataBindActive moves a canvas group's alpha and sets the group's object active or inactive at
 * the end, while the delayed binds wait and then call the subclass's Apply. Targets are held by
 * handle and checked again after a wait, since they can be destroyed in between.
 */
#include "binding/ui_data_bind_active.h"

#include <algorithm>

#include "foundation/logger.h"
#include "platform/core/format.h"
#include "platform/document/field_codecs.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas_group.h"

namespace kavo {

void UIDataBindActive::DescribeFields(platform::FieldList<UIDataBindActive>& f) {
    f.Field("m_TransitionMode", &UIDataBindActive::m_TransitionMode)
        .Field("m_TransitionTime", &UIDataBindActive::m_TransitionTime)
        .Field("m_CanvasGroup", &UIDataBindActive::m_CanvasGroup);
}

void UIDataBindDelayed::DescribeFields(platform::FieldList<UIDataBindDelayed>& f) {
    f.Field("m_TransitionMode", &UIDataBindDelayed::m_TransitionMode)
        .Field("m_TransitionTime", &UIDataBindDelayed::m_TransitionTime);
}

void UIDataBindActiveComponent::DescribeFields(platform::FieldList<UIDataBindActiveComponent>& f) {
    f.Field("m_Target", &UIDataBindActiveComponent::m_Target);
}

void UIDataBindActiveComponents::DescribeFields(platform::FieldList<UIDataBindActiveComponents>& f) {
    f.Field("m_Targets", &UIDataBindActiveComponents::m_Targets);
}

void UIDataBindActiveSceneObjects::DescribeFields(platform::FieldList<UIDataBindActiveSceneObjects>& f) {
    f.Field("m_Targets", &UIDataBindActiveSceneObjects::m_Targets);
}

KAVO_COMPONENT(UIDataBindActive, UIDataBindBool);
KAVO_COMPONENT(UIDataBindDelayed, UIDataBindBool);
KAVO_COMPONENT(UIDataBindActiveComponent, UIDataBindDelayed);
KAVO_COMPONENT(UIDataBindActiveComponents, UIDataBindDelayed);
KAVO_COMPONENT(UIDataBindActiveSceneObjects, UIDataBindDelayed);

using platform::ui::CanvasGroup;

void UIDataBindActive::OnValueChanged() {
    if (!IsAlive()) return;
    platform::SceneObject& object = *GetSceneObject();
    const bool show = GetResult();
    if (m_TransitionMode == UITransitionModeEnum::Instant) {
        object.SetActive(show);
        return;
    }
    if (!m_CanvasGroup) m_CanvasGroup = object.GetOrAddComponent<CanvasGroup>();
    CanvasGroup* group = m_CanvasGroup.Get();
    if (!group) {
        object.SetActive(show);
        return;
    }
    // A fade still running would go on writing the alpha and finally set its own active state
    // against the new result.
    StopAllRoutines();
    switch (m_TransitionMode) {
        case UITransitionModeEnum::Fade:
            // Activation precedes StartFade, which starts a routine only when the object is active
            // in the hierarchy. The alpha is not reset, so a fade reversed at 0.4 goes on from
            // 0.4, again over the full transition time.
            if (show) object.SetActive(true);
            StartFade(*group, show ? 1.0f : 0.0f);
            break;
        case UITransitionModeEnum::FadeIn:
            if (show) {
                object.SetActive(true);
                group->SetAlpha(0);
                StartFade(*group, 1);
            } else {
                object.SetActive(false);
            }
            break;
        case UITransitionModeEnum::FadeOut:
            // Hiding restarts from full alpha; showing needs it too, since an earlier fade may
            // have left the group at 0.
            group->SetAlpha(1);
            if (show) {
                object.SetActive(true);
            } else {
                StartFade(*group, 0);
            }
            break;
        default:
            object.SetActive(show);
            Logger::LogError(Format("不支持的功能 {0}", EnumName(m_TransitionMode)));
            break;
    }
}

void UIDataBindActive::StartFade(CanvasGroup& group, float target) {
    if (m_TransitionTime > 0 && GetSceneObject()->ActiveInHierarchy()) {
        StartRoutine(FadeRoutine(platform::Handle<CanvasGroup>(&group), target));
        return;
    }
    group.SetAlpha(target);
    group.GetSceneObject()->SetActive(target >= 1);
}

platform::Routine UIDataBindActive::FadeRoutine(platform::Handle<CanvasGroup> group, float target) {
    const float start = group->Alpha();
    const float total = m_TransitionTime;
    float left = total;
    while (left > 0) {
        co_await platform::WaitForNextFrame{};
        // The group may have been destroyed while the routine was suspended.
        if (!group) co_return;
        left -= platform::CurrentClock().DeltaTime();
        // Linear from the alpha at the start: with a total of 0.5 and 0.1 passed, left is 0.4 and
        // t is 0.2, so a fade from 1 to 0 stands at 0.8. The clamp keeps a long last frame, which
        // takes left below 0, from overshooting the target.
        const float t = std::clamp(1 - left / total, 0.0f, 1.0f);
        group->SetAlpha(start + (target - start) * t);
    }
    group->SetAlpha(target);
    group->GetSceneObject()->SetActive(target >= 1);
}

void UIDataBindDelayed::OnValueChanged() {
    if (!HasTargets()) return;
    const bool result = GetResult();
    if (m_TransitionMode == UITransitionModeEnum::Instant) {
        Apply(result);
        return;
    }
    // Has to be filled before the routine starts, because DelayRoutine dereferences it.
    if (!m_WaitForSeconds) m_WaitForSeconds = platform::WaitForSeconds{m_TransitionTime};
    m_Routine = StartRoutine(DelayRoutine(result));
}

platform::Routine UIDataBindDelayed::DelayRoutine(bool result) {
    co_await *m_WaitForSeconds;
    Apply(result);
    m_Routine = {};
}

void UIDataBindDelayed::OnDestroy() {
    // Waiting routines are stopped before the base teardown, so that no pending Apply runs on a
    // destroyed bind.
    StopAllRoutines();
    UIDataBindBool::OnDestroy();
}

void UIDataBindActiveComponent::Apply(bool result) {
    // The handle is resolved again here, because a delay may lie between the HasTargets check and
    // this call.
    if (platform::Behaviour* target = m_Target.Get()) target->SetEnabled(result);
}

void UIDataBindActiveComponents::Apply(bool result) {
    for (const auto& target : m_Targets)
        if (platform::Behaviour* t = target.Get()) t->SetEnabled(result);
}

void UIDataBindActiveSceneObjects::Apply(bool result) {
    for (const auto& target : m_Targets)
        if (platform::SceneObject* t = target.Get()) t->SetActive(result);
}

}  // namespace kavo
