// Pointer input end to end: scripted input → raycast → gestures → controls. Nothing here calls a control's
// handler directly; every press goes through ScriptedInput and World::Step.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/event_system/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/toggle.h"
#include "support/kavo_test.h"
#include "tools/alloc_count/allocation_counter.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::SceneObject;
using platform::TransformKind;
using platform::input::Input;
using platform::input::PointerButton;
using platform::input::ScriptedInput;
namespace ui = platform::ui;

// Records every gesture it receives as "<object>:<gesture>".
class Recorder : public platform::Behaviour,
                 public ui::IPointerDownHandler,
                 public ui::IPointerUpHandler,
                 public ui::IPointerClickHandler,
                 public ui::IPointerEnterHandler,
                 public ui::IPointerExitHandler,
                 public ui::IInitializePotentialDragHandler,
                 public ui::IBeginDragHandler,
                 public ui::IDragHandler,
                 public ui::IEndDragHandler,
                 public ui::IScrollHandler {
  public:
    // Note writes through this pointer without a check, so it must be set before the first gesture
    // arrives; the fixture's Record does that. Recorders made there share one list, which is what
    // makes the order between different objects visible.
    std::vector<std::string>* out = nullptr;
    bool throwOnClick = false;
    // Holds the dragging flag as it stood inside click and begin handlers only; the other gestures
    // leave no entry here.
    std::vector<bool> draggingSeen;

    void Note(const char* what) { out->push_back(GetSceneObject()->Name() + ":" + what); }
    void OnPointerDown(ui::PointerEventData&) override { Note("down"); }
    void OnPointerUp(ui::PointerEventData&) override { Note("up"); }
    // The note and the flag are stored before the throw, so a failing click still shows up in the
    // list.
    void OnPointerClick(ui::PointerEventData& d) override {
        Note("click");
        draggingSeen.push_back(d.dragging);
        if (throwOnClick) throw std::runtime_error("handler failed");
    }
    void OnPointerEnter(ui::PointerEventData&) override { Note("enter"); }
    void OnPointerExit(ui::PointerEventData&) override { Note("exit"); }
    void OnInitializePotentialDrag(ui::PointerEventData&) override { Note("potential"); }
    void OnBeginDrag(ui::PointerEventData& d) override {
        Note("begin");
        draggingSeen.push_back(d.dragging);
    }
    void OnDrag(ui::PointerEventData&) override { Note("drag"); }
    void OnEndDrag(ui::PointerEventData&) override { Note("end"); }
    void OnScroll(ui::PointerEventData&) override { Note("scroll"); }
};

// Refuses raycasts on the left half of the screen.
class RightHalfOnly : public platform::Behaviour, public ui::ICanvasRaycastFilter {
  public:
    // The bound is inclusive: x = 0 passes and x = -1 is refused, whatever y is. The camera plays
    // no part.
    bool IsRaycastLocationValid(Vector2 p, platform::render::Camera*) const override { return p.x >= 0; }
};

// The fixture builds a scene under one root and collects what the recorders note. gtest makes a
// new fixture object for each test, so events starts empty every time; a test that looks at a
// second phase on its own clears it in between.
class EventSystemTest : public KavoTest {
  protected:
    // The base set-up runs first, before any scene object is created.
    void SetUp() override {
        KavoTest::SetUp();
        // A zero-size root at the origin: its children's anchored positions are screen pixels.
        root = SceneObject::Create("Canvas", TransformKind::RectTransform);
        root->GetRectTransform()->SetSizeDelta({0, 0});
    }

