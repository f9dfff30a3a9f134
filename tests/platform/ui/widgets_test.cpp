// The interface widgets: clamping, change events only on real change, clicks and interactability.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/member_table.h"
#include "platform/render/material.h"
#include "platform/scene/scene_graph.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::SceneObject;
namespace ui = platform::ui;

// Adds nothing to the base fixture; widgets are created directly in each test, most of them
// without a canvas or a rect.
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
    // The rows depend on their order, because each starts from the value the previous one left.
    // Setting 2 raises nothing only because 7 was already clamped to 1. NaN counts as the minimum:
    // after -3 the value is 0 already and nothing is raised, after 0.25 it is a real change to 0.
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
        // A failed EXPECT does not end the test, so the emptiness check keeps raised[0] from being
        // read when the event did not come.
        if (s.raises && !raised.empty()) {
            EXPECT_EQ(raised[0], s.value);
        }
    }
}

TEST_F(WidgetTest, SliderRangeAndWholeNumbers) {
    auto slider = SceneObject::Create("S")->AddComponent<ui::Slider>();
    int raised = 0;
    slider->onValueChanged.Add([&](float) { ++raised; });
    // The range starts as 0 to 1, so it must be widened before 8 can be set without being clamped.
    slider->SetMaxValue(10);
    slider->SetValue(8);
    // Widening the range and setting 8 may have raised the event, so the count restarts here to
    // measure the range change alone.
    raised = 0;
    slider->SetMaxValue(5);  // the value follows the range, with the event
    EXPECT_EQ(slider->Value(), 5);
    EXPECT_EQ(raised, 1);
    slider->SetWholeNumbers(true);
    slider->SetValue(2.5f);  // half to even
    EXPECT_EQ(slider->Value(), 2);
    slider->SetValue(3.5f);
    EXPECT_EQ(slider->Value(), 4);
    // 4 on a range of 0 to 5 is 0.8.
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.8f);
    raised = 0;
    slider->SetValueWithoutNotify(1);
    EXPECT_EQ(slider->Value(), 1);
    EXPECT_EQ(raised, 0);
    slider->SetNormalizedValue(0.5f);
    EXPECT_EQ(slider->Value(), 2);  // 2.5 rounded half to even
    // A range with min above max: below min gives min, anything else max (no undefined clamp).
    slider->SetWholeNumbers(false);
    // The range is now 6 to 5. The current value 2 is below the minimum and becomes 6; 100 is not
    // below it and so becomes the maximum, 5.
    slider->SetMinValue(6);
    EXPECT_EQ(slider->Value(), 6);
    slider->SetValue(100);
    EXPECT_EQ(slider->Value(), 5);
    // With both ends at 6 the normalized value would be 0 / 0; the slider answers 0 instead.
    slider->SetMaxValue(6);
    EXPECT_EQ(slider->NormalizedValue(), 0);  // an empty range
}

TEST_F(WidgetTest, ButtonClicksOnlyWhenItCanBeUsed) {
    auto parent = SceneObject::Create("Panel");
    auto group = parent->AddComponent<ui::CanvasGroup>();
    auto button = SceneObject::Create("Ok", parent.Get())->AddComponent<ui::Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    // Click reports whether the button accepted it. Each block below closes one gate, expects a
    // refusal and opens the gate again before the next, so a refusal has one cause only.
    EXPECT_TRUE(button->Click());

    button->SetInteractable(false);
    EXPECT_FALSE(button->Click());
    button->SetInteractable(true);
    // The group is on the parent: a button is usable only if the groups above it allow it as well
    // as its own flag.
    group->SetInteractable(false);
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_FALSE(button->Click());
    group->SetEnabled(false);  // a disabled group does not count
    EXPECT_TRUE(button->Click());
    button->SetEnabled(false);
    EXPECT_FALSE(button->Click());
    button->SetEnabled(true);
    // The button's own flags are all good here; it is the inactive parent that makes it refuse.
    parent->SetActive(false);
    EXPECT_FALSE(button->Click());
    // Just the two accepted clicks, the first one and the one with the group disabled, reached the
    // listener.
    EXPECT_EQ(clicks, 2);
}

