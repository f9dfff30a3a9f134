// The views of a panel: common views bound with the panel, views created on their first open under the
// keyed lock, the open family and the replacement of the current view.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/async_lock_mgr.h"
#include "foundation/param_vo.h"
#include "foundation/ref_pool.h"
#include "foundation/singleton_mgr.h"
#include "panels/base_panel.h"
#include "panels/kavo_factory.h"
#include "panels/ui_bind_cde_table.h"
#include "panels/ui_bind_helper.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "support/kavo_test.h"
#include "ui_test_kit.h"

// A named namespace (named after the file, so no other file of a unity batch meets its names): the
// library's coroutine templates keep these classes in their frames.
namespace kavo::test::panel_views_test {

using platform::LogLevel;
using Journal = std::vector<std::string>;

// "Res:Hook" for every view hook, in call order, across views.
Journal& ViewJournal() {
    static Journal journal;
    return journal;
}

// What a view of the tests does, by resource name; set before the view opens.
struct ViewSetup {
    EWindowOption option = EWindowOption::None;
    EViewWindowType type = EViewWindowType::View;
    EViewStackOption stack = EViewStackOption::Visible;
    bool openResult = true;
    bool throws = false;  // every open handler throws
};
std::map<std::string, ViewSetup>& Setups() {
    static std::map<std::string, ViewSetup> setups;
    return setups;
}
// Called inside every plain open handler.
std::function<void()>& OnOpenProbe() {
    static std::function<void()> probe;
    return probe;
}

class SetupView : public BaseView {
  public:
    EWindowOption WindowOption() const override { return Setup().option; }
    EViewWindowType ViewWindowType() const override { return Setup().type; }
    EViewStackOption StackOption() const override { return Setup().stack; }
    void OnClose() override { Note("OnClose"); }

  protected:
    const ViewSetup& Setup() const { return Setups()[UIResName()]; }
    void Note(const std::string& hook) const { ViewJournal().push_back(UIResName() + ":" + hook); }
    Task<bool> OnOpen() override {
        Note("OnOpen");
        if (OnOpenProbe()) OnOpenProbe()();
        return Result();
    }
    Task<bool> OnOpen(std::shared_ptr<ParamVo> param) override {
        Note("OnOpen(param)");
        seenHolder = param;
        seenData = param->Data;
        return Result();
    }
    // The handler's answer: the setup's result, or its exception.
    Task<bool> Result() const {
        if (Setup().throws) throw InvalidOperationError("view open failed");
        return Task<bool>::FromResult(Setup().openResult);
    }
    Task<void> OnCloseTween() override {
        Note("CloseTween");
        return BaseView::OnCloseTween();
    }