    // A rect of `size` centred on `center`, under `parent` (the root by default), with an image.
    Handle<SceneObject> Box(const std::string& name, Vector2 center, Vector2 size,
                            SceneObject* parent = nullptr) {
        // Callers give the centre in the root's coordinates, while an anchored position is
        // relative to the parent. The loop therefore sums the positions of the ancestors below the
        // root and subtracts them. For a child wanted at {100, 0} under a box at {100, 0} the
        // offset is {100, 0} and the child gets {0, 0}. The root itself is left out of the sum.
        SceneObject* p = parent ? parent : root.Get();
        auto o = SceneObject::Create(name, p, TransformKind::RectTransform);
        Vector2 offset;
        for (SceneObject* a = p; a && a != root.Get(); a = a->Parent())
            offset += a->GetRectTransform()->AnchoredPosition();
        o->GetRectTransform()->SetAnchoredPosition(center - offset);
        o->GetRectTransform()->SetSizeDelta(size);
        // The image is what a raycast can hit; a bare rect would not take the pointer.
        o->AddComponent<ui::Image>();
        return o;
    }
    // Calling this twice on one object adds two independent recorders, so each gesture that
    // reaches the object is noted twice.
    Handle<Recorder> Record(SceneObject& o) {
        auto r = o.AddComponent<Recorder>();
        r->out = &events;
        return r;
    }
    void Step() { world().Step(1.0 / 60.0); }
    // Input is consumed as frames run, so this steps until the queue is drained. With nothing
    // queued it runs no frame at all, which is why tests that need a frame call Step.
    void RunQueued() {
        while (ScriptedInput::Pending() > 0)
            Step();
    }

    Handle<SceneObject> root;
    std::vector<std::string> events;
};

TEST_F(EventSystemTest, DownAndUpOnAButtonClickItOnce) {
    // The rect spans x 60 to 140 and y 80 to 120. The taps below rely on that: {60, 80} is exactly
    // its corner and still clicks, {141, 100} is one pixel outside and does not.
    auto o = Box("Ok", {100, 100}, {80, 40});
    auto button = o->AddComponent<ui::Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });

    ScriptedInput::Press({110, 95});
    Step();
    // The press alone must not click; the button only remembers that it is held until the release
    // arrives.
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(button->IsPointerDown());
    ScriptedInput::Release({110, 95});
    Step();
    EXPECT_EQ(clicks, 1);
    Frames(3);  // nothing more without input
    EXPECT_EQ(clicks, 1);

    // A tap is down and up in one frame; the right button does not click a button.
    ScriptedInput::Tap({60, 80});
    Step();
    EXPECT_EQ(clicks, 2);
    ScriptedInput::Tap({100, 100}, PointerButton::Right);
    Step();
    EXPECT_EQ(clicks, 2);
    // Outside the rect, and released elsewhere than pressed: no click.
    ScriptedInput::Tap({141, 100});
    // The press does land on the button. What denies the click is the release at {300, 300}, far
    // outside the rect.
    ScriptedInput::Press({100, 100});
    ScriptedInput::Release({300, 300});
    RunQueued();
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, ADragPastTheThresholdRaisesNoClick) {
    auto o = Box("Item", {0, 0}, {200, 200});
    auto rec = Record(*o);

    // Three moves of 3 px end 9 px from the press, so the threshold is never reached and the
    // release counts as a click.
    ScriptedInput::Drag({0, 0}, {0, 9}, 3);  // under 10 px: still a click
    RunQueued();
    EXPECT_EQ(events, (std::vector<std::string>{"Item:enter", "Item:down", "Item:potential", "Item:up",
                                                "Item:click"}));
    events.clear();

    ScriptedInput::Drag({0, 0}, {0, 40}, 4);  // 10 px per frame: the drag begins in the first frame
    RunQueued();
    // No second enter comes, because the pointer never left the item between the two drags. The
    // first move is already 10 px from the press, so reaching the threshold exactly is enough.
    // Begin and the first drag share that frame, the four moves give four drags, and up comes
    // before end.
    EXPECT_EQ(events,
              (std::vector<std::string>{"Item:down", "Item:potential", "Item:begin", "Item:drag", "Item:drag",
                                        "Item:drag", "Item:drag", "Item:up", "Item:end"}));
    // The flag is still false while the begin handler runs: it turns true only after begin has
    // been delivered, so a handler cannot use it to recognise its own begin.
    EXPECT_EQ(rec->draggingSeen, (std::vector<bool>{false, false}));  // the click above, the begin here
    // Once the end has been raised the pointer data is reset, ready for the next press.
    EXPECT_FALSE(ui::EventSystem::Current().PointerData(PointerButton::Left).dragging);
}

