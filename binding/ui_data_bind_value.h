// Value binds: carry one selected datum into one component of the bind's own object: a clip by name, a
// graphic's colour, a dropdown's index (both ways), a fill amount, slider or scrollbar value (optionally
// tweened), and a rectangle's position, rotation, scale or size.
//
// Each takes its component from its own object when it was not set in the template, at its first
// application already (the first application runs at binding, before the refresh step), and does nothing
// while the component is missing.
//
// Tweens (fill, slider, scrollbar): a change moves the target; in play mode with a speed above 0 the value
// moves towards it by speed × scaled delta time per frame: DoubleWay the short way, IncreaseOnly only up
// (wrapping from the top of the range to the bottom), DecreaseOnly only down (wrapping from the bottom to
// the top). Otherwise the value is set at once. The per-frame step allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "binding/ui_data_bind.h"
#include "platform/core/engine_object.h"
#include "platform/document/serialized_fields.h"
#include "platform/engine/vector.h"

namespace kavo {

namespace platform {
class RectTransform;
namespace ui {
class Animation;
class DropdownBase;
class Graphic;
class Image;
class Slider;
class Scrollbar;
}  // namespace ui
}  // namespace platform

enum class ETweenType : int32_t { IncreaseOnly = 0, DecreaseOnly = 1, DoubleWay = 2 };

class UIDataBindAnimationByName : public UIDataBindSelectBase {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindAnimationByName>& f);
    platform::Handle<platform::ui::Animation> GetAnimation() const { return m_Animation; }
    void SetAnimation(platform::Handle<platform::ui::Animation> animation) {
        m_Animation = std::move(animation);
    }
    std::vector<std::string>& AllClipName() { return m_AllClipName; }

    int32_t Mask() const override { return 0x2; }
    int32_t SelectMax() const override { return 1; }
    void OnValueChanged() override;

  protected:
    void OnRefreshData() override;

  private:
    platform::Handle<platform::ui::Animation> m_Animation;
    std::vector<std::string> m_AllClipName;
};

class UIDataBindColor : public UIDataBindSelectBase {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindColor>& f);
    platform::Handle<platform::ui::Graphic> GetGraphic() const { return m_Graphic; }
    void SetGraphic(platform::Handle<platform::ui::Graphic> graphic) { m_Graphic = std::move(graphic); }

    int32_t Mask() const override { return 0x2000; }
    int32_t SelectMax() const override { return 1; }
    void OnValueChanged() override;

  protected:
    void OnRefreshData() override;

  private:
    platform::Handle<platform::ui::Graphic> m_Graphic;
};

// Both ways: the datum moves the dropdown, and a choice on the dropdown writes the index into the datum
// (stored and notified only when it changed). The listener is added once, at refresh, and removed when
// the bind is destroyed.
class UIDataBindDropdown : public UIDataBindSelectBase {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindDropdown>& f);
    platform::Handle<platform::ui::DropdownBase> GetDropdown() const { return m_Dropdown; }
    void SetDropdown(platform::Handle<platform::ui::DropdownBase> dropdown) {
        m_Dropdown = std::move(dropdown);
    }

    int32_t Mask() const override { return 0x4; }
    int32_t SelectMax() const override { return 1; }
    void OnValueChanged() override;
    void OnDestroy() override;

  protected:
    void OnRefreshData() override;

  private:
    void OnDropdownValueChanged(int index);

    platform::Handle<platform::ui::DropdownBase> m_Dropdown;
};

// The shared part of the fill, slider and scrollbar binds.
class UIDataBindTweenValue : public UIDataBindSelectBase {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindTweenValue>& f);
    float TweenSpeed() const { return m_TweenSpeed; }  // units per second
    void SetTweenSpeed(float speed) { m_TweenSpeed = speed; }
    ETweenType TweenType() const { return m_TweenType; }
    void SetTweenType(ETweenType type) { m_TweenType = type; }
    float TargetValue() const { return m_TargetValue; }
    bool PlayingTween() const { return m_PlayingTween; }

    int32_t Mask() const override { return 0x8; }
    int32_t SelectMax() const override { return 1; }
    void OnValueChanged() override;
    void Update() override;

  protected:
    void OnRefreshData() override;

    // Takes the component when missing; whether there is one.
    virtual bool HasComponent() = 0;
    virtual float CurrentValue() const = 0;
    virtual void ApplyValue(float value) = 0;
    virtual float RangeMin() const { return 0; }
    virtual float RangeMax() const { return 1; }

  private:
    void SetAtOnce(float value);

    float m_TweenSpeed = 0;
    ETweenType m_TweenType = ETweenType::DoubleWay;
    float m_TargetValue = 0;
    bool m_PlayingTween = false;
};

