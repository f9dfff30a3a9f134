#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "panel_flow_kit.h"
#include "panels/panel_mgr.h"
#include "platform/core/errors.h"
#include "platform/scene/scene_graph.h"

namespace kavo {
namespace {

using test::FlowPanel;
using test::PanelSpec;
using test::PanelSpecs;
using Names = std::vector<std::string>;
using enum EPanelStackOption;

using CloseTest = test::PanelFlowTest;

// Panel layer [A Visible, B VisibleTween, C Omit]; D opens over them and closes again.
class BackStackTest : public test::PanelFlowTest {
  protected:
    void OpenStack(EWindowOption dOption) {
        // B and C ignore the back stack, so that all three are shown when D comes.
        StartPanels({{"A", {.stack = Visible}},
                     {"B", {.option = EPanelOption::IgnoreBack, .stack = VisibleTween, .tweenFrames = 2}},
                     {"C", {.option = EPanelOption::IgnoreBack, .stack = Omit, .tweenFrames = 2}},
                     {"D", {.window = dOption}}});
        Open("A");
        Open("B", 4);
        Open("C", 6);
        TakeJournal();
    }
};

TEST_F(BackStackTest, OpeningHidesTheStackAndClosingShowsTheNextOneBack) {
    OpenStack(EWindowOption::None);
    auto open = mgr->OpenPanelAsync("D");
    Frames(8);
    ASSERT_TRUE(open.IsCompleted());
    EXPECT_EQ(TakeJournal(), (Names{"C:DoBackClose D", "C:CloseTween", "C:CloseTween end", "C:OnClose",
                                    "B:DoBackClose D", "B:CloseTween", "B:CloseTween end", "A:DoBackClose D",
                                    "D:OnOpen", "D:OpenTween", "D:OpenTween end"}));
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"A", "B", "D+"}));  // C closed and gone

    Close("D", true, false, 4);
    EXPECT_EQ(TakeJournal(), (Names{"D:CloseTween", "D:CloseTween end", "D:OnClose", "B:DoBackAdd D",
                                    "B:OpenTween", "B:OpenTween end"}));
    Frames(1);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"A", "B+"}));
}

TEST_F(BackStackTest, SkipOtherCloseTweenHidesAtOnceAndDoesNotWaitForOmitCloses) {
    OpenStack(EWindowOption::SkipOtherCloseTween);
    auto open = mgr->OpenPanelAsync("D");
    ASSERT_TRUE(open.IsCompleted());  // nothing awaited
    EXPECT_EQ(TakeJournal(), (Names{"C:DoBackClose D", "C:CloseTween", "B:DoBackClose D", "A:DoBackClose D",
                                    "D:OnOpen", "D:OpenTween", "D:OpenTween end"}));
    Frames(4);
    EXPECT_EQ(TakeJournal(), (Names{"C:CloseTween end", "C:OnClose"}));
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"A", "B", "D+"}));
}

TEST_F(BackStackTest, SkipOtherOpenTweenShowsTheNextOneWithoutItsTween) {
    OpenStack(EWindowOption::SkipOtherOpenTween);
    Open("D", 8);
    TakeJournal();
    Close("D");
    EXPECT_EQ(TakeJournal(), (Names{"D:CloseTween", "D:CloseTween end", "D:OnClose", "B:DoBackAdd D"}));
    Frames(1);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"A", "B+"}));
}