TEST_F(WidgetTest, FailingClickListenerIsLoggedAndTheOthersRun) {
    auto button = SceneObject::Create("Ok")->AddComponent<ui::Button>();
    int after = 0;
    // The failing listener is added first, so the second one running shows that the exception was
    // caught per listener. Click still returns true: the button did accept the click.
    button->onClick.Add([] { throw InvalidOperationError("listener broke"); });
    button->onClick.Add([&] { ++after; });
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(after, 1);
    EXPECT_EQ(log().Texts(platform::LogLevel::Error),
              (std::vector<std::string>{"kavo::InvalidOperationError: listener broke"}));
}

// What a graphic asks for is rebuilt at the next canvas update, without anyone calling Rebuild: its mesh
// and the material it renders with (through its material modifiers).
TEST_F(WidgetTest, TheCanvasUpdateRebuildsWhatAGraphicAskedFor) {
    auto image = SceneObject::Create("I", platform::TransformKind::RectTransform)->AddComponent<ui::Image>();
    // The first update gives the image its default material; before it there may be none to
    // compare with.
    Frames(1);
    ASSERT_NE(image->RenderedMaterial(), nullptr);
    EXPECT_EQ(image->RenderedMaterial()->ShaderName(), "UI/Default");
    auto material = std::make_shared<platform::render::Material>("Test/Tint");
    // The handle shares ownership with the local pointer, so the address can be compared after the
    // update.
    image->SetMaterial(platform::Handle<platform::render::Material>(material));
    image->SetColor(Color::red());
    EXPECT_NE(image->RenderedMaterial(), material.get());  // not before the canvas update
    Frames(1);
    EXPECT_EQ(image->RenderedMaterial(), material.get());
    ASSERT_FALSE(image->Mesh().Vertices().empty());
    EXPECT_EQ(image->Mesh().Vertices()[0].color, Color::red());
    EXPECT_EQ(image->MaterialDirtyCount(), 0);

    // A disabled graphic waits until it is enabled again.
    image->SetEnabled(false);
    // The colour is stored at once but the mesh keeps red, because the rebuild is held back while
    // the graphic is disabled. Enabling it lets the next update bring in blue.
    image->SetColor(Color::blue());
    Frames(1);
    EXPECT_EQ(image->Mesh().Vertices()[0].color, Color::red());
    image->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(image->Mesh().Vertices()[0].color, Color::blue());

    // One destroyed with a request pending leaves the queue.
    image->SetColor(Color::green());
    // The object goes away immediately, with the green request still queued. If the entry stayed,
    // the next update would reach a graphic that no longer exists. From here on image must not be
    // used.
    platform::DestroyImmediate(image->GetSceneObject());
    Frames(1);
    EXPECT_EQ(platform::layout::CanvasUpdateRegistry::Instance().GraphicQueueCount(), 0);
}

TEST_F(WidgetTest, FillAmountAndAlphaStayInRange) {
    auto o = SceneObject::Create("O");
    auto image = o->AddComponent<ui::Image>();
    auto group = o->AddComponent<ui::CanvasGroup>();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both setters share one rule: clamp to 0 to 1, and take NaN as 0. NaN needs its own care
    // because it compares false with both bounds and would slip through a plain clamp.
    const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {-1, 0}, {2, 1}, {nan, 0}};
    for (const auto& [in, out] : cases) {
        image->SetFillAmount(in);
        group->SetAlpha(in);
        EXPECT_EQ(image->FillAmount(), out);
        EXPECT_EQ(group->Alpha(), out);
    }
    // Neither the fill amount nor the group's alpha is written into the image's own colour.
    EXPECT_EQ(image->GetColor(), kavo::Color::white());
    EXPECT_TRUE(image->RaycastTarget());
}

