#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/async_lock_mgr.h"
#include "foundation/kavo_load_helper.h"
#include "foundation/ref_pool.h"
#include "panel_flow_kit.h"
#include "panels/panel_mgr.h"
#include "platform/core/errors.h"
#include "platform/core/hash.h"
#include "platform/scene/scene_object.h"

namespace kavo {
namespace {
namespace panel_mgr_open_test {

using test::FlowPanel;
using test::PanelSpec;
using test::PanelSpecs;
using Names = std::vector<std::string>;
using enum EPanelStackOption;

using OpenTest = test::PanelFlowTest;

Names Texts(const Object& list) {
    Names texts;
    if (const auto* items = list.Items())
        for (const Object& item : *items)
            texts.push_back(item.ToText());
    return texts;
}

TEST_F(OpenTest, APanelLandsOnTopOfItsPriorityGroup) {
    struct Case {
        int priority;
        Names expected;  // the Popup layer afterwards
    };
    const std::vector<Case> cases = {
        {5, {"P0+", "P5a+", "P5b+", "New+", "P10+"}},
        {10, {"P0+", "P5a+", "P5b+", "P10+", "New+"}},
        {-1, {"New+", "P0+", "P5a+", "P5b+", "P10+"}},
        {7, {"P0+", "P5a+", "P5b+", "New+", "P10+"}},
    };
    std::map<std::string, PanelSpec> specs;
    for (auto [name, priority] : {std::pair{"P0", 0}, {"P5a", 5}, {"P5b", 5}, {"P10", 10}, {"New", 0}})
        specs[name] = {.layer = EPanelLayer::Popup, .priority = priority};
    StartPanels(specs);
    for (const char* name : {"P0", "P10", "P5a", "P5b"})
        ASSERT_NE(Open(name), nullptr);
    EXPECT_EQ(LayerContents(EPanelLayer::Popup), (Names{"P0+", "P5a+", "P5b+", "P10+"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        PanelSpecs()["New"].priority = c.priority;
        ASSERT_NE(Open("New"), nullptr);
        Frames(1);
        EXPECT_EQ(LayerContents(EPanelLayer::Popup), c.expected);
        Close("New");
        Frames(1);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(OpenTest, TwoOpensOfOnePanelCreateItOnceUnderItsLock) {
    StartPanels({{"Shop", {}}});
    loader.SetHoldAsync(true);
    auto first = mgr->OpenPanelAsync("Shop");
    auto second = mgr->OpenPanelAsync("Shop");
    Frames(2);
    EXPECT_FALSE(first.IsCompleted());
    EXPECT_FALSE(second.IsCompleted());
    EXPECT_EQ(loader.PendingCount(), 1u);
    EXPECT_EQ(AsyncLockMgr::Inst()->GetRefCount(LockKey("Shop")), 2);

    loader.Complete();
    Frames(2);
    ASSERT_TRUE(first.IsCompleted());
    ASSERT_TRUE(second.IsCompleted());
    ASSERT_NE(first.Result(), nullptr);
    EXPECT_EQ(first.Result(), second.Result());
    EXPECT_EQ(std::count_if(loader.asyncCalls.begin(), loader.asyncCalls.end(),
                            [](const auto& call) { return call.res == "Shop"; }),
              1);
    EXPECT_EQ(TakeJournal(), (Names{"Shop:OnOpen", "Shop:OpenTween", "Shop:OpenTween end", "Shop:OnOpen",
                                    "Shop:OpenTween", "Shop:OpenTween end"}));
    EXPECT_EQ(AsyncLockMgr::Inst()->GetRefCount(LockKey("Shop")), 0);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"Shop+"}));
}

TEST_F(OpenTest, OpeningAnOpenOrCachedPanelPlacesItAgain) {
    StartPanels({{"A", {}}, {"B", {}}, {"Cached", {.option = EPanelOption::TimeCache}}});
    auto a = Open("A");
    Open("B");
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"A", "B+"}));
    TakeJournal();
    EXPECT_EQ(Open("A"), a);  // the same panel, on top again; B is hidden now
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"B", "A+"}));
    EXPECT_EQ(TakeJournal(), (Names{"B:DoBackClose A", "A:OnOpen", "A:OpenTween", "A:OpenTween end"}));

    auto cached = Open("Cached");
    Close("Cached");
    EXPECT_EQ(LayerContents(EPanelLayer::Cache), (Names{"Cached"}));
    Frames(5 * 60);
    EXPECT_EQ(Open("Cached"), cached);  // back from the cache; its destroy countdown stopped
    Frames(10 * 60);
    EXPECT_TRUE(cached->OwnerSceneObject);
    EXPECT_EQ(mgr->GetPanel("Cached"), cached);
    EXPECT_TRUE(LayerContents(EPanelLayer::Cache).empty());
}

