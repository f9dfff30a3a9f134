#include "binding/ui_data_bind_value.h"

#include <algorithm>
#include <cmath>

#include "foundation/logger.h"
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
KAVO_TYPE(UIDataBindAnimationByName, UIDataBindSelectBase);
KAVO_TYPE(UIDataBindColor, UIDataBindSelectBase);
KAVO_TYPE(UIDataBindDropdown, UIDataBindSelectBase);
KAVO_TYPE(UIDataBindTweenValue, UIDataBindSelectBase);
KAVO_TYPE(UIDataBindImageFill, UIDataBindTweenValue);
KAVO_TYPE(UIDataBindSlider, UIDataBindTweenValue);
KAVO_TYPE(UIDataBindScrollbar, UIDataBindTweenValue);
KAVO_TYPE(UIDataBindRectBase, UIDataBindSelectBase);
KAVO_TYPE(UIDataBindRectPos2, UIDataBindRectBase);
KAVO_TYPE(UIDataBindRectPos3, UIDataBindRectBase);
KAVO_TYPE(UIDataBindRectRot1, UIDataBindRectBase);
KAVO_TYPE(UIDataBindRectRot3, UIDataBindRectBase);
KAVO_TYPE(UIDataBindRectScale1, UIDataBindRectBase);
KAVO_TYPE(UIDataBindRectScale3, UIDataBindRectBase);
KAVO_TYPE(UIDataBindRectSize, UIDataBindRectBase);

using namespace platform::ui;

// ---- clip by name ----

void UIDataBindAnimationByName::OnValueChanged() {
    Animation* animation = TakeOwn(m_Animation);
    if (!animation) return;
    const UIDataText name = GetFirstValue<UIDataText>(std::nullopt);
    if (!name || name->empty()) return;
    if (std::find(m_AllClipName.begin(), m_AllClipName.end(), *name) != m_AllClipName.end()) {
        animation->Play(*name);
    } else {
        Logger::LogErrorContext(this, Name() + " 播放失败 请检查动画名称是否存在 " + *name);
    }
}

void UIDataBindAnimationByName::OnRefreshData() {
    if (Animation* animation = TakeOwn(m_Animation)) animation->SetPlayAutomatically(false);
}

// ---- colour ----

void UIDataBindColor::OnValueChanged() {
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
    if (dropdown->Value() != index) dropdown->SetValue(index);
}

void UIDataBindDropdown::OnRefreshData() {
    if (DropdownBase* dropdown = TakeOwn(m_Dropdown)) {
        const Delegate<void(int)> listener(this, &UIDataBindDropdown::OnDropdownValueChanged);
        dropdown->onValueChanged.Remove(listener);
        dropdown->onValueChanged.Add(listener);
    }
}

void UIDataBindDropdown::OnDestroy() {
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
    ApplyValue(value);
    m_PlayingTween = false;
}

void UIDataBindTweenValue::OnRefreshData() {
    if (!HasComponent()) return;
    m_TargetValue = GetFirstValue<float>(0);
    SetAtOnce(m_TargetValue);
}

void UIDataBindTweenValue::OnValueChanged() {
    if (!HasComponent()) return;
    m_TargetValue = GetFirstValue<float>(0);
    if (m_TweenSpeed > 0 && platform::Application::IsPlaying()) {
        m_PlayingTween = true;
    } else {
        SetAtOnce(m_TargetValue);
    }
}

void UIDataBindTweenValue::Update() {
    if (!m_PlayingTween || !(m_TweenSpeed > 0) || !HasComponent()) return;
    const float v = CurrentValue();
    const float t = m_TargetValue;
    if (ConditionFloatEquals(v, t)) return;
    const float step = m_TweenSpeed * platform::CurrentClock().DeltaTime();
    auto doubleWay = [&] {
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
            if (t > v) {
                doubleWay();
            } else {
                const float next = v + step;
                ApplyValue(next >= RangeMax() ? RangeMin() : next);
            }
            break;
        case ETweenType::DecreaseOnly:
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
    if (platform::RectTransform* rect = TakeOwn(m_RectTransform))
        rect->SetRotation(Quaternion::Euler(m_TargetRot * GetFirstValue<float>(0)));
}

void UIDataBindRectRot3::OnValueChanged() {
    if (platform::RectTransform* rect = TakeOwn(m_RectTransform))
        rect->SetRotation(Quaternion::Euler(GetFirstValue<Vector3>(Vector3())));
}

void UIDataBindRectScale1::OnValueChanged() {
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
