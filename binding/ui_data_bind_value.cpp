/*
 * Writes the first selected datum into one component: OnValueChanged takes the component through
 * TakeOwn, reads the datum with a fallback and sets it. Tweened binds split that path:
 * OnValueChanged stores a target, and Update moves the component towards it frame by frame through
 * the concrete class's HasComponent, CurrentValue and ApplyValue. HasComponent must succeed before
 * the other two, because they use the handle unchecked. The dropdown also carries values back to
 * the datum, through a listener added at refresh.
 */
#include "binding/ui_data_bind_value.h"

#include <algorithm>
#include <cmath>

#include "foundation/logger.h"
#include "platform/document/field_codecs.h"
#include "platform/engine/application.h"
#include "platform/engine/quaternion.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/animation.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"

namespace kavo {

KAVO_ENUM(ETweenType, IncreaseOnly, DecreaseOnly, DoubleWay);
void UIDataBindAnimationByName::DescribeFields(platform::FieldList<UIDataBindAnimationByName>& f) {
    f.Field("m_Animation", &UIDataBindAnimationByName::m_Animation)
        .Field("m_AllClipName", &UIDataBindAnimationByName::m_AllClipName);
}

void UIDataBindColor::DescribeFields(platform::FieldList<UIDataBindColor>& f) {
    f.Field("m_Graphic", &UIDataBindColor::m_Graphic);
}

void UIDataBindDropdown::DescribeFields(platform::FieldList<UIDataBindDropdown>& f) {
    f.Field("m_Dropdown", &UIDataBindDropdown::m_Dropdown);
}

// The target and the playing flag stay out of the list because they are run-time state, set again
// from the datum at each refresh or change.
void UIDataBindTweenValue::DescribeFields(platform::FieldList<UIDataBindTweenValue>& f) {
    f.Field("m_TweenSpeed", &UIDataBindTweenValue::m_TweenSpeed)
        .Field("m_TweenType", &UIDataBindTweenValue::m_TweenType);
}

void UIDataBindImageFill::DescribeFields(platform::FieldList<UIDataBindImageFill>& f) {
    f.Field("m_Image", &UIDataBindImageFill::m_Image);
}

void UIDataBindSlider::DescribeFields(platform::FieldList<UIDataBindSlider>& f) {
    f.Field("m_Slider", &UIDataBindSlider::m_Slider);
}

void UIDataBindScrollbar::DescribeFields(platform::FieldList<UIDataBindScrollbar>& f) {
    f.Field("m_Scrollbar", &UIDataBindScrollbar::m_Scrollbar);
}

void UIDataBindRectBase::DescribeFields(platform::FieldList<UIDataBindRectBase>& f) {
    f.Field("m_RectTransform", &UIDataBindRectBase::m_RectTransform);
}

void UIDataBindRectPos2::DescribeFields(platform::FieldList<UIDataBindRectPos2>& f) {
    f.Field("m_LocalPosition", &UIDataBindRectPos2::m_LocalPosition);
}

void UIDataBindRectPos3::DescribeFields(platform::FieldList<UIDataBindRectPos3>& f) {
    f.Field("m_LocalPosition", &UIDataBindRectPos3::m_LocalPosition);
}

void UIDataBindRectRot1::DescribeFields(platform::FieldList<UIDataBindRectRot1>& f) {
    f.Field("m_TargetRot", &UIDataBindRectRot1::m_TargetRot);
}

void UIDataBindRectScale1::DescribeFields(platform::FieldList<UIDataBindRectScale1>& f) {
    f.Field("m_Target", &UIDataBindRectScale1::m_Target);
}

// The second argument is the direct base from the class declaration, so the fill, slider and
// scrollbar binds sit under the tween class and the rectangle binds under UIDataBindRectBase.
KAVO_COMPONENT(UIDataBindAnimationByName, UIDataBindSelectBase);
KAVO_COMPONENT(UIDataBindColor, UIDataBindSelectBase);
KAVO_COMPONENT(UIDataBindDropdown, UIDataBindSelectBase);
KAVO_COMPONENT(UIDataBindTweenValue, UIDataBindSelectBase);
KAVO_COMPONENT(UIDataBindImageFill, UIDataBindTweenValue);
KAVO_COMPONENT(UIDataBindSlider, UIDataBindTweenValue);
KAVO_COMPONENT(UIDataBindScrollbar, UIDataBindTweenValue);
KAVO_COMPONENT(UIDataBindRectBase, UIDataBindSelectBase);
KAVO_COMPONENT(UIDataBindRectPos2, UIDataBindRectBase);
KAVO_COMPONENT(UIDataBindRectPos3, UIDataBindRectBase);
KAVO_COMPONENT(UIDataBindRectRot1, UIDataBindRectBase);
KAVO_COMPONENT(UIDataBindRectRot3, UIDataBindRectBase);
KAVO_COMPONENT(UIDataBindRectScale1, UIDataBindRectBase);
KAVO_COMPONENT(UIDataBindRectScale3, UIDataBindRectBase);
KAVO_COMPONENT(UIDataBindRectSize, UIDataBindRectBase);

using namespace platform::ui;

// ---- clip by name ----

void UIDataBindAnimationByName::OnValueChanged() {
    Animation* animation = TakeOwn(m_Animation);
    if (!animation) return;
    const UIDataText name = GetFirstValue<UIDataText>(std::nullopt);
    // A missing or empty name is not an error: nothing is played or stopped, and nothing is
    // logged.
    if (!name || name->empty()) return;
    // The name is checked against the authored list, not against the component, so a clip missing
    // from m_AllClipName is logged and not played.
    if (std::find(m_AllClipName.begin(), m_AllClipName.end(), *name) != m_AllClipName.end()) {
        animation->Play(*name);
    } else {
        Logger::LogErrorContext(this, Name() + " 播放失败 请检查动画名称是否存在 " + *name);
    }
}

void UIDataBindAnimationByName::OnRefreshData() {
    // Automatic playing is switched off so that the datum alone decides which clip this bind
    // starts.
    if (Animation* animation = TakeOwn(m_Animation)) animation->SetPlayAutomatically(false);
}

// ---- colour ----

void UIDataBindColor::OnValueChanged() {
    // The fallback is black with alpha 0, so a graphic without a colour value turns transparent
    // instead of keeping its old colour.
    if (Graphic* graphic = TakeOwn(m_Graphic)) graphic->SetColor(GetFirstValue<Color>(Color{0, 0, 0, 0}));
}

void UIDataBindColor::OnRefreshData() {
    TakeOwn(m_Graphic);
}

// ---- dropdown ----

void UIDataBindDropdown::OnValueChanged() {
    DropdownBase* dropdown = TakeOwn(m_Dropdown);
    if (!dropdown) return;
    const int32_t index = GetFirstValue<int32_t>(0);
    // The comparison ends the round trip: a choice on the dropdown writes the datum, and if that
    // change comes back here the index already matches and is not set again.
    if (dropdown->Value() != index) dropdown->SetValue(index);
}

void UIDataBindDropdown::OnRefreshData() {
    if (DropdownBase* dropdown = TakeOwn(m_Dropdown)) {
        const Delegate<void(int)> listener(this, &UIDataBindDropdown::OnDropdownValueChanged);
        // Removing an equal delegate first keeps a repeated refresh from adding a second listener,
        // which would handle each choice twice.
        dropdown->onValueChanged.Remove(listener);
        dropdown->onValueChanged.Add(listener);
    }
}

void UIDataBindDropdown::OnDestroy() {
    // Get is used instead of TakeOwn, so destruction does not go looking for a component. The
    // listener refers to this bind and has to be gone before the bind is.
    if (DropdownBase* dropdown = m_Dropdown.Get())
        dropdown->onValueChanged.Remove(
            Delegate<void(int)>(this, &UIDataBindDropdown::OnDropdownValueChanged));
    UIDataBindSelectBase::OnDestroy();
}

void UIDataBindDropdown::OnDropdownValueChanged(int index) {
    SetFirstValue<int32_t>(index, false);
}

// ---- tweened values ----

void UIDataBindTweenValue::SetAtOnce(float value) {
    // Callers check HasComponent first, as ApplyValue uses the handle directly. Clearing the flag
    // also cancels a tween still under way.
    ApplyValue(value);
    m_PlayingTween = false;
}

void UIDataBindTweenValue::OnRefreshData() {
    if (!HasComponent()) return;
    m_TargetValue = GetFirstValue<float>(0);
    // A refresh jumps straight to the datum even in play mode with a speed set, so the tween runs
    // only for later changes.
    SetAtOnce(m_TargetValue);
}

void UIDataBindTweenValue::OnValueChanged() {
    if (!HasComponent()) return;
    m_TargetValue = GetFirstValue<float>(0);
    if (m_TweenSpeed > 0 && platform::Application::IsPlaying()) {
        // Only the flag and the target change here; the value itself first moves in the next
        // Update. A change during a tween just redirects it from wherever the value is now.
        m_PlayingTween = true;
    } else {
        SetAtOnce(m_TargetValue);
    }
}

void UIDataBindTweenValue::Update() {
    // A speed set to 0 during a tween halts it without clearing the flag, so it goes on once the
    // speed is positive again. HasComponent comes last, so an idle bind skips the component
    // lookup.
    if (!m_PlayingTween || !(m_TweenSpeed > 0) || !HasComponent()) return;
    const float v = CurrentValue();
    const float t = m_TargetValue;
    if (ConditionFloatEquals(v, t)) return;
    const float step = m_TweenSpeed * platform::CurrentClock().DeltaTime();
    auto doubleWay = [&] {
        // A step longer than the remaining distance lands on the target and ends the tween, so the
        // value cannot swing around it. With target 1 and step 0.1, 0.5 goes to 0.6, while 0.95
        // goes straight to 1.
        if (step > std::fabs(t - v)) {
            SetAtOnce(t);
        } else {
            ApplyValue(t > v ? v + step : v - step);
        }
    };
    switch (m_TweenType) {
        case ETweenType::DoubleWay:
            doubleWay();
            break;
        case ETweenType::IncreaseOnly:
            // A target below the value is reached by climbing over the top. In the range 0 to 1
            // with step 0.15, going from 0.9 to 0.2 gives 1.05, which wraps to 0, then 0.15, then
            // 0.2. The excess 0.05 is dropped at the wrap.
            if (t > v) {
                doubleWay();
            } else {
                const float next = v + step;
                ApplyValue(next >= RangeMax() ? RangeMin() : next);
            }
            break;
        case ETweenType::DecreaseOnly:
            // The mirror case: from 0.1 to a target of 0.8 with step 0.15, the next value -0.05
            // wraps to 1, then come 0.85 and 0.8.
            if (t < v) {
                doubleWay();
            } else {
                const float next = v - step;
                ApplyValue(next <= RangeMin() ? RangeMax() : next);
            }
            break;
    }
}

bool UIDataBindImageFill::HasComponent() {
    // Taking the handle here is what lets CurrentValue and ApplyValue use m_Image without a check.
    return TakeOwn(m_Image) != nullptr;
}
float UIDataBindImageFill::CurrentValue() const {
    return m_Image->FillAmount();
}
void UIDataBindImageFill::ApplyValue(float value) {
    m_Image->SetFillAmount(value);
}

bool UIDataBindSlider::HasComponent() {
    return TakeOwn(m_Slider) != nullptr;
}
float UIDataBindSlider::CurrentValue() const {
    return m_Slider->Value();
}
void UIDataBindSlider::ApplyValue(float value) {
    m_Slider->SetValue(value);
}
float UIDataBindSlider::RangeMin() const {
    // The slider wraps at its own limits, while the fill and scrollbar binds keep the base range
    // of 0 to 1. Like CurrentValue, this needs a component already taken.
    return m_Slider->MinValue();
}
float UIDataBindSlider::RangeMax() const {
    return m_Slider->MaxValue();
}

bool UIDataBindScrollbar::HasComponent() {
    return TakeOwn(m_Scrollbar) != nullptr;
}
float UIDataBindScrollbar::CurrentValue() const {
    return m_Scrollbar->Value();
}
void UIDataBindScrollbar::ApplyValue(float value) {
    m_Scrollbar->SetValue(value);
}

// ---- rectangles ----

void UIDataBindRectPos2::OnValueChanged() {
    platform::RectTransform* rect = TakeOwn(m_RectTransform);
    if (!rect) return;
    const Vector2 v = GetFirstValue<Vector2>(Vector2());
    // The datum has no depth, so z is written as 0 and replaces whatever depth the rectangle had.
    const Vector3 p{v.x, v.y, 0};
    if (m_LocalPosition) {
        rect->SetLocalPosition(p);
    } else {
        rect->SetPosition(p);
    }
}

void UIDataBindRectPos3::OnValueChanged() {
    platform::RectTransform* rect = TakeOwn(m_RectTransform);
    if (!rect) return;
    const Vector3 p = GetFirstValue<Vector3>(Vector3());
    if (m_LocalPosition) {
        rect->SetLocalPosition(p);
    } else {
        rect->SetPosition(p);
    }
}

void UIDataBindRectRot1::OnValueChanged() {
    // The datum multiplies the axis vector to give Euler angles: the default axis (0, 0, 1) with
    // 90 gives (0, 0, 90). The rotation is replaced, not added to, so repeated updates do not
    // accumulate.
    if (platform::RectTransform* rect = TakeOwn(m_RectTransform))
        rect->SetRotation(Quaternion::Euler(m_TargetRot * GetFirstValue<float>(0)));
}

void UIDataBindRectRot3::OnValueChanged() {
    if (platform::RectTransform* rect = TakeOwn(m_RectTransform))
        rect->SetRotation(Quaternion::Euler(GetFirstValue<Vector3>(Vector3())));
}

void UIDataBindRectScale1::OnValueChanged() {
    // The datum multiplies the whole vector: (1, 1, 1) with 2 gives (2, 2, 2). A component of 0 in
    // m_Target gives a scale of 0 on that axis; it does not leave the axis as it was.
    if (platform::RectTransform* rect = TakeOwn(m_RectTransform))
        rect->SetLocalScale(m_Target * GetFirstValue<float>(0));
}

void UIDataBindRectScale3::OnValueChanged() {
    if (platform::RectTransform* rect = TakeOwn(m_RectTransform))
        rect->SetLocalScale(GetFirstValue<Vector3>(Vector3()));
}

void UIDataBindRectSize::OnValueChanged() {
    if (platform::RectTransform* rect = TakeOwn(m_RectTransform))
        rect->SetSizeDelta(GetFirstValue<Vector2>(Vector2()));
}

}  // namespace kavo