// Closes that run while a walk awaits a tween may take more than the walked record out of the list; the walk
// goes on from the nearest index still in it. D, of lower priority, opens below A, B and C.
TEST_F(BackStackTest, AHideWalkWhoseListLosesSeveralRecordsGoesOnBelow) {
    StartPanels({{"A", {.priority = 5}},
                 {"B", {.priority = 5}},
                 {"C", {.stack = Omit, .priority = 5, .tweenFrames = 2}},
                 {"D", {}}});
    Open("A");
    Open("B");
    Open("C", 3);
    TakeJournal();
    auto open = mgr->OpenPanelAsync("D");  // waits for C's close, at index 3 of [D, A, B, C]
    ASSERT_FALSE(open.IsCompleted());
    mgr->ClosePanel("B", false, true);
    Frames(4);
    ASSERT_TRUE(open.IsCompleted());
    EXPECT_NE(open.Result(), nullptr);
    const Names journal = TakeJournal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "A:DoBackClose D"), 1);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"D+", "A"}));
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// The home walk closes the record it walks, and closes started meanwhile take the ones below it too.
TEST_F(CloseTest, AHomeWalkWhoseListLosesSeveralRecordsStillShowsHome) {
    StartPanels({{"H", {}}, {"X", {}}, {"Y", {}}, {"Z", {.tweenFrames = 2}}});
    for (const char* name : {"H", "X", "Y", "Z"})
        Open(name, 2);
    TakeJournal();
    auto home = mgr->HomePanel("H");  // waits for Z's close tween at index 3
    ASSERT_FALSE(home.IsCompleted());
    mgr->ClosePanel("Y", false, true);
    mgr->ClosePanel("X", false, true);
    Frames(3);
    ASSERT_TRUE(home.IsCompleted());
    Frames(1);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"H+"}));
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// A Panel-layer record whose object other code destroyed is skipped by every walk: the hide, the restore
// (which goes on to the panel below it) and home.
TEST_F(CloseTest, WalksSkipARecordWhosePanelObjectIsGone) {
    StartPanels({{"A", {}}, {"Gone", {}}, {"C", {}}, {"H", {.option = EPanelOption::IgnoreBack}}});
    Open("H");
    Open("A");
    auto gone = Open("Gone");
    platform::Destroy(gone->OwnerSceneObject);
    Frames(1);
    TakeJournal();
    Open("C");
    EXPECT_EQ(TakeJournal(),
              (Names{"A:DoBackClose C", "H:DoBackClose C", "C:OnOpen", "C:OpenTween", "C:OpenTween end"}));
    Close("C");
    EXPECT_EQ(TakeJournal(), (Names{"C:CloseTween", "C:CloseTween end", "C:OnClose", "A:DoBackAdd C"}));
    Frames(1);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"H", "A+"}));
    mgr->HomePanel("H").Result();
    Frames(1);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"H+"}));
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// Two records holding one panel: its expiry empties both, so neither keeps a destroyed panel.
TEST_F(CloseTest, AnExpiryEmptiesEveryRecordThatHoldsThePanel) {
    StartPanels({{"Timed", {.option = EPanelOption::TimeCache, .cacheTime = 1}}, {"Other", {}}});
    auto timed = Open("Timed");
    const std::shared_ptr<PanelInfo> timedRecord = mgr->GetTopPanel(EPanelLayer::Panel);
    ASSERT_EQ(timedRecord->UIBasePanel(), timed);
    Open("Other");
    const std::shared_ptr<PanelInfo> otherRecord = mgr->GetTopPanel(EPanelLayer::Panel);
    ASSERT_EQ(otherRecord->Name(), "Other");
    Close("Other");
    Frames(1);
    otherRecord->Reset(timed);  // now the record the panel names as its own
    Close("Timed");
    Frames(2 * 60);
    EXPECT_FALSE(timed->OwnerSceneObject);
    EXPECT_EQ(timedRecord->UIBasePanel(), nullptr);
    EXPECT_EQ(otherRecord->UIBasePanel(), nullptr);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(CloseTest, CloseVariants) {
    StartPanels({{"Back", {}},
                 {"Front", {}},
                 {"Last", {.window = EWindowOption::LastClose}},
                 {"Locked", {.option = EPanelOption::DisClose}},
                 {"Consents", {.option = EPanelOption::DisClose, .banClose = true}}});
    // ignoreElse: the panel behind stays hidden.
    Open("Back");
    Open("Front");
    Close("Front", true, true);
    Frames(1);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"Back"}));
    // LastClose: the panel behind comes back first, then this one's close tween and OnClose.
    Open("Last");
    TakeJournal();
    Close("Last");
    EXPECT_EQ(TakeJournal(),
              (Names{"Back:DoBackAdd Last", "Last:CloseTween", "Last:CloseTween end", "Last:OnClose"}));
    // DisClose refuses unless the panel consents.
    Open("Locked");
    log().Clear();
    Close("Locked");
    EXPECT_EQ(Errors(), (Names{"Locked 这个界面禁止被关闭 请检查"}));
    EXPECT_NE(mgr->GetPanel("Locked"), nullptr);
    Open("Consents");
    Close("Consents");
    Frames(1);
    EXPECT_EQ(mgr->GetPanel("Consents"), nullptr);
    // Unknown names and empty records: nothing, nothing logged.
    log().Clear();
    Close("Nobody");
    Close("Consents");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CloseTest, TheSecondOfTwoOverlappingClosesFindsTheRecordEmpty) {
    StartPanels({{"Slow", {.tweenFrames = 3}}});
    Open("Slow", 3);
    auto first = mgr->ClosePanelAsync("Slow");
    auto second = mgr->ClosePanelAsync("Slow");
    Frames(4);
    ASSERT_TRUE(first.IsCompleted());
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_EQ(Errors(), (Names{"无法移除一个null panelInfo 数据 Slow"}));
}

