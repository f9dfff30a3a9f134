// The event binds, driven the way a player drives them: scripted input through the event system, and
// control values set as a control's user would.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "binding/ui_bind_event_table.h"
#include "binding/ui_event_bind_active.h"
#include "binding/ui_event_bind_change_data_value.h"
#include "binding/ui_event_bind_control.h"
#include "binding/ui_event_bind_pointer.h"
#include "binding/ui_event_bind_press.h"
#include "foundation/mgr_center.h"
#include "foundation/singleton_mgr.h"
#include "platform/core/id_source.h"
#include "platform/input/input.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {
namespace ui_event_binds_test {

using framework::UIEventBindPress;
using platform::Handle;
using platform::LogLevel;
using platform::SceneObject;
using platform::TransformKind;
using platform::input::ScriptedInput;
using K = EUIEventParamType;
namespace ui = platform::ui;

// Holds a canvas and the event table that links binds to events by name. A test places its nodes
// and binds, registers events, and only then calls Activate; input or control changes follow, and
// the handlers record what was raised.
class UIEventBindsTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        // A zero-size root at the origin: its children's anchored positions are screen pixels. It stays
        // inactive until Activate, so that its table connects every bind placed before.
        root = SceneObject::Create("Canvas", TransformKind::RectTransform);
        root->GetRectTransform()->SetSizeDelta({0, 0});
        root->SetActive(false);
        table = root->AddComponent<UIBindEventTable>();
    }

    // A raycast target of 80 x 40 pixels centred on `center`.
    Handle<SceneObject> Box(const std::string& name, Vector2 center = {100, 100}) {
        auto o = SceneObject::Create(name, root.Get(), TransformKind::RectTransform);
        o->GetRectTransform()->SetAnchoredPosition(center);
        // With the default centre the box covers x 60 to 140 and y 80 to 120, which decides
        // whether a scripted pointer is over it.
        o->GetRectTransform()->SetSizeDelta({80, 40});
        o->AddComponent<ui::Image>();
        return o;
    }
    // A bind of `eventName` on `node`.
    template <class Bind>
    Handle<Bind> AddBind(SceneObject& node, std::string eventName) {
        auto bind = node.AddComponent<Bind>();
        // The name is set while the root is still inactive, because the bind is connected to its
        // event by this name on activation.
        bind->m_EventName = std::move(eventName);
        return bind;
    }
    template <class... P>
    UIEventView<P...> Event(const std::string& name) {
        // The table keeps the event under its name, so callers can add a handler and drop the
        // returned view; later raises still reach the handler.
        UIEventView<P...> event(name);
        table->SetEvent(event.Event());
        return event;
    }
    void Activate() {
        root->SetActive(true);
        // Drops whatever was logged while connecting. Tests that check those messages, such as the
        // one for a missing control, activate the root directly instead.
        log().Clear();
    }
    void Step() { world().Step(1.0 / 60.0); }
    void RunQueued() {
        // Steps frame by frame until the scripted input is used up, so a whole gesture has been
        // delivered when this returns.
        while (ScriptedInput::Pending() > 0)
            Step();
    }
    void Tap(Vector2 at = {100, 100}) {
        ScriptedInput::Tap(at);
        RunQueued();
    }

    Handle<SceneObject> root;
    Handle<UIBindEventTable> table;
};