TEST_F(OpenTest, ParametersReachThePanelAndTheirHoldersGoBack) {
    PanelSpecs()["Typed"] = {};
    Start({test::PanelRecord(TypeOf<FlowPanel>(), "Shop"),
           test::PanelRecord(TypeOf<test::TypedPanel>(), "Typed")});
    PanelSpecs()["Shop"] = {};
    auto shop =
        std::dynamic_pointer_cast<FlowPanel>(mgr->OpenPanelAsync("Shop", Object(7), Object("x")).Result());
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(shop->data.IsList());
    EXPECT_EQ(Texts(shop->data), (Names{"7", "x"}));
    ASSERT_NE(shop->holder.lock(), nullptr);
    EXPECT_TRUE(shop->holder.lock()->Data.IsNull());  // cleared once the open completed

    mgr->OpenPanelAsync("Shop", Object(1), Object(2), Object(3), Object(4), {Object(5)}).Result();
    EXPECT_EQ(Texts(shop->data), (Names{"1", "2", "3", "4", "5"}));

    auto typed = mgr->OpenPanelAsync<test::TypedPanel>(5, "x").Result();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->number, 5);
    EXPECT_EQ(typed->text, "x");
    // A record keyed by the class's simple name.
    EXPECT_EQ(mgr->GetPanel<test::TypedPanel>(), typed);
}

// The holder and the pooled list go back to their pools however the open ends: refused, thrown, or before
// any handler for a name without a record.
TEST_F(OpenTest, HoldersAndListsGoBackOnEveryPath) {
    StartPanels({{"Refuses", {.openResult = false}}, {"Throws", {.throwInOpen = true}}});
    test::MarkedPoolList marked;
    for (const char* name : {"Refuses", "Throws"}) {
        SCOPED_TRACE(name);
        RefPool::RemoveAll<ParamVo>();
        EXPECT_EQ(Open(name, 1), nullptr);
        auto holder = test::LastOpenHolder().lock();
        ASSERT_NE(holder, nullptr);  // still alive: the pool has it
        EXPECT_EQ(ParamVo::Get(), holder);

        RefPool::RemoveAll<ParamVo>();
        EXPECT_EQ(mgr->OpenPanelAsync(name, Object(1), Object(2)).Result(), nullptr);
        Frames(1);
        EXPECT_TRUE(marked.IsBack());
        holder = test::LastOpenHolder().lock();
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(ParamVo::Get(), holder);
    }
    EXPECT_EQ(mgr->OpenPanelAsync("Nobody", Object(1), Object(2), Object(3)).Result(), nullptr);
    EXPECT_TRUE(marked.IsBack());
}