TEST_F(EventSystemTest, ADragMovesThePressOffAnotherHandler) {
    // The press goes to the button, the drag to the list behind it: once the drag begins the button gets
    // its up and loses the click.
    auto list = Box("List", {0, 0}, {400, 400});
    auto listRec = Record(*list);
    auto item = Box("Item", {0, 0}, {100, 100}, list.Get());
    auto button = item->AddComponent<ui::Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    // Two moves of 15 px each: the first one already passes the threshold, so both moves are
    // reported as drags.
    ScriptedInput::Drag({0, 0}, {0, -30}, 2);
    RunQueued();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsPointerDown());
    // The list has a down handler too, yet notes neither down nor up: the press stopped at the
    // button in front. Enter reaches it because the pointer is over its child, and the drag
    // gestures reach it because the button does not handle them.
    EXPECT_EQ(events, (std::vector<std::string>{"List:enter", "List:potential", "List:begin", "List:drag",
                                                "List:drag", "List:end"}));
}

TEST_F(EventSystemTest, ACanvasGroupThatDoesNotBlockLetsTheTapThrough) {
    auto o = Box("Ok", {0, 0}, {100, 100});
    auto button = o->AddComponent<ui::Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    auto cover = Box("Cover", {0, 0}, {500, 500});  // a later sibling: in front
    auto coverRec = Record(*cover);

    ScriptedInput::Tap({10, 10});
    Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(events.size(), 5u);  // enter, down, potential drag, up, click on the cover

    auto group = cover->AddComponent<ui::CanvasGroup>();
    // The raycast now passes over the cover and finds the button behind it, at the same point as
    // before.
    group->SetBlocksRaycasts(false);
    ScriptedInput::Tap({10, 10});
    Step();
    EXPECT_EQ(clicks, 1);

    // A group that is not interactable keeps the hit but the button ignores it.
    group->SetBlocksRaycasts(true);
    auto buttonGroup = o->AddComponent<ui::CanvasGroup>();
    // With the cover blocking again it would take the tap itself, and the next check would pass
    // without the button being involved.
    cover->SetActive(false);
    buttonGroup->SetInteractable(false);
    ScriptedInput::Tap({10, 10});
    Step();
    EXPECT_EQ(clicks, 1);
    // Disabling the group lifts its effect although its interactable flag is still false.
    buttonGroup->SetEnabled(false);
    ScriptedInput::Tap({10, 10});
    Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, GesturesGoToTheFirstHandlerUpTheChainAndToAllOfItsHandlers) {
    auto panel = Box("Panel", {0, 0}, {300, 300});
    auto first = Record(*panel);
    auto second = Record(*panel);
    // The throwing handler is the first one added, so the second recorder's click shows that the
    // failure did not end the delivery.
    first->throwOnClick = true;  // logged; the next handler still runs
    auto icon = Box("Icon", {0, 0}, {50, 50}, panel.Get());
    auto disabled = Record(*icon);
    disabled->SetEnabled(false);  // an object whose only handler is disabled does not take the gesture

    ScriptedInput::Tap({5, 5});
    Step();
    // The icon's only handler is disabled, so every gesture lands on the panel, on both of its handlers.
    EXPECT_EQ(events, (std::vector<std::string>{"Panel:enter", "Panel:enter", "Panel:down", "Panel:down",
                                                "Panel:potential", "Panel:potential", "Panel:up", "Panel:up",
                                                "Panel:click", "Panel:click"}));
    // One entry, not two: only the first recorder throws. The text is the exception's type
    // followed by its message.
    EXPECT_EQ(log().Texts(platform::LogLevel::Error),
              (std::vector<std::string>{"std::runtime_error: handler failed"}));
}

TEST_F(EventSystemTest, EnterAndExitFollowThePointerAcrossTheHierarchy) {
    auto a = Box("A", {-100, 0}, {100, 100});
    auto b = Box("B", {100, 0}, {100, 100});
    auto bChild = Box("BChild", {100, 0}, {20, 20}, b.Get());
    // The handles are dropped at once; the recorders stay on their objects and keep writing to
    // events.
    for (SceneObject* o : {a.Get(), b.Get(), bChild.Get()})
        Record(*o);
    ScriptedInput::MoveTo({-100, 0});
    // B covers y from -50 to 50 but its child only from -10 to 10, so {100, 30} is over B alone
    // and {100, 0} is over both.
    ScriptedInput::MoveTo({100, 30});
    ScriptedInput::MoveTo({100, 0});
    ScriptedInput::MoveTo({100, 30});
    ScriptedInput::MoveTo({500, 500});
    RunQueued();
    // Going from B onto its child raises no exit on B, and coming back raises no second enter,
    // since the pointer is still within B's branch. Only the final move, outside everything, exits
    // B.
    EXPECT_EQ(events, (std::vector<std::string>{"A:enter", "A:exit", "B:enter", "BChild:enter", "BChild:exit",
                                                "B:exit"}));
}