// Every control's value and change event, found by name and type in the class table as a bind finds them:
// a boxed write raises the event once, the same value again raises nothing, the plain setter without
// notify raises nothing.
TEST_F(WidgetTest, ControlValuesAndEventsAreInTheClassTable) {
    auto o = SceneObject::Create("Controls");
    auto dropdown = o->AddComponent<ui::RichDropdown>();
    // The options have to exist before the table writes 2, since a dropdown limits its value to
    // the options it has.
    dropdown->AddOptions({"a", "b", "c"});
    int count = 0;
    // The inner lambda takes any arguments, so one counter serves events with bool, float, int and
    // string parameters. It refers to the local count, which all the controls share.
    auto counter = [&](auto& list) { list.Add([&](auto&&...) { ++count; }); };
    auto toggle = o->AddComponent<ui::Toggle>();
    auto slider = o->AddComponent<ui::Slider>();
    auto scrollbar = o->AddComponent<ui::Scrollbar>();
    auto field = o->AddComponent<ui::InputField>();
    auto richField = o->AddComponent<ui::RichInputField>();
    // Two things make a row meaningful: value must differ from what the control starts with, or
    // the first write would raise nothing, and withoutNotify must set yet another value, or its
    // silence would prove nothing. The slider, for example, goes from 0 to 0.5 and then to 0.1.
    struct Row {
        RefObject* control;
        const char* property;
        const TypeInfo* type;
        const char* event;
        Object value;
        std::function<void()> withoutNotify;
    };
    const Row rows[] = {
        {toggle.Get(), "isOn", &TypeOf<bool>(), "onValueChanged", Object(true),
         [&] { toggle->SetIsOnWithoutNotify(false); }},
        {slider.Get(), "value", &TypeOf<float>(), "onValueChanged", Object(0.5f),
         [&] { slider->SetValueWithoutNotify(0.1f); }},
        {scrollbar.Get(), "value", &TypeOf<float>(), "onValueChanged", Object(0.75f),
         [&] { scrollbar->SetValueWithoutNotify(0); }},
        {dropdown.Get(), "value", &TypeOf<int>(), "onValueChanged", Object(2),
         [&] { dropdown->SetValueWithoutNotify(0); }},
        {field.Get(), "text", &TypeOf<std::string>(), "onValueChanged", Object(std::string("hi")),
         [&] { field->SetTextWithoutNotify(""); }},
        {richField.Get(), "text", &TypeOf<std::string>(), "onValueChanged", Object(std::string("<b>hi</b>")),
         [&] { richField->SetTextWithoutNotify(""); }},
    };
    counter(toggle->onValueChanged);
    counter(slider->onValueChanged);
    counter(scrollbar->onValueChanged);
    counter(dropdown->onValueChanged);
    counter(field->onValueChanged);
    counter(richField->onValueChanged);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.control->GetType().Name());
        // The lookup uses the control's runtime type, reached through the base pointer, just as
        // code that knows only names would do it. The asserts stop the test before a missing entry
        // is dereferenced.
        const PropertyInfo* p = MemberTable::FindProperty(r.control->GetType(), r.property);
        ASSERT_NE(p, nullptr);
        // Types are compared by address, which relies on one TypeInfo object per type.
        EXPECT_EQ(&p->ValueType(), r.type);
        const EventInfo* e = MemberTable::FindEvent(r.control->GetType(), r.event);
        ASSERT_NE(e, nullptr);
        // The property itself names the event that announces its changes, and it must be the same
        // entry that the lookup by name returns.
        EXPECT_EQ(p->ChangeEvent(), e);
        // Restarting the count for each row keeps the earlier controls out of it.
        count = 0;
        p->SetValue(r.control, r.value);
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(p->GetValue(r.control) == r.value);
        p->SetValue(r.control, r.value);
        EXPECT_EQ(count, 1);
        r.withoutNotify();
        EXPECT_EQ(count, 1);
    }
    // Here the signature is part of the lookup, so these also check the parameter types of the two
    // events that belong to no value.
    EXPECT_NE((MemberTable::FindEvent<void(const std::string&)>(TypeOf<ui::InputField>(), "onEndEdit")),
              nullptr);
    EXPECT_NE((MemberTable::FindEvent<void()>(TypeOf<ui::Button>(), "onClick")), nullptr);
}