  public:
    std::weak_ptr<ParamVo> seenHolder;
    Object seenData;
};

class BagView : public SetupView {};
class StoreView : public SetupView {};
class PopView : public SetupView {};
class ListView : public SetupView, public IKAVOOpen<ViewParamList>, public IKAVOOpen<int> {
  public:
    std::vector<Object> received;
    std::vector<int> numbers;
    Task<bool> OnOpen(ViewParamList list) override {
        received = *list;
        return Result();
    }
    Task<bool> OnOpen(int n) override {
        numbers.push_back(n);
        return Task<bool>::FromResult(true);
    }
};
// One view name, two records: the panel package's "AliasView" makes a PathView, while AliasView's own
// record (by class) is "AliasSkin".
class PathView : public SetupView {};
class AliasView : public SetupView {};
// Not a view at all.
class NotAView : public UIBase {
  public:
    NotAView() = default;
};

class ShopPanel : public BasePanel {
  public:
    using BasePanel::OpenView;
    using BasePanel::OpenViewAsync;
};

const std::string kPkg = "Shop";

UIBindVo Record(const TypeInfo& code, const TypeInfo& creator, std::string res) {
    return {&code, &creator, &creator, kPkg, std::move(res)};
}

// A binding-component node of kPkg under `parent`, or a detached template for a null parent.
platform::Handle<UIBindCDETable> Node(const std::string& name, platform::SceneObject* parent,
                                      const std::string& res) {
    return KitTemplateNode(name, parent, kPkg, res);
}

platform::Handle<platform::RectTransform> Parent(const std::string& name, platform::SceneObject* under) {
    auto object = platform::SceneObject::Create(name, under, platform::TransformKind::RectTransform);
    return object->GetRectTransform();
}

class PanelViewsTest : public UIKitTest {
  protected:
    void SetUp() override {
        UIKitTest::SetUp();
        ViewJournal().clear();
        Setups().clear();
        OnOpenProbe() = nullptr;
        UseRecords({
            Record(TypeOf<BasePanel>(), TypeOf<ShopPanel>(), "ShopPanel"),
            Record(TypeOf<BaseView>(), TypeOf<BagView>(), "BagView"),
            Record(TypeOf<BaseView>(), TypeOf<StoreView>(), "StoreView"),
            Record(TypeOf<BaseView>(), TypeOf<PopView>(), "PopView"),
            Record(TypeOf<BaseView>(), TypeOf<ListView>(), "ListView"),
            Record(TypeOf<UIBase>(), TypeOf<NotAView>(), "NotAView"),
            Record(TypeOf<BaseView>(), TypeOf<PathView>(), "AliasView"),
            Record(TypeOf<BaseView>(), TypeOf<AliasView>(), "AliasSkin"),
        });
        for (const char* res : {"StoreView", "PopView", "ListView", "NotAView", "AliasView", "AliasSkin"})
            Serve(res);
    }
    void TearDown() override {
        ViewJournal().clear();
        Setups().clear();
        OnOpenProbe() = nullptr;
        UIKitTest::TearDown();
    }

    void Serve(const std::string& res) { UIKitTest::Serve(res, Node(res, nullptr, res)); }

    // The panel "ShopPanel", at the scene root: BagView is a common view with its node in the template; StoreView and
    // ListView are created on demand; PopView is a popup; NotAView's record makes no view; GhostView has a
    // parent and no record; AliasView has a parent and the two records above.
    std::shared_ptr<ShopPanel> MakePanel(bool withBagNode = true) {
        auto root = Node("ShopPanel", sceneRoot(), "ShopPanel");
        platform::SceneObject* object = root->GetSceneObject();
        auto bagParent = Parent("BagViewParent", object);
        if (withBagNode) Node("BagView", bagParent->GetSceneObject(), "BagView");
        root->PanelSplitData.AllCommonView = {bagParent};
        root->PanelSplitData.AllCreateView = {
            Parent("StoreViewParent", object), Parent("ListViewParent", object),
            Parent("NotAViewParent", object), Parent("GhostViewParent", object),
            Parent("AliasViewParent", object)};
        root->PanelSplitData.AllPopupView = {Parent("PopViewParent", object)};
        auto panel =
            std::dynamic_pointer_cast<ShopPanel>(KAVOFactory::CreateCommon(kPkg, "ShopPanel", object));
        EXPECT_NE(panel, nullptr);
        return panel;
    }

    template <class T>
    std::shared_ptr<T> Open(ShopPanel& panel) {
        auto task = panel.OpenViewAsync<T>();
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }
    static int CountOf(const std::string& entry) {
        int n = 0;
        for (const auto& e : ViewJournal())
            n += e == entry;
        return n;
    }
    static int IndexOf(const std::string& entry) {
        for (size_t i = 0; i < ViewJournal().size(); ++i)
            if (ViewJournal()[i] == entry) return static_cast<int>(i);
        return -1;
    }
    // A live object to hold the panels (KitTemplateNode makes a detached template without a parent).
    platform::SceneObject* sceneRoot() {
        if (!m_root) m_root = platform::SceneObject::Create("Root", platform::TransformKind::RectTransform);
        return m_root.Get();
    }