TEST_F(UIEventBindsTest, ClickBindsPassTheirParametersAndTestOnlyTheControlsOwnFlag) {
    auto ok = Box("Ok");
    auto button = ok->AddComponent<ui::Button>();
    AddBind<UIEventBindClick>(*ok, "Click");
    AddBind<UIEventBindClickInt>(*ok, "ClickInt")->m_ExtraParam = 7;
    AddBind<UIEventBindClickString>(*ok, "ClickString")->m_ExtraParam = "seven";
    AddBind<UIEventBindClickPointerData>(*ok, "ClickData");
    std::vector<std::string> calls;
    Event<>("Click").Add([&] { calls.push_back("click"); });
    Event<int32_t>("ClickInt").Add([&](int32_t v) { calls.push_back(std::to_string(v)); });
    Event<std::string>("ClickString").Add([&](const std::string& s) { calls.push_back(s); });
    Event<Object>("ClickData").Add([&](const Object& o) {
        // The bind wraps the event data as a shared pointer inside an Object, so the handler has
        // to unpack exactly that type.
        auto data = o.As<std::shared_ptr<ui::PointerEventData>>();
        calls.push_back(data->pointerPress == ok ? "record" : "other record");
    });
    Activate();

    Tap();
    // Four binds on one node answer a single tap, and the expected list also fixes their order as
    // the order of adding.
    EXPECT_EQ(calls, (std::vector<std::string>{"click", "7", "seven", "record"}));

    // An enclosing group that forbids interaction is not the control's own flag: the binds still raise.
    auto group = root->AddComponent<ui::CanvasGroup>();
    group->SetInteractable(false);
    calls.clear();
    Tap();
    EXPECT_EQ(calls.size(), 4u);

    // The group is opened again first, so that the button's own flag is the only thing left that
    // can stop the binds.
    root->GetComponent<ui::CanvasGroup>()->SetInteractable(true);
    button->SetInteractable(false);
    calls.clear();
    Tap();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log().Texts().empty());
}

TEST_F(UIEventBindsTest, SkipWhenDragIgnoresAGestureDuringADragAndDragBindsHaveNoSwitch) {
    // Each node takes the press (a button) and the drag (a drag bind), as a draggable item does.
    auto skipping = Box("Skipping", {100, 100});
    skipping->AddComponent<ui::Button>();
    AddBind<UIEventBindDrag>(*skipping, "Drag");
    // The one setting that differs between the two nodes; the second node leaves its up bind at
    // the default.
    AddBind<UIEventBindPointerUp>(*skipping, "Up")->m_SkipWhenDrag = true;
    AddBind<UIEventBindEndDrag>(*skipping, "EndDrag");
    auto plain = Box("Plain", {300, 100});
    plain->AddComponent<ui::Button>();
    AddBind<UIEventBindDrag>(*plain, "Drag");
    AddBind<UIEventBindPointerUp>(*plain, "Up");
    AddBind<UIEventBindEndDrag>(*plain, "EndDrag");
    AddBind<UIEventBindBeginDragPointerData>(*plain, "BeginData");
    std::vector<std::string> calls;
    // Both nodes use the same event names and so share these handlers. Clearing `calls` between
    // gestures is what tells the nodes apart.
    Event<>("Up").Add([&] { calls.push_back("up"); });
    Event<>("Drag").Add([&] { calls.push_back("drag"); });
    Event<>("EndDrag").Add([&] { calls.push_back("end drag"); });
    Event<Object>("BeginData").Add([&](const Object& o) {
        // Records the flag at the moment of the raise. At the start of a drag it is still false,
        // so "not yet" is expected.
        calls.push_back(o.As<std::shared_ptr<ui::PointerEventData>>()->dragging ? "dragging" : "not yet");
    });
    Activate();

    // Four moves give four "drag" entries. The pointer ends at y 140, outside the box, and the
    // node still gets the end of the drag.
    ScriptedInput::Drag({100, 100}, {100, 140}, 4);
    RunQueued();
    // The drag is in progress at the pointer up: the skipping up bind ignores it.
    EXPECT_EQ(calls, (std::vector<std::string>{"drag", "drag", "drag", "drag", "end drag"}));

    calls.clear();
    ScriptedInput::Drag({300, 100}, {300, 140}, 4);
    RunQueued();
    // The pointer up comes before the end of the drag. That order is why the drag still counts as
    // in progress when the up bind is asked, and why the switch matters there.
    EXPECT_EQ(calls, (std::vector<std::string>{"not yet", "drag", "drag", "drag", "drag", "up", "end drag"}));

    calls.clear();
    Tap({100, 100});  // no drag: the skipping bind raises
    EXPECT_EQ(calls, (std::vector<std::string>{"up"}));
}

