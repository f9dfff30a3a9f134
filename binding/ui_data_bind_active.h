// Condition binds that show, hide, enable or activate: UIDataBindActive shows or hides its own object,
// optionally fading a canvas group; the delayed binds enable behaviours or activate objects at once or a
// fixed time after each change.
//
// Fades: Fade shows by activating and fading to alpha 1 and hides by fading to 0, then deactivating;
// FadeIn shows from alpha 0 and hides at once; FadeOut hides by fading from alpha 1 and shows at once. A
// fade is a routine of the bind, one step per frame of scaled time; a new show or hide stops it. Where no
// routine can run (the object is inactive in the hierarchy) or the time is not above 0, the fade's end
// state is set at once: the target alpha, and the canvas group's object active for 1, inactive for 0.
//
// Delays: every change starts its own routine that waits the bind's first transition time (kept from the
// first use), then applies the result it was started with, so the last change wins; a new change does not
// cancel the ones waiting. Targets destroyed meanwhile are skipped. Destroying the bind stops them all.
#pragma once

#include <optional>
#include <vector>

#include "binding/ui_data_bind_bool.h"
#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/scene/component.h"
#include "platform/scene/routine.h"

namespace kavo {

namespace platform {
class SceneObject;
namespace ui {
class CanvasGroup;
}
}  // namespace platform

class UIDataBindActive : public UIDataBindBool {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindActive>& f);
    UITransitionModeEnum TransitionMode() const { return m_TransitionMode; }
    void SetTransitionMode(UITransitionModeEnum mode) { m_TransitionMode = mode; }
    float TransitionTime() const { return m_TransitionTime; }
    void SetTransitionTime(float seconds) { m_TransitionTime = seconds; }
    platform::Handle<platform::ui::CanvasGroup> GetCanvasGroup() const { return m_CanvasGroup; }
    void SetCanvasGroup(platform::Handle<platform::ui::CanvasGroup> group) {
        m_CanvasGroup = std::move(group);
    }

    void OnValueChanged() override;

  private:
    void StartFade(platform::ui::CanvasGroup& group, float target);
    platform::Routine FadeRoutine(platform::Handle<platform::ui::CanvasGroup> group, float target);

    UITransitionModeEnum m_TransitionMode = UITransitionModeEnum::Instant;
    float m_TransitionTime = 0.5f;  // scaled seconds
    platform::Handle<platform::ui::CanvasGroup> m_CanvasGroup;
};

// The shared part of the delayed binds: a subclass says whether it has targets and how a result applies.
class UIDataBindDelayed : public UIDataBindBool {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindDelayed>& f);
    UITransitionModeEnum TransitionMode() const { return m_TransitionMode; }
    void SetTransitionMode(UITransitionModeEnum mode) { m_TransitionMode = mode; }
    float TransitionTime() const { return m_TransitionTime; }
    void SetTransitionTime(float seconds) { m_TransitionTime = seconds; }

    void OnValueChanged() override;
    void OnDestroy() override;

  protected:
    virtual bool HasTargets() const = 0;
    virtual void Apply(bool result) = 0;

  private:
    platform::Routine DelayRoutine(bool result);

    UITransitionModeEnum m_TransitionMode = UITransitionModeEnum::Instant;
    float m_TransitionTime = 0.1f;  // scaled seconds
    std::optional<platform::WaitForSeconds> m_WaitForSeconds;
    platform::RoutineHandle m_Routine;  // the routine started last, until it has applied
};

class UIDataBindActiveComponent : public UIDataBindDelayed {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindActiveComponent>& f);
    platform::Handle<platform::Behaviour> Target() const { return m_Target; }
    void SetTarget(platform::Handle<platform::Behaviour> target) { m_Target = std::move(target); }

  protected:
    bool HasTargets() const override { return static_cast<bool>(m_Target); }
    void Apply(bool result) override;

  private:
    platform::Handle<platform::Behaviour> m_Target;
};

class UIDataBindActiveComponents : public UIDataBindDelayed {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindActiveComponents>& f);
    std::vector<platform::Handle<platform::Behaviour>>& Targets() { return m_Targets; }

  protected:
    bool HasTargets() const override { return true; }
    void Apply(bool result) override;

  private:
    std::vector<platform::Handle<platform::Behaviour>> m_Targets;
};

class UIDataBindActiveSceneObjects : public UIDataBindDelayed {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindActiveSceneObjects>& f);
    std::vector<platform::Handle<platform::SceneObject>>& Targets() { return m_Targets; }

  protected:
    bool HasTargets() const override { return true; }
    void Apply(bool result) override;

  private:
    std::vector<platform::Handle<platform::SceneObject>> m_Targets;
};

}  // namespace kavo