  private:
    platform::Handle<platform::SceneObject> m_root;
};

TEST_F(PanelViewsTest, CommonViewsAreBoundWithThePanel) {
    auto panel = MakePanel();
    auto [exists, bag] = panel->ExistView("BagView");
    ASSERT_TRUE(exists);
    ASSERT_NE(std::dynamic_pointer_cast<BagView>(bag), nullptr);
    EXPECT_FALSE(bag->ActiveSelf());
    EXPECT_EQ(panel->ExistView<BagView>().second, bag);

    // Opening it by name makes nothing.
    auto opened = panel->OpenViewAsync("BagView");
    ASSERT_TRUE(opened.IsCompleted());
    EXPECT_EQ(opened.Result(), bag);
    EXPECT_TRUE(bag->ActiveSelf());
    EXPECT_TRUE(loader.asyncCalls.empty());
    EXPECT_EQ(panel->CurrentOpenViewName(), "BagView");

    // A registered parent whose view was never made: no log; a name without a parent: the error.
    EXPECT_EQ(panel->ExistView("StoreView"), std::make_pair(false, std::shared_ptr<BaseView>()));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(panel->ExistView("Nothing"), std::make_pair(false, std::shared_ptr<BaseView>()));
    EXPECT_EQ(Errors(), Journal{"不存在这个View  请检查 Nothing"});
}

TEST_F(PanelViewsTest, CommonViewWithoutItsNodeIsMadeOnDemand) {
    Serve("BagView");
    auto panel = MakePanel(false);
    EXPECT_EQ(Errors(), Journal{"BagView 当前通用View 不存在于父级下 所以无法自动创建 将会动态创建"});
    EXPECT_FALSE(panel->ExistView("BagView").first);
    auto bag = Open<BagView>(*panel);
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(loader.AsyncLoadsOf("BagView"), 1);
    EXPECT_EQ(bag->OwnerSceneObject->GetTransform().Parent()->GetSceneObject()->Name(), "BagViewParent");
}

TEST_F(PanelViewsTest, DuplicateViewNamesFailThePanelsInitialisation) {
    auto root = Node("ShopPanel", sceneRoot(), "ShopPanel");
    platform::SceneObject* object = root->GetSceneObject();
    // "StoreParentViewParent" and "StoreViewParent" both name the view StoreView.
    root->PanelSplitData.AllCreateView = {Parent("StoreViewParent", object)};
    root->PanelSplitData.AllPopupView = {Parent("StoreParentView", object)};
    EXPECT_THROW(KAVOFactory::CreateCommon(kPkg, "ShopPanel", object), ArgumentError);
}

TEST_F(PanelViewsTest, TwoOpensOfANewViewMakeItOnce) {
    auto panel = MakePanel();
    loader.SetHoldAsync(true);
    auto first = panel->OpenViewAsync("StoreView");
    auto second = panel->OpenViewAsync("StoreView");
    Frames(2);
    EXPECT_EQ(loader.PendingCount(), 1u);
    loader.Complete();
    Frames(2);
    ASSERT_TRUE(first.IsCompleted() && second.IsCompleted());
    EXPECT_NE(first.Result(), nullptr);
    EXPECT_EQ(first.Result(), second.Result());
    EXPECT_EQ(loader.AsyncLoadsOf("StoreView"), 1);
    EXPECT_EQ(CountOf("StoreView:OnOpen"), 2);
    EXPECT_EQ(AsyncLockMgr::Inst()->Count(), 0);
}

TEST_F(PanelViewsTest, FailedLoadsAndWrongClassesAreNotRecorded) {
    auto panel = MakePanel();
    loader.SetMode("StoreView", FakeLoader::Mode::Fail);
    EXPECT_EQ(panel->OpenViewAsync("StoreView").Result(), nullptr);
    loader.SetMode("StoreView", FakeLoader::Mode::Succeed);
    EXPECT_NE(panel->OpenViewAsync("StoreView").Result(), nullptr);
    EXPECT_EQ(loader.AsyncLoadsOf("StoreView"), 2);

    // A record whose class is no view: a type error to the caller, and the lock is given back.
    auto wrong = panel->OpenViewAsync("NotAView");
    EXPECT_THROW(wrong.Result(), CastError);
    EXPECT_EQ(AsyncLockMgr::Inst()->Count(), 0);
    EXPECT_THROW(panel->OpenViewAsync("NotAView").Result(), CastError);

    // A parent without a binding record: null (the registry logs why); a name without a parent: null.
    log().Clear();
    EXPECT_EQ(panel->OpenViewAsync("GhostView").Result(), nullptr);
    EXPECT_EQ(Errors(), Journal{"未获取到这个包信息 请检查  Shop GhostView"});
    EXPECT_EQ(panel->OpenViewAsync(TypeOf<ShopPanel>()).Result(), nullptr);
    EXPECT_FALSE(panel->ExistView("GhostView").first);
}

TEST_F(PanelViewsTest, ReplacingTheCurrentViewFollowsItsStackOption) {
    struct Case {
        const char* name;
        EViewStackOption previous;
        ViewSetup next;
        bool previousShown;
        std::string current;
        bool previousClosed;  // close sequence and OnClose
    };
    ViewSetup plain;
    ViewSetup firstOpen{EWindowOption::FirstOpen};
    ViewSetup firstOpenFails{EWindowOption::FirstOpen, EViewWindowType::View, EViewStackOption::Visible,
                             false};
    ViewSetup popup{EWindowOption::None, EViewWindowType::Popup};
    ViewSetup skip{EWindowOption::SkipOtherCloseTween};
    const Case cases[] = {
        {"visible", EViewStackOption::Visible, plain, false, "StoreView", false},
        {"first open", EViewStackOption::Visible, firstOpen, false, "StoreView", false},
        {"first open fails", EViewStackOption::Visible, firstOpenFails, true, "BagView", false},
        {"none", EViewStackOption::None, plain, true, "StoreView", false},
        {"visible tween", EViewStackOption::VisibleTween, plain, false, "StoreView", true},
        {"visible tween, skip", EViewStackOption::VisibleTween, skip, false, "StoreView", true},
        {"popup", EViewStackOption::Visible, popup, true, "BagView", false},
        {"unknown", static_cast<EViewStackOption>(7), plain, false, "StoreView", false},
    };
    for (const auto& c : cases) {
        ViewJournal().clear();
        log().Clear();
        Setups()["BagView"].stack = c.previous;
        Setups()["StoreView"] = c.next;
        auto panel = MakePanel();
        auto bag = Open<BagView>(*panel);
        auto store = Open<StoreView>(*panel);
        ASSERT_NE(store, nullptr) << c.name;
        EXPECT_EQ(bag->ActiveSelf(), c.previousShown) << c.name;
        EXPECT_EQ(panel->CurrentOpenViewName(), c.current) << c.name;
        EXPECT_EQ(CountOf("BagView:OnClose"), c.previousClosed ? 1 : 0) << c.name;
        // A first close plays even when the new view asks to skip it.
        EXPECT_EQ(CountOf("BagView:CloseTween"), c.previousClosed ? 1 : 0) << c.name;
        // The refused view is closed with tween false and ends hidden.
        EXPECT_EQ(store->ActiveSelf(), c.next.openResult) << c.name;
        EXPECT_EQ(Errors(),
                  c.previous == static_cast<EViewStackOption>(7) ? Journal{"新增类型未实现 7"} : Journal{})
            << c.name;
    }
}

TEST_F(PanelViewsTest, PreviousViewIsHiddenBeforeTheHandlerUnlessFirstOpen) {
    struct Case {
        EWindowOption option;
        bool openResult;
        bool shownInHandler;
        bool shownAfter;
    };
    const Case cases[] = {
        {EWindowOption::None, true, false, false},
        {EWindowOption::FirstOpen, true, true, false},
        {EWindowOption::FirstOpen, false, true, true},
    };
    for (const auto& c : cases) {
        Setups()["StoreView"] = {c.option, EViewWindowType::View, EViewStackOption::Visible, c.openResult};
        auto panel = MakePanel();
        auto bag = Open<BagView>(*panel);
        bool shownInHandler = false;
        OnOpenProbe() = [&] { shownInHandler = bag->ActiveSelf(); };
        Open<StoreView>(*panel);
        OnOpenProbe() = nullptr;
        EXPECT_EQ(shownInHandler, c.shownInHandler) << static_cast<int>(c.option) << c.openResult;
        EXPECT_EQ(bag->ActiveSelf(), c.shownAfter) << static_cast<int>(c.option) << c.openResult;
    }
}

TEST_F(PanelViewsTest, SkipOtherCloseTweenClosesThePreviousViewWithoutTween) {
    for (bool skip : {false, true}) {
        ViewJournal().clear();
        Setups()["BagView"].stack = EViewStackOption::VisibleTween;
        Setups()["StoreView"].option = EWindowOption::None;
        auto panel = MakePanel();
        Open<BagView>(*panel);
        Open<StoreView>(*panel);  // the bag's first close plays its tween
        Open<BagView>(*panel);
        Setups()["StoreView"].option = skip ? EWindowOption::SkipOtherCloseTween : EWindowOption::None;
        Open<StoreView>(*panel);
        EXPECT_EQ(CountOf("BagView:OnClose"), 2);
        EXPECT_EQ(CountOf("BagView:CloseTween"), skip ? 1 : 2);
    }
}

TEST_F(PanelViewsTest, UntypedValuesOpenThroughAPooledHolderOrList) {
    auto panel = MakePanel();
    // One untyped value: Open(ParamVo), the holder back in the pool afterwards.
    auto store = std::dynamic_pointer_cast<StoreView>(panel->OpenViewAsync("StoreView", Object(42)).Result());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->seenData.As<int>(), 42);
    // Pooled: still alive, emptied, and the next one handed out.
    auto pooled = store->seenHolder.lock();
    ASSERT_NE(pooled, nullptr);
    EXPECT_TRUE(pooled->Data.IsNull());
    EXPECT_EQ(ParamVo::Get(), pooled);

