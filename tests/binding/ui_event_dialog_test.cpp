// End to end: a dialog template loaded from its document, with a root event table and a nested part with
// its own, driven by scripted input; game code subscribes to the events it finds by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/ui_bind_event_table.h"
#include "binding/ui_event_base_helper.h"
#include "binding/ui_event_bind_press.h"
#include "foundation/mgr_center.h"
#include "foundation/singleton_mgr.h"
#include "platform/core/id_source.h"
#include "platform/document/document.h"
#include "platform/input/input.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::Handle;
using platform::LogLevel;
using platform::SceneObject;
using platform::input::ScriptedInput;
namespace ui = platform::ui;

// A raycast target of 80 x 40 pixels at (x, y) with the given extra components.
std::string Node(const std::string& name, int x, int y, const std::string& components, bool active = true) {
    // The components text is always preceded by a comma after the Image entry, so it must hold at
    // least one component object; an empty string would leave a trailing comma in the JSON array.
    // Several components are passed as one string, separated by commas.
    return R"({"name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "rectTransform": {"anchoredPosition": [)" + std::to_string(x) + ", " + std::to_string(y) +
           R"(, 0], "sizeDelta": [80, 40]}, "components": [{"type": "Image"}, )" + components + "]}";
}

// The binders name their event through m_EventName, and the tables declare the parameter types
// that subscribers have to match. Node centres lie at least 200 pixels apart while a node is 80 x
// 40, so a tap on one centre cannot touch a neighbour. Body starts inactive, which makes the first
// SetActive(true) a real change.
const std::string kDialog =
    R"({"objects": [{"name": "Dialog", "rectTransform": {"sizeDelta": [0, 0]},
    "components": [{"type": "UIBindEventTable", "fields": {"m_EventDic": [
        {"m_EventName": "OnOk", "AllEventParamType": []},
        {"m_EventName": "OnName", "AllEventParamType": ["String"]},
        {"m_EventName": "OnVolume", "AllEventParamType": ["Float"]},
        {"m_EventName": "OnShown", "AllEventParamType": ["EngineSceneObject", "Bool"]},
        {"m_EventName": "OnHold", "AllEventParamType": []}]}}],
    "children": [)" +
    Node("Ok", 100, 100,
         R"({"type": "Button"}, {"type": "UIEventBindClick", "fields": {"m_EventName": "OnOk"}})") +
    ", " +
    Node(
        "Name", 300, 100,
        R"({"type": "InputField"}, {"type": "UIEventBindInputFieldEnd", "fields": {"m_EventName": "OnName"}})") +
    ", " +
    Node("Volume", 100, 300,
         R"({"type": "Slider"}, {"type": "UIEventBindSlider", "fields": {"m_EventName": "OnVolume"}})") +
    ", " +
    Node(
        "Hold", 300, 300,
        R"({"type": "Button"}, {"type": "UIEventBindPress", "fields": {"m_EventName": "OnHold", "m_PressTime": 1}})") +
    ", " +
    Node("Body", 700, 700, R"({"type": "UIEventBindActive", "fields": {"m_EventName": "OnShown"}})", false) +
    R"(,
        {"name": "Options", "rectTransform": {"sizeDelta": [0, 0]},
         "components": [{"type": "UIBindEventTable", "fields": {"m_EventDic": [
             {"m_EventName": "OnMute", "AllEventParamType": ["Bool"]}]}}],
         "children": [)" +
    Node("Mute", 500, 100,
         R"({"type": "Toggle"}, {"type": "UIEventBindToggle", "fields": {"m_EventName": "OnMute"}})") +
    "]}]}]}";

class UIEventDialogTest : public test::KavoTest {
  protected:
    // The countdown manager is registered before the document is loaded, so the service is in
    // place when the press binder comes to life. A failed ASSERT here ends SetUp and makes gtest
    // skip the test body, which would otherwise use empty handles.
    void SetUp() override {
        KavoTest::SetUp();
        IdSource::Default().Reset();
        SingletonMgr::Initialize();
        ASSERT_TRUE(MgrCenter::Inst()->Register(CountDownMgr::Inst()).Result());
        dialog = platform::LoadDocumentText(kDialog, "Dialog.doc");
        table = dialog->GetComponent<UIBindEventTable>();
        options = dialog->Find("Options")->GetComponent<UIBindEventTable>();
        // Clearing here lets a test demand an empty log and so catch any line its own steps cause.
        log().Clear();  // the service's start-up lines
    }
    // The ids are reset after the base class has torn down, so ids taken during that teardown do
    // not carry over into the next test.
    void TearDown() override {
        KavoTest::TearDown();
        IdSource::Default().Reset();
    }
    // Scripted input is queued and consumed by frames. The loop steps until the queue is empty, so
    // callbacks caused by the input have run when it returns.
    void RunQueued() {
        while (ScriptedInput::Pending() > 0)
            Frames(1);
    }
    void Tap(Vector2 at) {
        ScriptedInput::Tap(at);
        RunQueued();
    }
    // A press on the hold button, released after `frames` frames of 1/8 s.
    void Hold(int frames) {
        // The press is taken in the first frame, which counts towards the hold: Hold(9) is 1 + 8
        // frames, 9 x 0.125 = 1.125 s. The nine frames after the release add another 1.125 s,
        // longer than the 1 s press time, so a countdown that outlived the release would show up
        // as an extra call.
        ScriptedInput::Press({300, 300});
        Frames(1, 0.125);
        Frames(frames - 1, 0.125);
        ScriptedInput::Release({300, 300});
        Frames(9, 0.125);
    }

    Handle<SceneObject> dialog;
    // The root's table and the nested part's table are kept apart because a lookup in one does not
    // reach the events of the other.
    Handle<UIBindEventTable> table;
    Handle<UIBindEventTable> options;
};

TEST_F(UIEventDialogTest, EventsReachTheSubscribersFoundByName) {
    std::vector<std::string> calls;
    // The template argument has to mirror AllEventParamType in the document, in count and order:
    // an empty list is UIEventP0, String is std::string, and EngineSceneObject with Bool is a
    // UIEventP2 of a handle and a bool.
    table->FindEvent<UIEventP0>("OnOk").Add([&] { calls.push_back("ok"); });
    table->FindEvent<UIEventP1<std::string>>("OnName").Add(
        [&](const std::string& s) { calls.push_back("name " + s); });
    table->FindEvent<UIEventP1<float>>("OnVolume").Add([&](float v) {
        calls.push_back("volume " + std::to_string(v));
    });
    table->FindEvent<UIEventP2<Handle<SceneObject>, bool>>("OnShown").Add(
        [&](const Handle<SceneObject>& o, bool on) {
            calls.push_back(o->Name() + (on ? " shown" : " hidden"));
        });
    // The nested part's events are its own table's.
    EXPECT_EQ(table->FindEvent("OnMute"), nullptr);
    options->FindEvent<UIEventP1<bool>>("OnMute").Add(
        [&](bool on) { calls.push_back(on ? "muted" : "unmuted"); });
    // The failed lookup of OnMute in the root table came back null without logging, so probing for
    // a name is quiet.
    EXPECT_TRUE(log().Texts().empty());

    // OnVolume is declared as Float, so an int subscriber is refused: the call returns false and
    // one error names the type used, the expected count and the expected type.
    EXPECT_FALSE(UIEventBaseHelper::AddEvent<int32_t>(*table->FindEvent("OnVolume"), [](int32_t) {}));
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{
                  "添加 当前事件 OnVolume 参数不一致 -- 当前使用参数: int 请使用: 参数个数:1 , Float"});
    log().Clear();

    Tap({100, 100});
    Tap({300, 100});  // starts editing the name
    auto name = dialog->Find("Name")->GetComponent<ui::InputField>();
    // The binder listens for the end of the edit, so typing three letters yields a single "name
    // Ann".
    name->Type("Ann");
    name->EndEdit();
    // A value set from code raises the event just as a drag would. 0.75 is exact in binary, so the
    // text is 0.750000 without rounding noise.
    dialog->Find("Volume")->GetComponent<ui::Slider>()->SetValue(0.75f);
    // The toggle starts off: the first tap turns it on and gives "muted", the second turns it off
    // again.
    Tap({500, 100});
    Tap({500, 100});
    dialog->Find("Body")->SetActive(true);
    dialog->Find("Body")->SetActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"ok", "name Ann", "volume 0.750000", "muted", "unmuted",
                                               "Body shown", "Body hidden"}));
    EXPECT_TRUE(log().Texts().empty());
}