TEST_F(EventSystemTest, RaycastOrderTargetsAndFilters) {
    auto back = Box("Back", {0, 0}, {400, 400});
    auto front = Box("Front", {0, 0}, {100, 100});
    auto child = Box("Child", {0, 0}, {10, 10}, back.Get());
    auto& es = ui::EventSystem::Current();
    std::vector<ui::RaycastResult> hits;
    // The lambda reads hits by reference, so it shows the result of the latest raycast.
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& h : hits)
            out.push_back(h.gameObject->Name());
        return out;
    };
    es.RaycastAll({0, 0}, hits);
    // The later sibling is in front of the earlier one and its child; a child in front of its parent.
    EXPECT_EQ(names(), (std::vector<std::string>{"Front", "Child", "Back"}));
    // Two separate ways to leave the raycast: the front image stays enabled but is no target, the
    // child's image is disabled as a whole. The list is replaced by the next call, not appended
    // to.
    front->GetComponent<ui::Image>()->SetRaycastTarget(false);
    child->GetComponent<ui::Image>()->SetEnabled(false);
    es.RaycastAll({0, 0}, hits);
    EXPECT_EQ(names(), (std::vector<std::string>{"Back"}));
    back->AddComponent<RightHalfOnly>();
    es.RaycastAll({-1, 0}, hits);
    EXPECT_TRUE(hits.empty());
    es.RaycastAll({1, 0}, hits);
    EXPECT_EQ(names(), (std::vector<std::string>{"Back"}));
    // Back is 400 wide and high around the origin, so {200, 200} is its outermost corner. The
    // filter accepts it as well, since x is not negative.
    es.RaycastAll({200, 200}, hits);  // the edge is inside
    EXPECT_EQ(names(), (std::vector<std::string>{"Back"}));
    back->SetActive(false);
    es.RaycastAll({1, 0}, hits);
    EXPECT_TRUE(hits.empty());
}

TEST_F(EventSystemTest, ScrollGoesToTheFirstScrollHandler) {
    auto list = Box("List", {0, 0}, {300, 300});
    Record(*list);
    // The row is hit first but has no scroll handler, so the scroll climbs to the list.
    Box("Row", {0, 0}, {300, 20}, list.Get());
    ScriptedInput::Scroll({0, 0}, {0, -1});
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"List:enter", "List:scroll"}));
    EXPECT_EQ(Input::MouseScrollDelta(), Vector2(0, -1));
    // The scroll delta belongs to one frame: a step without new scroll input brings it back to
    // zero.
    Step();
    EXPECT_EQ(Input::MouseScrollDelta(), Vector2(0, 0));
}

TEST_F(EventSystemTest, ControlsDrivenByThePointer) {
    auto t = Box("Toggle", {-100, 0}, {50, 50});
    auto toggle = t->AddComponent<ui::Toggle>();
    std::vector<bool> toggled;
    toggle->onValueChanged.Add([&](bool on) { toggled.push_back(on); });
    ScriptedInput::Tap({-100, 0});
    // Both taps are queued before any frame runs, and each must still flip the toggle once: on,
    // then off.
    ScriptedInput::Tap({-100, 0});
    RunQueued();
    EXPECT_EQ(toggled, (std::vector<bool>{true, false}));
    toggle->SetInteractable(false);
    ScriptedInput::Tap({-100, 0});
    RunQueued();
    EXPECT_EQ(toggled.size(), 2u);

    auto d = Box("Dropdown", {100, 0}, {80, 30});
    auto dropdown = d->AddComponent<ui::Dropdown>();
    dropdown->AddOptions({"low", "mid", "high"});
    std::vector<int> chosen;
    dropdown->onValueChanged.Add([&](int v) { chosen.push_back(v); });
    ScriptedInput::Tap({100, 0});
    Step();
    EXPECT_TRUE(dropdown->IsExpanded());
    // Index 2 is the last of three options. Choosing closes the list and raises the change.
    // Choosing it again is accepted but raises nothing, as the value stays 2, and index 3 is
    // refused; so chosen holds a single entry.
    EXPECT_TRUE(dropdown->ChooseOption(2));
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(dropdown->ChooseOption(2));
    EXPECT_FALSE(dropdown->ChooseOption(3));
    EXPECT_EQ(chosen, (std::vector<int>{2}));

    auto f = Box("Field", {0, 100}, {80, 30});
    auto field = f->AddComponent<ui::InputField>();
    std::vector<std::string> ended;
    field->onEndEdit.Add([&](const std::string& v) { ended.push_back(v); });
    EXPECT_FALSE(field->EndEdit());  // not being edited
    // The tap is what gives the field its focus, and EndEdit succeeds only after that.
    ScriptedInput::Tap({0, 100});
    Step();
    EXPECT_TRUE(field->IsFocused());
    field->Type("ok");
    EXPECT_TRUE(field->EndEdit());
    EXPECT_EQ(ended, (std::vector<std::string>{"ok"}));
}