    // Two untyped values: the view's IKAVOOpen<ViewParamList> gets them as one list.
    auto list = std::dynamic_pointer_cast<ListView>(
        panel->OpenViewAsync("ListView", Object(1), Object("a")).Result());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->received.size(), 2u);
    EXPECT_EQ(list->received[0].As<int>(), 1);
    EXPECT_EQ(list->received[1].As<std::string>(), "a");
    panel->OpenViewAsync("ListView", Object(1), Object(2), Object(3), Object(4), {Object(5), Object(6)})
        .Result();
    EXPECT_EQ(list->received.size(), 6u);
    // A typed value goes to the typed open.
    panel->OpenViewAsync("ListView", 9).Result();
    EXPECT_EQ(list->numbers, std::vector<int>{9});

    // A view without that interface: the plain open with CanUseBaseOpen, else the fallback's refusal.
    ViewJournal().clear();
    Setups()["StoreView"].option = EWindowOption::CanUseBaseOpen;
    panel->OpenViewAsync("StoreView", Object(1), Object("a")).Result();
    EXPECT_EQ(CountOf("StoreView:OnOpen"), 1);
    log().Clear();
    Setups()["StoreView"].option = EWindowOption::None;
    panel->OpenViewAsync("StoreView", Object(1), Object("a")).Result();
    EXPECT_EQ(CountOf("StoreView:OnOpen"), 1);
    EXPECT_EQ(Errors(), Journal{"当前传入的参数不支持 并未实现这个打开方式 且不允许使用基础Open打开 请检查"});
    EXPECT_FALSE(store->ActiveSelf());  // the failed open closed it
}