TEST_F(UIEventBindsTest, ControlBindsForwardNewValuesWhileEnabled) {
    auto node = Box("Controls");
    auto toggle = node->AddComponent<ui::Toggle>();
    auto toggleBind = AddBind<UIEventBindToggle>(*node, "Toggle");
    auto sliderNode = Box("Slider");
    auto slider = sliderNode->AddComponent<ui::Slider>();
    AddBind<UIEventBindSlider>(*sliderNode, "Slider");
    auto scrollNode = Box("Scrollbar");
    auto scrollbar = scrollNode->AddComponent<ui::Scrollbar>();
    AddBind<UIEventBindScrollbar>(*scrollNode, "Scrollbar");
    auto dropNode = Box("Dropdown");
    auto dropdown = dropNode->AddComponent<ui::RichDropdown>();
    // Three options make 2 the last valid index, which is the value set below.
    dropdown->AddOptions({"a", "b", "c"});
    AddBind<UIEventBindDropdownRich>(*dropNode, "Dropdown");
    auto inputNode = Box("Input");
    auto input = inputNode->AddComponent<ui::InputField>();
    // Two binds watch the same field: one follows each change of the text, the other the end of
    // editing.
    AddBind<UIEventBindInputField>(*inputNode, "Typed");
    AddBind<UIEventBindInputFieldEnd>(*inputNode, "Ended");

    std::vector<std::string> calls;
    Event<bool>("Toggle").Add([&](bool on) { calls.push_back(on ? "on" : "off"); });
    Event<float>("Slider").Add([&](float v) { calls.push_back("slider " + std::to_string(v)); });
    Event<float>("Scrollbar").Add([&](float v) { calls.push_back("scrollbar " + std::to_string(v)); });
    Event<int32_t>("Dropdown").Add([&](int32_t i) { calls.push_back("option " + std::to_string(i)); });
    Event<std::string>("Typed").Add([&](const std::string& s) { calls.push_back("typed " + s); });
    Event<std::string>("Ended").Add([&](const std::string& s) { calls.push_back("ended " + s); });
    Activate();

    toggle->SetIsOn(true);
    slider->SetValue(0.5f);
    scrollbar->SetValue(0.25f);
    dropdown->SetValue(2);
    input->ActivateInputField();
    input->Type("hi");
    input->EndEdit();
    // Typing "hi" raises once per character with the text so far, then once at the end. The floats
    // 0.5 and 0.25 are exact in binary, so their six-digit texts are stable.
    EXPECT_EQ(calls, (std::vector<std::string>{"on", "slider 0.500000", "scrollbar 0.250000", "option 2",
                                               "typed h", "typed hi", "ended hi"}));

    calls.clear();
    toggleBind->SetEnabled(false);
    // Turns the toggle off unseen, so that setting it on again below is a real change. The missed
    // "off" is not made up for when the bind is enabled: only "on" arrives.
    toggle->SetIsOn(false);
    EXPECT_TRUE(calls.empty());
    toggleBind->SetEnabled(true);
    toggle->SetIsOn(true);
    EXPECT_EQ(calls, std::vector<std::string>{"on"});
    EXPECT_TRUE(log().Texts().empty());
}

TEST_F(UIEventBindsTest, WrongShapesAndMissingControlsAreLoggedAndRaiseNothing) {
    auto node = Box("Toggle");
    auto toggle = node->AddComponent<ui::Toggle>();
    AddBind<UIEventBindToggle>(*node, "Flag");
    auto bare = Box("Bare");
    AddBind<UIEventBindSlider>(*bare, "Value");
    int calls = 0;
    Event<int32_t>("Flag").Add([&](int32_t) { ++calls; });  // authored with the wrong kind
    // The right type this time, but its bind sits on a node without a Slider, so the failure is
    // the missing control and not the shape.
    Event<float>("Value");
    // Activated directly, because Activate would clear the connection error checked next.
    root->SetActive(true);

    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"Bare: UIEventBindSlider needs a Slider on its node"});
    // Cleared so that the count below covers only the errors raised by the two toggle changes.
    log().Clear();
    toggle->SetIsOn(true);
    toggle->SetIsOn(false);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log().Count(LogLevel::Error), 2u);  // one shape error per trigger
    // The toggle raises with bool on an int32_t event. The expected part reads 0 parameters
    // because an event made in code has an empty kind list.
    EXPECT_EQ(log().Texts().front(),
              "调用 当前事件 Flag 参数不一致 -- 当前使用参数: bool 请使用: 参数个数:0");
}