TEST_F(WidgetTest, DropdownScrollbarAndInputFieldRules) {
    auto o = SceneObject::Create("O");
    auto dropdown = o->AddComponent<ui::Dropdown>();
    std::vector<int> chosen;
    dropdown->onValueChanged.Add([&](int v) { chosen.push_back(v); });
    dropdown->SetValue(2);  // no options: ignored
    EXPECT_EQ(dropdown->Value(), 0);
    dropdown->AddOptions({"a", "b", "c"});
    auto caption = SceneObject::Create("Caption", o.Get())->AddComponent<ui::Text>();
    // A caption is filled as soon as it is assigned, with the option currently chosen, not only at
    // the next change.
    dropdown->SetCaptionText(caption);
    EXPECT_EQ(caption->GetText(), "a");
    dropdown->SetValue(7);  // clamped to 2, a real change
    dropdown->SetValue(9);  // clamped to 2 again: nothing
    // Clamped to 0, which differs from 2 and so is the second and last change reported.
    dropdown->SetValue(-1);
    EXPECT_EQ(chosen, (std::vector<int>{2, 0}));
    // Silent means without the event only; the caption still follows the value.
    dropdown->SetValueWithoutNotify(1);
    EXPECT_EQ(caption->GetText(), "b");
    // The value was 1 and just one option is left, so it falls back to 0 without reaching the
    // listener.
    dropdown->SetOptions({{"only", {}}});  // clamps silently
    EXPECT_EQ(dropdown->Value(), 0);
    EXPECT_EQ(chosen.size(), 2u);

    auto scrollbar = o->AddComponent<ui::Scrollbar>();
    // Value and size are each limited to 0 to 1: 3 becomes 1 and -1 becomes 0.
    scrollbar->SetValue(3);
    scrollbar->SetSize(-1);
    EXPECT_EQ(scrollbar->Value(), 1);
    EXPECT_EQ(scrollbar->Size(), 0);

    auto field = o->AddComponent<ui::InputField>();
    std::vector<std::string> changes;
    field->onValueChanged.Add([&](const std::string& t) { changes.push_back(t); });
    field->SetCharacterLimit(3);
    // Four characters are typed and three fit; the return value is the number accepted. Each of
    // them takes three bytes in UTF-8, so a limit counted in bytes would have let only the first
    // one in.
    EXPECT_EQ(field->Type("下载中了"), 3);  // code points, one change per keystroke
    EXPECT_EQ(changes, (std::vector<std::string>{"下", "下载", "下载中"}));
    // The limit also cuts text that is set as a whole, not just typed text.
    field->SetText("abcdef");
    EXPECT_EQ(field->GetText(), "abc");
    field->SetInteractable(false);
    EXPECT_EQ(field->Type("x"), 0);
}

TEST_F(WidgetTest, LabelsMeasureTheirVisibleText) {
    auto o = SceneObject::Create("O");
    auto plain = o->AddComponent<ui::Text>();
    auto rich = SceneObject::Create("R")->AddComponent<ui::RichText>();
    plain->SetFontSize(20);
    rich->SetFontSize(20);
    plain->SetText("<b>ab</b>\nc");
    rich->SetText("<color=red>下载</color>\n<b>c</b> < d");
    // A character is half the font size wide, 10 here, and the widest line decides. The first line
    // is 3 + 2 + 4 = 9 characters with its tags. Two lines of 20 give the height of 40.
    EXPECT_EQ(plain->PreferredWidth(), 9 * 10);  // tags count as characters
    EXPECT_EQ(plain->PreferredHeight(), 40);
    // Known tags are dropped, while the lone "<" stays because it opens no tag. That makes the
    // second line the widest, with 5 characters including the spaces.
    EXPECT_EQ(rich->VisibleText(), "下载\nc < d");
    EXPECT_EQ(rich->PreferredWidth(), 5 * 10);
    EXPECT_EQ(rich->PreferredHeight(), 40);
}

TEST_F(WidgetTest, AnimationRecordsPlaysAndEndsClips) {
    auto o = SceneObject::Create("O");
    auto anim = o->AddComponent<ui::Animation>();
    // The fields are name, length in seconds and whether the clip loops.
    anim->AddClip({"open", 0.5f, false});
    anim->AddClip({"idle", 1, true});
    anim->SetClip("open");
    anim->SetSpeed(2);  // the default clip plays for 0.25 s
    Frames(1);          // Start plays the default clip
    EXPECT_TRUE(anim->IsPlaying("open"));
    // At 60 frames a second 0.25 s takes 15 frames, so 20 more are past the end and the clip has
    // stopped by itself.
    Frames(20);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_TRUE(anim->Play("idle"));
    // An unknown name is refused and does not disturb the clip that is playing.
    EXPECT_FALSE(anim->Play("missing"));
    Frames(120);
    EXPECT_TRUE(anim->IsPlaying("idle"));  // a loop plays until stopped
    anim->Stop("open");                    // not playing: nothing
    anim->Stop("idle");
    // The record holds only what was really started or stopped by a call: no entry for "open"
    // running out, for the missing clip, or for stopping a clip that was not playing.
    EXPECT_EQ(anim->Record(), (std::vector<std::string>{"play:open", "play:idle", "stop:idle"}));
}

}  // namespace
}  // namespace kavo::test