TEST_F(PanelViewsTest, TypedOpensByClassAndByTypeObject) {
    auto panel = MakePanel();
    auto list = panel->OpenViewAsync<ListView>(3).Result();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->numbers, std::vector<int>{3});
    EXPECT_EQ(panel->OpenViewAsync(TypeOf<ListView>(), 4).Result(), list);
    EXPECT_EQ(list->numbers, (std::vector<int>{3, 4}));
    EXPECT_EQ(panel->OpenViewAsync(TypeOf<PopView>()).Result()->UIResName(), "PopView");
    panel->OpenView<StoreView>();
    EXPECT_TRUE(panel->ExistView<StoreView>().first);
}

// A type object stands for its name: the view comes from the panel package's record of that name. Only the
// open by class makes the view from the class's own record.
TEST_F(PanelViewsTest, ATypeObjectOpensTheRecordOfItsNameAndAClassItsOwnRecord) {
    auto panel = MakePanel();
    auto byName = panel->OpenViewAsync(TypeOf<AliasView>()).Result();
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->UIResName(), "AliasView");
    EXPECT_NE(std::dynamic_pointer_cast<PathView>(byName), nullptr);
    EXPECT_EQ(panel->OpenViewAsync(TypeOf<AliasView>(), 1).Result(), byName);  // the typed form alike
    // The view made for the name is not an AliasView.
    EXPECT_THROW(panel->OpenViewAsync<AliasView>().Result(), CastError);
    EXPECT_EQ(loader.AsyncLoadsOf("AliasSkin"), 0);

    auto other = MakePanel();
    auto byClass = other->OpenViewAsync<AliasView>().Result();
    ASSERT_NE(byClass, nullptr);
    EXPECT_EQ(byClass->UIResName(), "AliasSkin");
    EXPECT_EQ(byClass->OwnerSceneObject->GetTransform().Parent()->GetSceneObject()->Name(),
              "AliasViewParent");
    // Recorded under the view name, so the type object now finds it.
    EXPECT_EQ(other->OpenViewAsync(TypeOf<AliasView>()).Result(), byClass);
    EXPECT_EQ(loader.AsyncLoadsOf("AliasView"), 1);
}

