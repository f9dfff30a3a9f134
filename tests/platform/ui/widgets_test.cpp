// The interface widgets: clamping, change events only on real change, clicks and interactability.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/scene/scene_graph.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/slider.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::SceneObject;
namespace ui = platform::ui;

class WidgetTest : public KavoTest {};

TEST_F(WidgetTest, SliderClampsAndRaisesOnlyOnRealChange) {
    auto slider = SceneObject::Create("S")->AddComponent<ui::Slider>();
    std::vector<float> raised;
    slider->onValueChanged.Add([&](float v) { raised.push_back(v); });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Step {
        float set;
        float value;
        bool raises;
    };
    const Step steps[] = {
        {0.5f, 0.5f, true}, {0.5f, 0.5f, false}, {7, 1, true},         {2, 1, false},
        {-3, 0, true},      {nan, 0, false},     {0.25f, 0.25f, true}, {nan, 0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.set);
        raised.clear();
        slider->SetValue(s.set);
        EXPECT_EQ(slider->Value(), s.value);
        EXPECT_EQ(raised.size(), s.raises ? 1u : 0u);
        if (s.raises && !raised.empty()) {
            EXPECT_EQ(raised[0], s.value);
        }
    }
}

TEST_F(WidgetTest, SliderRangeAndWholeNumbers) {
    auto slider = SceneObject::Create("S")->AddComponent<ui::Slider>();
    int raised = 0;
    slider->onValueChanged.Add([&](float) { ++raised; });
    slider->SetMaxValue(10);
    slider->SetValue(8);
    raised = 0;
    slider->SetMaxValue(5);  // the value follows the range, with the event
    EXPECT_EQ(slider->Value(), 5);
    EXPECT_EQ(raised, 1);
    slider->SetWholeNumbers(true);
    slider->SetValue(2.5f);  // half to even
    EXPECT_EQ(slider->Value(), 2);
    slider->SetValue(3.5f);
    EXPECT_EQ(slider->Value(), 4);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.8f);
    raised = 0;
    slider->SetValueWithoutNotify(1);
    EXPECT_EQ(slider->Value(), 1);
    EXPECT_EQ(raised, 0);
    slider->SetNormalizedValue(0.5f);
    EXPECT_EQ(slider->Value(), 2);  // 2.5 rounded half to even
    // A range with min above max: below min gives min, anything else max (no undefined clamp).
    slider->SetWholeNumbers(false);
    slider->SetMinValue(6);
    EXPECT_EQ(slider->Value(), 6);
    slider->SetValue(100);
    EXPECT_EQ(slider->Value(), 5);
    slider->SetMaxValue(6);
    EXPECT_EQ(slider->NormalizedValue(), 0);  // an empty range
}

TEST_F(WidgetTest, ButtonClicksOnlyWhenItCanBeUsed) {
    auto parent = SceneObject::Create("Panel");
    auto group = parent->AddComponent<ui::CanvasGroup>();
    auto button = SceneObject::Create("Ok", parent.Get())->AddComponent<ui::Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    EXPECT_TRUE(button->Click());

    button->SetInteractable(false);
    EXPECT_FALSE(button->Click());
    button->SetInteractable(true);
    group->SetInteractable(false);
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_FALSE(button->Click());
    group->SetEnabled(false);  // a disabled group does not count
    EXPECT_TRUE(button->Click());
    button->SetEnabled(false);
    EXPECT_FALSE(button->Click());
    button->SetEnabled(true);
    parent->SetActive(false);
    EXPECT_FALSE(button->Click());
    EXPECT_EQ(clicks, 2);
}

TEST_F(WidgetTest, FailingClickListenerIsLoggedAndTheOthersRun) {
    auto button = SceneObject::Create("Ok")->AddComponent<ui::Button>();
    int after = 0;
    button->onClick.Add([] { throw InvalidOperationError("listener broke"); });
    button->onClick.Add([&] { ++after; });
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(after, 1);
    EXPECT_EQ(log().Texts(platform::LogLevel::Error),
              (std::vector<std::string>{"kavo::InvalidOperationError: listener broke"}));
}

TEST_F(WidgetTest, FillAmountAndAlphaStayInRange) {
    auto o = SceneObject::Create("O");
    auto image = o->AddComponent<ui::Image>();
    auto group = o->AddComponent<ui::CanvasGroup>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {-1, 0}, {2, 1}, {nan, 0}};
    for (const auto& [in, out] : cases) {
        image->SetFillAmount(in);
        group->SetAlpha(in);
        EXPECT_EQ(image->FillAmount(), out);
        EXPECT_EQ(group->Alpha(), out);
    }
    EXPECT_EQ(image->GetColor(), kavo::Color::white());
    EXPECT_TRUE(image->RaycastTarget());
}

}  // namespace
}  // namespace kavo::test