TEST_F(OpenTest, FailedOpensLogAndLeaveNothingOpen) {
    struct Case {
        const char* name;
        Names errors;
    };
    PanelSpecs()["Refuses"] = {.openResult = false};
    PanelSpecs()["Throws"] = {.throwInOpen = true};
    Start({test::PanelRecord(TypeOf<FlowPanel>(), "Refuses"),
           test::PanelRecord(TypeOf<FlowPanel>(), "Throws"),
           test::PanelRecord(TypeOf<FlowPanel>(), "Missing"),
           test::PanelRecord(TypeOf<test::NotAPanelUI>(), "Plain")});
    loader.SetMode("Missing", test::FakeLoader::Mode::Fail);
    const std::vector<Case> cases = {
        {"Nobody", {"未获取到这个包信息 请检查  Nobody"}},
        {"", {"空名称 无法取到这个包信息 请检查"}},
        {"Missing",
         {"没有加载到这个资源 Test/Missing", "面板[Missing]没有创建成功，packName=Test, resName=Missing"}},
        {"Plain", {"当前UI 不是Panel 请检查 Test Plain"}},
        {"Refuses", {}},
        // The window's open protocol catches the handler's exception and says so itself.
        {"Throws", {"ResName=Throws, err=kavo::InvalidOperationError: boom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().Clear();
        EXPECT_EQ(Open(c.name, 1), nullptr);
        EXPECT_EQ(Errors(), c.errors);
        EXPECT_TRUE(LayerContents(EPanelLayer::Panel).empty());
    }
    EXPECT_EQ(mgr->GetPanel("Missing"), nullptr);  // its record stays empty
    Frames(1);
    EXPECT_EQ(KAVOLoadHelper::InstanceCount(), 1);  // the root only: no panel object was left behind
    log().Clear();
    EXPECT_EQ(mgr->OpenPanelAsync<test::ClassPanel>().Result(), nullptr);
    EXPECT_EQ(Errors(), (Names{"未获取到这个UI包信息 请检查  ClassPanel",
                               "<color=red> 无法打开 这是一个空名称 </color>"}));
}

TEST_F(OpenTest, WithoutLayersAnOpenEndsWithTheLayerErrors) {
    PanelSpecs()["Shop"] = {};
    UIBindHelper::InternalGameGetUIBindVoFunc = [] {
        return std::vector<UIBindVo>{test::PanelRecord(TypeOf<FlowPanel>(), "Shop")};
    };
    loader.Add("Shop", test::KitTemplateNode("Shop", nullptr, "Test", "Shop")
                           ->GetSceneObject()
                           ->SharedAs<platform::EngineObject>());
    ASSERT_TRUE(UIBindHelper::InitAllBind());
    mgr = PanelMgr::Inst();  // never initialised
    log().Clear();
    EXPECT_EQ(mgr->OpenPanelAsync("Shop").Result(), nullptr);
    EXPECT_EQ(Errors(), (Names{"没有这个层级 请检查 Panel", "没有这个层级 请检查 Bottom",
                               "没有找到这个UILayer Panel  强制修改为使用最低层 请检查"}));
    EXPECT_TRUE(test::FlowJournal().empty());
}

// FirstOpen hides the others only once the open succeeded; without it a failed open's close shows them again.
TEST_F(OpenTest, TheOthersAreHiddenBeforeOrAfterTheOpen) {
    StartPanels({{"Below", {}},
                 {"First", {.window = EWindowOption::FirstOpen, .openResult = false}},
                 {"Plain", {.openResult = false}}});
    Open("Below");
    TakeJournal();
    EXPECT_EQ(Open("First", 1), nullptr);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"Below+"}));
    EXPECT_EQ(TakeJournal(), (Names{"First:OnOpen", "First:OnClose", "Below:DoBackAdd First"}));
    EXPECT_EQ(Open("Plain", 1), nullptr);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"Below+"}));
    EXPECT_EQ(TakeJournal(),
              (Names{"Below:DoBackClose Plain", "Plain:OnOpen", "Plain:OnClose", "Below:DoBackAdd Plain"}));
}

// A close that runs while the open waits for the others to hide empties the record; the open then ends
// with null instead of opening a panel that is gone.
TEST_F(OpenTest, AnOpenWhosePanelIsClosedMeanwhileEndsWithNull) {
    StartPanels({{"Back", {.stack = VisibleTween, .tweenFrames = 3}}, {"Front", {}}});
    Open("Back", 3);
    auto open = mgr->OpenPanelAsync("Front");  // waits for Back's close tween
    Frames(1);
    ASSERT_FALSE(open.IsCompleted());
    Close("Front", true, true);  // at once: Front was never shown, and nothing is restored
    Frames(4);
    ASSERT_TRUE(open.IsCompleted());
    EXPECT_EQ(open.Result(), nullptr);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    EXPECT_EQ(mgr->GetPanel("Front"), nullptr);
}