// Whatever the handler answers, and also when the open ends before any handler, the pooled holder and the
// pooled list go back to their pools.
TEST_F(PanelViewsTest, PooledHoldersAndListsGoBackOnEveryPath) {
    auto panel = MakePanel();
    MarkedPoolList marked;
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "refuses");
        for (const char* res : {"StoreView", "ListView"})
            Setups()[res] = {.openResult = false, .throws = throws};
        log().Clear();
        RefPool::RemoveAll<ParamVo>();
        auto store =
            std::dynamic_pointer_cast<StoreView>(panel->OpenViewAsync("StoreView", Object(1)).Result());
        ASSERT_NE(store, nullptr);
        auto holder = store->seenHolder.lock();
        ASSERT_NE(holder, nullptr);  // still alive: the pool has it
        EXPECT_EQ(ParamVo::Get(), holder);

        auto list = panel->OpenViewAsync("ListView", Object(1), Object(2)).Result();
        ASSERT_NE(std::dynamic_pointer_cast<ListView>(list), nullptr);
        EXPECT_EQ(std::dynamic_pointer_cast<ListView>(list)->received.size(), 2u);
        EXPECT_TRUE(marked.IsBack());
        EXPECT_EQ(Errors().size(), throws ? 2u : 0u);
    }
    // Lookups that end the open early: no parent, and a record of a class that is no view.
    EXPECT_EQ(panel->OpenViewAsync("Nothing", Object(1), Object(2)).Result(), nullptr);
    EXPECT_TRUE(marked.IsBack());
    EXPECT_THROW(panel->OpenViewAsync("NotAView", Object(1), Object(2), Object(3)).Result(), CastError);
    EXPECT_TRUE(marked.IsBack());
}

TEST_F(PanelViewsTest, ClosingAViewLeavesItCurrent) {
    auto panel = MakePanel();
    EXPECT_FALSE(panel->CloseViewAsync("StoreView").Result());
    auto store = Open<StoreView>(*panel);
    panel->CloseView("StoreView");
    EXPECT_FALSE(store->ActiveSelf());
    EXPECT_EQ(panel->CurrentOpenViewName(), "StoreView");
    EXPECT_TRUE(panel->CloseViewAsync<StoreView>(false).Result());
    EXPECT_EQ(CountOf("StoreView:OnClose"), 2);
}

}  // namespace kavo::test::panel_views_test