TEST_F(UIEventBindsTest, ActiveBindRaisesItsObjectOnEveryEnableAndDisable) {
    auto panel = Box("Panel");
    auto bind = AddBind<UIEventBindActive>(*panel, "Shown");
    std::vector<std::string> calls;
    Event<Handle<SceneObject>, bool>("Shown").Add([&](const Handle<SceneObject>& o, bool active) {
        calls.push_back(o->Name() + (active ? " on" : " off"));
    });
    // The first "on" comes from activating the root, so it needs no change on the panel itself.
    root->SetActive(true);
    panel->SetActive(false);
    panel->SetActive(true);
    // Disabling only the bind, with its object still active, also raises "off": the flag follows
    // the bind's own enabled state.
    bind->SetEnabled(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"Panel on", "Panel off", "Panel on", "Panel off"}));
}

TEST_F(UIEventBindsTest, ChangeDataValueBindFollowsTheChangeBindUntilDestroyed) {
    auto tab = Box("Tab");
    auto change = tab->AddComponent<UIDataBindChange>();
    auto bind = AddBind<UIEventBindChangeDataValue>(*tab, "Changed");
    int calls = 0;
    Event<>("Changed").Add([&] { ++calls; });
    Activate();
    Step();  // Start
    change->OnChangeDataValueAction.Invoke();
    EXPECT_EQ(calls, 1);
    // One subscription after activation and Start, so a single invoke gives a single call.
    EXPECT_EQ(change->OnChangeDataValueAction.Count(), 1);

    // Destroyed at once and not at the end of the frame, so the next invoke already finds the list
    // empty and the count stays at 1.
    platform::DestroyImmediate(bind.Get());
    change->OnChangeDataValueAction.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(change->OnChangeDataValueAction.Count(), 0);
}

// The long press, on a registered countdown service and a clock of 1/8 s frames (one tick each).
class UIEventBindPressTest : public UIEventBindsTest {
  protected:
    void SetUp() override {
        UIEventBindsTest::SetUp();
        IdSource::Default().Reset();
        SingletonMgr::Initialize();
        // The countdown service has to be registered before any press, since it drives the bind's
        // timing. The singletons are initialised before it is first fetched.
        ASSERT_TRUE(MgrCenter::Inst()->Register(CountDownMgr::Inst()).Result());
        node = Box("Hold");
        selectable = node->AddComponent<ui::Button>();
        press = AddBind<UIEventBindPress>(*node, "Press");
        Event<>("Press").Add([this] { ++fired; });
        Activate();
    }
    void TearDown() override {
        UIEventBindsTest::TearDown();
        // The default id source outlives the fixture, so it is reset here as in SetUp to keep ids
        // from carrying over into other tests.
        IdSource::Default().Reset();
    }
    // An eighth of a second is exact in binary, so frame times add up without rounding: 8 frames
    // are exactly 1 s and 9 are 1.125 s.
    void Tick(int frames = 1) { Frames(frames, 0.125); }

    Handle<SceneObject> node;
    Handle<ui::Button> selectable;
    Handle<UIEventBindPress> press;
    // Raised by the handler of "Press"; the table test sets it back to 0 for each row.
    int fired = 0;
};