TEST_F(CloseTest, HomeClosesTheRestAndShowsTheHomePanel) {
    StartPanels({{"X", {}},
                 {"H", {.stack = VisibleTween}},
                 {"Y", {}},
                 {"Locked", {.option = EPanelOption::DisClose}},
                 {"Never", {}}});
    Open("X");
    Open("H");
    Open("Y");
    TakeJournal();
    mgr->HomePanel("H", false).Result();
    // X is hidden behind H: its close plays no tween.
    EXPECT_EQ(TakeJournal(), (Names{"Y:DoBackHome H", "Y:CloseTween", "Y:CloseTween end", "Y:OnClose",
                                    "X:DoBackHome H", "X:OnClose"}));
    Frames(1);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"H+"}));  // no open tween with tween false

    Open("Locked");
    log().Clear();
    TakeJournal();
    mgr->HomePanel("H").Result();
    EXPECT_EQ(Errors(), (Names{"Locked 这个界面禁止被关闭 请检查"}));
    EXPECT_EQ(TakeJournal(), (Names{"Locked:DoBackHome H", "H:OpenTween", "H:OpenTween end"}));

    mgr->HomePanel("Never").Result();  // never opened: nothing
    mgr->HomePanel("Nobody").Result();
    EXPECT_TRUE(TakeJournal().empty());
}

// Going home while an open's back-stack hide waits for a tween: the walk of the open, whose panel home
// has closed meanwhile, stops instead of hiding the home panel again.
TEST_F(CloseTest, HomeDuringABackStackHideLeavesTheHomePanelShown) {
    // Home closes the others without their tweens, so it is done before the hide walk wakes up.
    StartPanels({{"H", {.window = EWindowOption::SkipOtherCloseTween}},
                 {"B", {.stack = VisibleTween, .tweenFrames = 2}},
                 {"D", {}}});
    Open("H");
    Open("B", 3);
    auto open = mgr->OpenPanelAsync("D");  // waits for B's close tween
    ASSERT_FALSE(open.IsCompleted());
    mgr->HomePanel("H").Forget();
    Frames(4);
    ASSERT_TRUE(open.IsCompleted());
    EXPECT_EQ(open.Result(), nullptr);
    Frames(1);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"H+"}));
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(CloseTest, TheTopPanelSearch) {
    StartPanels({{"Home", {.option = EPanelOption::Container, .stack = None}},
                 {"A", {.stack = None}},
                 {"B", {.stack = None, .priority = 5}},
                 {"Pop", {.layer = EPanelLayer::Popup}}});
    for (const char* name : {"Home", "A", "B"})
        Open(name);
    auto name = [](const std::shared_ptr<PanelInfo>& info) {
        return info ? info->Name() : std::string("null");
    };
    EXPECT_EQ(name(mgr->GetTopPanel(EPanelLayer::Panel)), "B");
    PanelSpecs()["B"].option = EPanelOption::DisClose;
    EXPECT_EQ(name(mgr->GetTopPanel(EPanelLayer::Panel)), "A");
    PanelSpecs()["A"].option = EPanelOption::DisClose;
    EXPECT_EQ(name(mgr->GetTopPanel(EPanelLayer::Panel, EPanelOption::None)), "Home");
    EXPECT_EQ(name(mgr->GetTopPanel(EPanelLayer::Panel)), "null");
    EXPECT_FALSE(mgr->CloseTopPanelAsync().Result());
    Open("Pop");
    EXPECT_EQ(name(mgr->GetTopPanel()), "Pop");  // the front-most layer that has one
    EXPECT_TRUE(mgr->CloseLayerTopPanelAsync(EPanelLayer::Popup).Result());
    Frames(1);
    EXPECT_EQ(mgr->GetPanel("Pop"), nullptr);
}