TEST_F(EventSystemTest, NamedButtonsAxesAndThePointerPosition) {
    ScriptedInput::SetButton("Fire1", true);
    ScriptedInput::SetAxis("Horizontal", 2);
    EXPECT_FALSE(Input::GetButton("Fire1"));  // from the next frame on
    Step();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 1);  // clamped
    EXPECT_EQ(Input::GetAxis("Vertical"), 0);
    // Down is an edge and lasts one frame, while the held state continues until the button is set
    // to false; the release has its own one-frame edge.
    Step();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_FALSE(Input::GetButtonDown("Fire1"));
    ScriptedInput::SetButton("Fire1", false);
    Step();
    EXPECT_TRUE(Input::GetButtonUp("Fire1"));
    EXPECT_FALSE(Input::GetButton("Fire1"));

    ScriptedInput::Press({3, 4});
    Step();
    EXPECT_EQ(Input::MousePosition(), Vector2(3, 4));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    // Moving with the button held changes the position only: the button stays held, and no new
    // down is reported.
    ScriptedInput::MoveTo({5, 4});
    Step();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    ScriptedInput::Release({5, 4});
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // An index that has no button reads as not held.
    EXPECT_FALSE(Input::GetMouseButton(7));
}

TEST_F(EventSystemTest, TheEventSystemGoesWithItsWorld) {
    auto o = Box("Ok", {0, 0}, {100, 100});
    auto rec = Record(*o);
    ScriptedInput::Press({0, 0});
    // The press is left without a release, so a button state that outlived the world would still
    // read as held below.
    Step();
    RestartHost();  // a fresh world: no pressed pointer, no queued input, no graphics
    EXPECT_EQ(ScriptedInput::Pending(), 0u);
    EXPECT_FALSE(Input::GetMouseButton(0));
    // The lookup finds no registry in the new world, because no graphic has been created there
    // yet.
    EXPECT_EQ(world().FindService<ui::GraphicRegistry>(), nullptr);
}

TEST_F(EventSystemTest, ASteadyTapAllocatesNothing) {
    // The cells fill ten columns and five rows; i / 10 is an integer division, so cell 23 lies in
    // column 3, row 2, at {150, 100}. The topmost row ends at y = 220, well below the button,
    // which starts at 380, so no cell gets in the way of the taps.
    for (int i = 0; i < 50; ++i)
        Box("Cell" + std::to_string(i), {static_cast<float>(i % 10) * 50, static_cast<float>(i / 10) * 50},
            {40, 40});
    auto o = Box("Ok", {400, 400}, {80, 40});
    auto button = o->AddComponent<ui::Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    // One call runs two frames, the tap and the move away, so the measured loop also covers enter
    // and exit.
    auto tap = [&] {
        ScriptedInput::Tap({400, 400});
        Step();
        ScriptedInput::MoveTo({1000, 1000});  // leave, so that every tap enters again
        Step();
    };
    for (int i = 0; i < 5; ++i)  // warm-up: queues, hit lists and hover lists reach their size
        tap();
    // The counter starts only after the warm-up, so growth of the lists to their working size is
    // not counted.
    tools::AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        tap();
    EXPECT_EQ(counter.Count(), 0);
    // 5 warm-up taps plus 100 measured ones. This shows that the taps really reached the button;
    // frames that did nothing would also allocate nothing.
    EXPECT_EQ(clicks, 105);
}

}  // namespace
}  // namespace kavo::test