TEST_F(UIEventBindPressTest, ALongPressFiresOnceWhenHeldStillLongEnough) {
    // One press gesture and the number of raises it must give. Positions are screen pixels, and
    // the press itself is always at the centre of the box.
    struct Case {
        const char* what;
        float pressTime;
        int holdFrames;  // frames of 1/8 s between press and release
        Vector2 moveTo;  // where the pointer is while held
        bool exitAndReturn;
        bool skipExit;
        bool interactable;
        int expected;
    };
    // The distance limit holds per axis: (150, 150) is 50 px off on both x and y, about 71 px in a
    // straight line, and still fires, while 51 px on one axis does not. That point is also outside
    // the box, so leaving it does not cancel a press unless `skipExit` is set.
    const Case cases[] = {
        {"immediate", 0, 2, {100, 100}, false, false, true, 1},
        {"held 1.125 s", 1, 9, {100, 100}, false, false, true, 1},
        {"held 2.5 s still fires once", 1, 20, {100, 100}, false, false, true, 1},
        {"released at 0.875 s", 1, 7, {100, 100}, false, false, true, 0},
        {"51 px away on x", 1, 9, {151, 100}, false, false, true, 0},
        {"51 px away on y", 1, 9, {100, 49}, false, false, true, 0},
        {"exactly 50 px away", 1, 9, {150, 150}, false, false, true, 1},
        {"left and came back, skipping exits", 1, 9, {100, 100}, true, true, true, 0},
        {"left and came back", 1, 9, {100, 100}, true, false, true, 1},
        {"not interactable", 1, 9, {100, 100}, false, false, false, 0},
    };
    for (const Case& c : cases) {
        fired = 0;
        // One bind serves all rows, so its settings are written again before each press.
        press->m_PressTime = c.pressTime;
        press->m_SkipExit = c.skipExit;
        selectable->SetInteractable(c.interactable);
        ScriptedInput::Press({100, 100});
        Tick();
        int held = 0;
        if (c.exitAndReturn) {
            // Well outside the box, for one frame, so the node sees an exit and then a return.
            ScriptedInput::MoveTo({500, 500});
            Tick();
            ++held;
        }
        ScriptedInput::MoveTo(c.moveTo);
        Tick();
        // Fills up the rest of the hold, counting the frame of the move just made. A plain row of
        // 9 runs 1 + 8 frames; with the exit it runs 1 + 1 + 7, so both last equally long.
        Tick(c.holdFrames - ++held);
        ScriptedInput::Release(c.moveTo);
        Tick();
        Tick(8);  // nothing comes late either
        EXPECT_EQ(fired, c.expected) << c.what;
        // Puts the pointer back on the box for a frame, so the next row does not start from this
        // row's last position.
        ScriptedInput::MoveTo({100, 100});
        Tick();
    }
    EXPECT_TRUE(log().Texts(LogLevel::Error).empty());
}

TEST_F(UIEventBindPressTest, DisablingMidPressDropsTheCountdownAndTheNextPressWorks) {
    press->m_PressTime = 1;
    ScriptedInput::Press({100, 100});
    // Half of the 1 s press time, so the countdown is still running when the bind is disabled.
    Tick(4);
    press->SetEnabled(false);
    // Brings the total to 12 frames, or 1.5 s, well past the moment at which a surviving countdown
    // would have fired.
    Tick(8);
    EXPECT_EQ(fired, 0);
    // The button is let go while the bind is off, so the press after enabling is a fresh gesture.
    ScriptedInput::Release({100, 100});
    Tick();

    press->SetEnabled(true);
    ScriptedInput::Press({100, 100});
    // The first of these nine frames takes the press, and the remaining eight make up the full
    // second.
    Tick(9);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(log().Texts(LogLevel::Error).empty());
}

// A long press whose own work fails.
class FailingPress : public UIEventBindPress {
  public:
    // Replaces the raise itself, so the exception starts where a real handler's would and passes
    // through the bind into the countdown service.
    void OnUIEvent() override { throw std::runtime_error("press failed"); }
};

TEST_F(UIEventBindPressTest, AFailingPressIsLoggedAndThrownOnWithoutStoppingTheService) {
    // Both binds share the node, so the fixture's own is switched off; otherwise it would answer
    // the same press and count in `fired`.
    press->SetEnabled(false);
    auto failing = node->AddComponent<FailingPress>();
    failing->m_PressTime = 1;
    ScriptedInput::Press({100, 100});
    Tick(9);
    // Logged by the bind, and again by the countdown service that caught it.
    EXPECT_EQ(log().Count(LogLevel::Error), 2u);
    ScriptedInput::Release({100, 100});
    Tick();

    // The service goes on: the next long press of a working bind still fires.
    failing->SetEnabled(false);
    press->SetEnabled(true);
    press->m_PressTime = 1;
    ScriptedInput::Press({100, 100});
    Tick(9);
    // Only the working bind adds to `fired`, and it was off during the failure, so the single
    // count comes from this second press.
    EXPECT_EQ(fired, 1);
}

}  // namespace ui_event_binds_test
}  // namespace
}  // namespace kavo