TEST_F(CloseTest, TheTimeCacheKeepsAPanelForItsTimeThenEmptiesItsRecord) {
    StartPanels({{"Timed", {.option = EPanelOption::TimeCache}},
                 {"Forever", {.option = EPanelOption::TimeCache | EPanelOption::ForeverCache}}});
    auto timed = Open("Timed");
    auto forever = Open("Forever");
    Close("Timed");
    Close("Forever");
    EXPECT_EQ(LayerContents(EPanelLayer::Cache), (Names{"Timed", "Forever"}));
    EXPECT_EQ(mgr->GetPanel("Timed"), timed);
    EXPECT_FALSE(mgr->ActiveSelf("Timed"));

    world().GetClock().SetTimeScale(0);  // a paused game keeps the panel
    Frames(20 * 60);
    EXPECT_TRUE(timed->OwnerSceneObject);
    world().GetClock().SetTimeScale(1);
    Frames(10 * 60 + 2);
    EXPECT_FALSE(timed->OwnerSceneObject);
    EXPECT_EQ(mgr->GetPanel("Timed"), nullptr);
    EXPECT_EQ(mgr->GetPanel("Forever"), forever);
    EXPECT_TRUE(forever->OwnerSceneObject);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// A by-class record is keyed by the class name; its expiry must empty that record, so that the next open
// makes a new panel instead of placing a destroyed one.
TEST_F(CloseTest, AnExpiredPanelOpenedByClassIsMadeAgain) {
    PanelSpecs()["Shop"] = {.option = EPanelOption::TimeCache, .cacheTime = 1};
    Start({test::PanelRecord(TypeOf<test::ClassPanel>(), "Shop")});
    auto first = mgr->OpenPanelAsync<test::ClassPanel>().Result();
    ASSERT_NE(first, nullptr);
    mgr->ClosePanelAsync<test::ClassPanel>().Result();
    Frames(2 * 60);
    EXPECT_FALSE(first->OwnerSceneObject);
    auto second = mgr->OpenPanelAsync<test::ClassPanel>().Result();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->OwnerSceneObject);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(CloseTest, LookupsMakeRecordsButNeverPanels) {
    StartPanels({{"Shown", {}}, {"Hidden", {}}, {"Never", {}}});
    Open("Hidden");
    auto shown = Open("Shown");
    EXPECT_EQ(mgr->GetPanel("Shown"), shown);
    EXPECT_TRUE(mgr->ActiveSelf("Shown"));
    EXPECT_NE(mgr->GetPanel("Hidden"), nullptr);  // behind Shown
    EXPECT_FALSE(mgr->ActiveSelf("Hidden"));
    EXPECT_EQ(mgr->GetPanel("Never"), nullptr);
    EXPECT_FALSE(mgr->ActiveSelf("Never"));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(mgr->GetPanel("Nobody"), nullptr);
    EXPECT_EQ(Errors(), (Names{"未获取到这个包信息 请检查  Nobody"}));
    EXPECT_EQ(mgr->GetPanel<test::ClassPanel>(), nullptr);
    EXPECT_FALSE(mgr->ActiveSelf<test::ClassPanel>());
    // Views: a panel that has no parent for the name says so; a panel that was never made answers nothing.
    log().Clear();
    EXPECT_EQ(mgr->GetPanelView("Shown", "Bag"), nullptr);
    EXPECT_FALSE(mgr->ActiveSelfView("Shown", "Bag"));
    EXPECT_EQ(Errors(), (Names{"不存在这个View  请检查 Bag", "不存在这个View  请检查 Bag"}));
    log().Clear();
    EXPECT_EQ(mgr->GetPanelView("Never", "Bag"), nullptr);
    EXPECT_TRUE(Errors().empty());
}

// Two records with one template: the path record makes a FlowPanel, so the open by ClassPanel meets a panel
// of another class.
TEST_F(CloseTest, APanelOfAnotherClassUnderAClassRecordIsACastError) {
    PanelSpecs()["Shop"] = {};
    Start({test::PanelRecord(TypeOf<FlowPanel>(), "Shop"),
           test::PanelRecord(TypeOf<test::ClassPanel>(), "Shop")});
    EXPECT_THROW(mgr->OpenPanelAsync<test::ClassPanel>().Result(), CastError);
    EXPECT_THROW(mgr->GetPanel<test::ClassPanel>(), CastError);
}

// Panels hold the manager; its disposal lets go of them, so that neither outlives it.
TEST_F(CloseTest, DisposalLetsGoOfThePanels) {
    StartPanels({{"Open", {}}, {"Cached", {.option = EPanelOption::ForeverCache}}});
    std::weak_ptr<BasePanel> open = Open("Open");
    std::weak_ptr<BasePanel> cached = Open("Cached");
    Close("Cached");
    std::weak_ptr<PanelMgr> manager = mgr;
    mgr.reset();
    PanelMgr::DisposeInst();
    Frames(1);
    EXPECT_TRUE(open.expired());
    EXPECT_TRUE(cached.expired());
    EXPECT_TRUE(manager.expired());
}

}  // namespace
}  // namespace kavo