// A close while the open waits for the panel's template finds no panel and does nothing; the open goes on.
// A second close while the open tween plays closes the panel, and the open, reading its record again after
// the tween, ends with null.
TEST_F(OpenTest, ClosesWhileAnOpenAwaitsItsTemplateAndItsTween) {
    StartPanels({{"Shop", {.tweenFrames = 2}}});
    loader.SetHoldAsync(true);
    auto open = mgr->OpenPanelAsync("Shop");
    Frames(1);
    ASSERT_EQ(loader.PendingCount(), 1u);
    auto early = mgr->ClosePanelAsync("Shop");
    ASSERT_TRUE(early.IsCompleted());
    EXPECT_EQ(mgr->GetPanel("Shop"), nullptr);

    loader.Complete();
    for (int frame = 0; frame < 10 && TakeJournal() != Names{"Shop:OnOpen", "Shop:OpenTween"}; ++frame)
        Frames(1);
    ASSERT_FALSE(open.IsCompleted());
    auto shop = mgr->GetPanel("Shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"Shop+"}));

    // A close with no tween frames ends before the open tween's next frame.
    PanelSpecs()["Shop"].tweenFrames = 0;
    auto late = mgr->ClosePanelAsync("Shop");
    ASSERT_TRUE(late.IsCompleted());
    EXPECT_EQ(TakeJournal(), (Names{"Shop:CloseTween", "Shop:CloseTween end", "Shop:OnClose"}));
    EXPECT_FALSE(open.IsCompleted());
    Frames(1);
    EXPECT_EQ(TakeJournal(), (Names{"Shop:OpenTween end"}));
    ASSERT_TRUE(open.IsCompleted());
    EXPECT_EQ(open.Result(), nullptr);
    EXPECT_FALSE(shop->OwnerSceneObject);
    EXPECT_EQ(mgr->GetPanel("Shop"), nullptr);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// A panel open and a view's creation of one name take the same keyed lock: the view waits for the panel's
// creation, and the panel for the view's.
class LockPanel : public FlowPanel {
  public:
    using BasePanel::OpenViewAsync;
};
class TwinView : public BaseView {};

TEST_F(OpenTest, APanelOpenAndAViewCreationOfOneNameWaitForEachOther) {
    PanelSpecs()["Host"] = {.option = EPanelOption::IgnoreBack};
    PanelSpecs()["Twin"] = {.option = EPanelOption::IgnoreBack};
    const std::vector<UIBindVo> records = {
        test::PanelRecord(TypeOf<LockPanel>(), "Host"),
        {&TypeOf<BasePanel>(), &TypeOf<FlowPanel>(), &TypeOf<FlowPanel>(), "Other", "Twin"},
        {&TypeOf<BaseView>(), &TypeOf<TwinView>(), &TypeOf<TwinView>(), "Test", "Twin"},
    };
    UIBindHelper::InternalGameGetUIBindVoFunc = [records] { return records; };
    auto host = test::KitTemplateNode("Host", nullptr, "Test", "Host");
    host->PanelSplitData.AllCreateView = {
        platform::SceneObject::Create("TwinParent", host->GetSceneObject(),
                                      platform::TransformKind::RectTransform)
            ->GetRectTransform()};
    loader.Add("Host", host->GetSceneObject()->SharedAs<platform::EngineObject>());
    // One resource name, two templates: each load is answered with the template of whoever asked.
    auto asset = [](const char* pkg) {
        return test::KitTemplateNode("Twin", nullptr, pkg, "Twin")
            ->GetSceneObject()
            ->SharedAs<platform::EngineObject>();
    };
    const auto panelTemplate = asset("Other");
    const auto viewTemplate = asset("Test");
    ASSERT_TRUE(StartPanelMgr());
    auto hostPanel = std::dynamic_pointer_cast<LockPanel>(Open("Host", 1));
    ASSERT_NE(hostPanel, nullptr);
    const auto locks = AsyncLockMgr::Inst();

    for (bool panelFirst : {true, false}) {
        SCOPED_TRACE(panelFirst ? "panel first" : "view first");
        loader.SetHoldAsync(true);
        std::optional<Task<std::shared_ptr<BasePanel>>> panel;
        std::optional<Task<std::shared_ptr<BaseView>>> view;
        if (panelFirst) {
            panel.emplace(mgr->OpenPanelAsync("Twin"));
            view.emplace(hostPanel->OpenViewAsync("Twin"));
        } else {
            view.emplace(hostPanel->OpenViewAsync("Twin"));
            panel.emplace(mgr->OpenPanelAsync("Twin"));
        }
        Frames(2);
        EXPECT_EQ(loader.PendingCount(), 1u);  // the second waits for the lock, not for a load
        EXPECT_EQ(locks->GetRefCount(LockKey("Twin")), 2);
        loader.Add("Twin", panelFirst ? panelTemplate : viewTemplate);
        loader.Complete();
        Frames(2);
        EXPECT_EQ(panel->IsCompleted(), panelFirst);
        EXPECT_EQ(view->IsCompleted(), !panelFirst);
        EXPECT_EQ(loader.PendingCount(), 1u);
        loader.SetHoldAsync(false);
        loader.Add("Twin", panelFirst ? viewTemplate : panelTemplate);
        loader.Complete();
        Frames(2);
        ASSERT_TRUE(panel->IsCompleted() && view->IsCompleted());
        EXPECT_NE(panel->Result(), nullptr);
        EXPECT_NE(view->Result(), nullptr);
        EXPECT_EQ(locks->GetRefCount(LockKey("Twin")), 0);
        // Both destroyed, so that the next round makes them again.
        mgr->ClosePanelAsync("Twin", false, true).Result();
        mgr->ClosePanelAsync("Host", false, true).Result();
        Frames(1);
        hostPanel = std::dynamic_pointer_cast<LockPanel>(Open("Host", 1));
        ASSERT_NE(hostPanel, nullptr);
    }
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// A panel whose layer has no rectangle goes to Bottom, and its close takes it out of Bottom's list again: a
// record left there would count as priority 0 and put later Bottom panels out of their order.
TEST_F(OpenTest, APanelPlacedInBottomByTheFallbackLeavesBottomOnClose) {
    StartPanels({{"Lost", {.layer = EPanelLayer::Count}},
                 {"High", {.layer = EPanelLayer::Bottom, .priority = 5}},
                 {"Low", {.layer = EPanelLayer::Bottom}}});
    ASSERT_NE(Open("Lost"), nullptr);
    EXPECT_EQ(Errors(),
              (Names{"没有这个层级 请检查 Count", "没有找到这个UILayer Count  强制修改为使用最低层 请检查"}));
    EXPECT_EQ(LayerContents(EPanelLayer::Bottom), (Names{"Lost+"}));
    EXPECT_EQ(mgr->GetTopPanel(EPanelLayer::Bottom), nullptr);  // its own layer is not Bottom
    Close("Lost");
    Frames(1);
    Open("High");
    Open("Low");
    EXPECT_EQ(LayerContents(EPanelLayer::Bottom), (Names{"Low+", "High+"}));
}

// A panel object destroyed by other code leaves its record; the next open treats the record as empty.
TEST_F(OpenTest, APanelDestroyedElsewhereIsMadeAgain) {
    StartPanels({{"Shop", {}}});
    auto first = Open("Shop");
    platform::Destroy(first->OwnerSceneObject);
    Frames(1);
    EXPECT_EQ(mgr->GetPanel("Shop"), nullptr);
    auto second = Open("Shop");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(LayerContents(EPanelLayer::Panel), (Names{"Shop+"}));
}

}  // namespace panel_mgr_open_test
}  // namespace
}  // namespace kavo