TEST_F(UIEventDialogTest, ALongPressFiresOnceOnlyWhenHeldItsTime) {
    int holds = 0;
    table->FindEvent<UIEventP0>("OnHold").Add([&] { ++holds; });

    // 1.125 s passes the 1 s press time once; the 0.125 s left over must not fire a second time.
    Hold(9);  // 1.125 s
    EXPECT_EQ(holds, 1);
    Hold(7);  // released at 0.875 s
    EXPECT_EQ(holds, 1);

    // Disabled mid-press: the countdown goes with it, and the next press works.
    auto press = dialog->Find("Hold")->GetComponent<framework::UIEventBindPress>();
    ScriptedInput::Press({300, 300});
    // Half a second is held before the binder is disabled, and eight more frames bring the total
    // to 1.5 s. A countdown still running would have fired by then, so the unchanged count shows
    // that it was dropped.
    Frames(4, 0.125);
    press->SetEnabled(false);
    Frames(8, 0.125);
    // The release falls while the binder is disabled. The full hold further down then shows that
    // no half-finished press is left behind.
    ScriptedInput::Release({300, 300});
    Frames(1, 0.125);
    press->SetEnabled(true);
    EXPECT_EQ(holds, 1);
    Hold(9);
    EXPECT_EQ(holds, 2);
    EXPECT_TRUE(log().Texts(LogLevel::Error).empty());
}

}  // namespace
}  // namespace kavo