class UIDataBindImageFill : public UIDataBindTweenValue {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindImageFill>& f);
    platform::Handle<platform::ui::Image> GetImage() const { return m_Image; }
    void SetImage(platform::Handle<platform::ui::Image> image) { m_Image = std::move(image); }

  protected:
    bool HasComponent() override;
    float CurrentValue() const override;
    void ApplyValue(float value) override;

  private:
    platform::Handle<platform::ui::Image> m_Image;
};

class UIDataBindSlider : public UIDataBindTweenValue {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindSlider>& f);
    platform::Handle<platform::ui::Slider> GetSlider() const { return m_Slider; }
    void SetSlider(platform::Handle<platform::ui::Slider> slider) { m_Slider = std::move(slider); }

  protected:
    bool HasComponent() override;
    float CurrentValue() const override;
    void ApplyValue(float value) override;
    float RangeMin() const override;
    float RangeMax() const override;

  private:
    platform::Handle<platform::ui::Slider> m_Slider;
};

class UIDataBindScrollbar : public UIDataBindTweenValue {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindScrollbar>& f);
    platform::Handle<platform::ui::Scrollbar> GetScrollbar() const { return m_Scrollbar; }
    void SetScrollbar(platform::Handle<platform::ui::Scrollbar> scrollbar) {
        m_Scrollbar = std::move(scrollbar);
    }

  protected:
    bool HasComponent() override;
    float CurrentValue() const override;
    void ApplyValue(float value) override;

  private:
    platform::Handle<platform::ui::Scrollbar> m_Scrollbar;
};

// The shared part of the rectangle binds.
class UIDataBindRectBase : public UIDataBindSelectBase {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindRectBase>& f);
    platform::Handle<platform::RectTransform> GetRectTransform() const { return m_RectTransform; }
    void SetRectTransform(platform::Handle<platform::RectTransform> rect) {
        m_RectTransform = std::move(rect);
    }
    int32_t SelectMax() const override { return 1; }

  protected:
    void OnRefreshData() override { TakeOwn(m_RectTransform); }

    platform::Handle<platform::RectTransform> m_RectTransform;
};

class UIDataBindRectPos2 : public UIDataBindRectBase {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindRectPos2>& f);
    bool LocalPosition() const { return m_LocalPosition; }
    void SetLocalPosition(bool value) { m_LocalPosition = value; }
    int32_t Mask() const override { return 0x1000; }
    void OnValueChanged() override;

  private:
    bool m_LocalPosition = true;
};

class UIDataBindRectPos3 : public UIDataBindRectBase {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindRectPos3>& f);
    bool LocalPosition() const { return m_LocalPosition; }
    void SetLocalPosition(bool value) { m_LocalPosition = value; }
    int32_t Mask() const override { return 0x10; }
    void OnValueChanged() override;

  private:
    bool m_LocalPosition = true;
};

class UIDataBindRectRot1 : public UIDataBindRectBase {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindRectRot1>& f);
    Vector3 TargetRot() const { return m_TargetRot; }
    void SetTargetRot(Vector3 axis) { m_TargetRot = axis; }
    int32_t Mask() const override { return 0x8; }
    void OnValueChanged() override;

  private:
    Vector3 m_TargetRot{0, 0, 1};
};

class UIDataBindRectRot3 : public UIDataBindRectBase {
  public:
    int32_t Mask() const override { return 0x10; }
    void OnValueChanged() override;
};

class UIDataBindRectScale1 : public UIDataBindRectBase {
  public:
    static void DescribeFields(platform::FieldList<UIDataBindRectScale1>& f);
    Vector3 Target() const { return m_Target; }
    void SetTarget(Vector3 axis) { m_Target = axis; }
    int32_t Mask() const override { return 0x8; }
    void OnValueChanged() override;

  private:
    Vector3 m_Target{1, 0, 0};
};

class UIDataBindRectScale3 : public UIDataBindRectBase {
  public:
    int32_t Mask() const override { return 0x10; }
    void OnValueChanged() override;
};

class UIDataBindRectSize : public UIDataBindRectBase {
  public:
    int32_t Mask() const override { return 0x1000; }
    void OnValueChanged() override;
};

}  // namespace kavo
