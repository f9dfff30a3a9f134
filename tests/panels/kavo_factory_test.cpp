// The interface object factory: the nested build, activity during the build, parenting and rect resets,
// failures, exceptions from initialisation hooks, and the template references of what it made.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panels/kavo_factory.h"
#include "panels/kavo_rect_factory.h"
#include "panels/panel_info.h"
#include "panels/panel_mgr.h"
#include "panels/ui_bind_cde_table.h"
#include "platform/core/errors.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "support/kavo_test.h"
#include "ui_test_kit.h"

namespace kavo::test {
namespace {

using platform::Handle;
using platform::RectTransform;
using platform::SceneObject;
using Journal = std::vector<std::string>;

// Registers five UI classes with their package and resource names and serves templates built in
// memory through the kit's loader. The tests then check the journal of hooks, the error log and
// the loader's count of template references still held.
class FactoryTest : public UIKitTest {
  protected:
    // A record is used in both directions: by class, as in Instantiate<KitTipUI>, and by package
    // and resource name, as in Instantiate("Common", "Shop"). Parts/Ghost gets none, which is what
    // makes the Ghost child fail.
    void SetUp() override {
        UIKitTest::SetUp();
        UseRecords({KitRecord(TypeOf<KitShopUI>(), "Common", "Shop"),
                    KitRecord(TypeOf<KitTipUI>(), "Common", "Tip"),
                    KitRecord(TypeOf<KitItemPart>(), "Parts", "Item"),
                    KitRecord(TypeOf<KitGemPart>(), "Parts", "Gem"),
                    KitRecord(TypeOf<KitBadgePart>(), "Parts", "Badge")});
    }

    // Shop: Item (with Gem inside), Ghost (no record, inactive), an absent entry, Badge (inactive).
    Handle<UIBindCDETable> ServeShop(bool active = true) {
        auto shop = KitTemplateNode("Shop", nullptr, "Common", "Shop");
        shop->GetSceneObject()->SetActive(active);
        // Set on the template's own component; the test of the nested build checks that the copy
        // ends up with the table on the copy, not this one.
        shop->EventTable = shop->GetSceneObject()->AddComponent<UIBindEventTable>();
        auto item = KitChildNode(*shop, "Item", "Parts", "Item");
        // Gem is registered with Item's table, not with Shop's, which gives the build a second
        // level.
        KitChildNode(*item, "Gem", "Parts", "Gem");
        KitChildNode(*shop, "Ghost", "Parts", "Ghost", false);
        // An empty entry in the middle of the list: the build has to report it and still reach
        // Badge, which comes after it.
        shop->AllChildCdeTable.push_back(nullptr);
        KitChildNode(*shop, "Badge", "Parts", "Badge", false);
        Serve("Shop", shop);
        return shop;
    }
    // Tip: a template without children, authored with the given anchors and a pose to be reset.
    void ServeTip(Vector2 anchorMin, Vector2 anchorMax) {
        // Size, position, rotation and scale all differ from what a reset would give, so a value
        // that was left alone can be told from one that was reset.
        auto tip = KitTemplateNode("Tip", nullptr, "Common", "Tip");
        RectTransform& rect = *tip->GetSceneObject()->GetRectTransform();
        rect.SetAnchorMin(anchorMin);
        rect.SetAnchorMax(anchorMax);
        rect.SetSizeDelta(Vector2(300, 200));
        rect.SetLocalPosition(Vector3(5, 6, 7));
        rect.SetLocalEulerAngles(Vector3(0, 0, 30));
        rect.SetLocalScale(Vector3(2, 2, 2));
        Serve("Tip", tip);
    }
    // Looks at the root objects of the active scene and not below them, so it fits copies made
    // without a parent.
    int LiveClones(const std::string& name) {
        int n = 0;
        for (SceneObject* root : world().Scenes().ActiveScene().RootObjects())
            n += root->Name() == name ? 1 : 0;
        return n;
    }
};

// The copy is built from the leaves up, one broken child does not stop its siblings, and what ends
// up in the registries belongs to the copy rather than the template.
TEST_F(FactoryTest, BuildsNestedTemplatesDeepestFirst) {
    auto parent = SceneObject::Create("Content", platform::TransformKind::RectTransform);
    ServeShop();
    auto shop = KAVOFactory::Instantiate<KitShopUI>(parent->GetRectTransform());
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->OwnerSceneObject->Name(), "Shop(Clone)");
    EXPECT_EQ(shop->OwnerSceneObject->Parent(), parent.Get());

    // Gem comes before Item, which holds it, and Shop comes last, so a parent's Initialize finds
    // its children already initialised.
    EXPECT_EQ(UIJournalOf("Initialize"),
              (Journal{"Gem:Initialize", "Item:Initialize", "Badge:Initialize", "Shop(Clone):Initialize"}));
    // An inactive child is active while it is built and inactive again afterwards.
    EXPECT_EQ(UIJournalOf("OnDeactivate"), Journal{"Badge:OnDeactivate"});
    // One error per bad entry, in the order of the list: Ghost without a record, then the empty
    // entry. Item and Badge on either side of them are still built.
    EXPECT_EQ(Errors(), (Journal{"未获取到这个包信息 请检查  Parts Ghost",
                                 "Shop(Clone) 存在null对象的childCde 检查是否因为删除或丢失或未重新生成"}));

    // The registry is built from the copy: each child under its object's name, in its own parent.
    UIBindCDETable& cde = *shop->BoundTable();
    EXPECT_EQ(cde.GetSceneObject(), shop->OwnerSceneObject.Get());
    ASSERT_TRUE(shop->BoundEvents());
    EXPECT_EQ(shop->BoundEvents(), shop->OwnerSceneObject->GetComponent<UIBindEventTable>());
    auto item = cde.FindUIBase<KitItemPart>("Item");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->OwnerSceneObject->IsChildOf(*shop->OwnerSceneObject));
    // Gem is reached through Item's own table: each level registers just its direct children.
    EXPECT_NE(item->OwnerSceneObject->GetComponent<UIBindCDETable>()->FindUIBase<KitGemPart>("Gem"), nullptr);
    EXPECT_NE(cde.FindUIBase<KitBadgePart>("Badge"), nullptr);
    // Four entries in the template's list, two objects: Ghost and the empty entry add nothing.
    EXPECT_EQ(cde.AllChildUIBase().size(), 2u);
    // The skipped child keeps its activity and gets no object.
    Handle<SceneObject> ghost = shop->OwnerSceneObject->FindChild("Ghost");
    ASSERT_TRUE(ghost);
    EXPECT_FALSE(ghost->ActiveSelf());
    EXPECT_EQ(ghost->GetComponent<UIBindCDETable>()->BoundUIBase(), nullptr);
    EXPECT_FALSE(shop->OwnerSceneObject->FindChild("Badge")->ActiveSelf());
}

// The root is treated like an inactive child: switched on for the build so that its hooks run,
// then put back as the template had it.
TEST_F(FactoryTest, AnInactiveTemplateEndsInactiveAfterSeeingBothActivationHooks) {
    ServeShop(/*active=*/false);
    auto shop = KAVOFactory::Instantiate("Common", "Shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(shop->ActiveSelf());
    Journal own;
    for (const std::string& e : UIJournal())
        if (e.rfind("Shop(Clone):", 0) == 0) own.push_back(e);
    EXPECT_EQ(own, (Journal{"Shop(Clone):SealedInitialize", "Shop(Clone):UIBind", "Shop(Clone):Initialize",
                            "Shop(Clone):OnActivate", "Shop(Clone):OnDeactivate"}));
}

TEST_F(FactoryTest, ParentsUnderALiveParentElseAtTheRootAndResetsTheRect) {
    // Anchors meeting in the centre are not a full stretch, so the size of 300 by 200 must survive
    // while the pose is reset.
    ServeTip(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
    auto parent = SceneObject::Create("Content", platform::TransformKind::RectTransform);
    auto tip = KAVOFactory::Instantiate<KitTipUI>(parent->GetRectTransform());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->OwnerSceneObject->Parent(), parent.Get());
    RectTransform& rect = *tip->OwnerRectTransform;
    EXPECT_EQ(rect.SizeDelta(), Vector2(300, 200));
    EXPECT_EQ(rect.LocalScale(), Vector3::one());
    EXPECT_EQ(rect.LocalPosition(), Vector3::zero());
    EXPECT_EQ(rect.LocalRotation(), Quaternion::identity());

    // No parent, or one that is gone: the panel manager has no cache layer yet, so the scene root.
    KAVOFactory::Parent parentRect = parent->GetRectTransform();
    // Destroyed at once, so the parentRect kept from before refers to a dead object when the loop
    // uses it.
    platform::DestroyImmediate(parent);
    for (const KAVOFactory::Parent& gone : {KAVOFactory::Parent(), parentRect}) {
        auto loose = KAVOFactory::Instantiate(&TypeOf<KitTipUI>(), gone);
        ASSERT_NE(loose, nullptr);
        EXPECT_EQ(loose->OwnerSceneObject->Parent(), nullptr);
    }
    EXPECT_TRUE(PanelMgr::Exist());
    // The manager is not initialised: each lookup of its cache layer finds none.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"没有这个层级 请检查 Cache", "没有这个层级 请检查 Cache"}));
}

// The local pose is reset in all rows, but anchors, pivot and size change just for rects that
// stretch on both axes, within a small tolerance.
TEST_F(FactoryTest, AutoResetStretchesOnlyFullStretchRects) {
    struct Case {
        Vector2 anchorMin, anchorMax;
        bool fills;
    };
    // An offset of 1e-6 still counts as a full stretch and 1e-4 no longer does, so the tolerance
    // lies between them. The last row stretches across the width alone and therefore keeps its
    // size.
    for (const Case& c :
         {Case{{0, 0}, {1, 1}, true}, Case{{1e-6f, 0}, {1, 1 - 1e-6f}, true}, Case{{1e-4f, 0}, {1, 1}, false},
          Case{{0.5f, 0.5f}, {0.5f, 0.5f}, false}, Case{{0, 0}, {1, 0}, false}}) {
        SCOPED_TRACE(testing::Message() << c.anchorMin.x << " " << c.anchorMax.y);
        auto object = SceneObject::Create("Rect", platform::TransformKind::RectTransform);
        RectTransform& rect = *object->GetRectTransform();
        rect.SetAnchorMin(c.anchorMin);
        rect.SetAnchorMax(c.anchorMax);
        // Neither the centre pivot nor a zero size, so both branches below can tell a change from
        // no change.
        rect.SetPivot(Vector2(0, 1));
        rect.SetSizeDelta(Vector2(300, 200));
        rect.SetLocalPosition(Vector3(5, 6, 7));
        rect.SetLocalEulerAngles(Vector3(0, 0, 30));
        rect.SetLocalScale(Vector3(2, 3, 4));
        KAVORectFactory::AutoReset(rect);
        EXPECT_EQ(rect.LocalScale(), Vector3::one());
        EXPECT_EQ(rect.LocalPosition(), Vector3::zero());
        EXPECT_EQ(rect.LocalRotation(), Quaternion::identity());
        if (c.fills) {
            // Exact equality: in the row that was off by 1e-6 the anchors are snapped to 0 and 1,
            // not merely accepted as close.
            EXPECT_EQ(rect.AnchorMin(), Vector2::zero());
            EXPECT_EQ(rect.AnchorMax(), Vector2::one());
            EXPECT_EQ(rect.Pivot(), Vector2(0.5f, 0.5f));
            EXPECT_EQ(rect.SizeDelta(), Vector2::zero());
            EXPECT_EQ(rect.OffsetMin(), Vector2::zero());
            EXPECT_EQ(rect.OffsetMax(), Vector2::zero());
        } else {
            EXPECT_EQ(rect.AnchorMin(), c.anchorMin);
            EXPECT_EQ(rect.AnchorMax(), c.anchorMax);
            EXPECT_EQ(rect.Pivot(), Vector2(0, 1));
            EXPECT_EQ(rect.SizeDelta(), Vector2(300, 200));
        }
    }
}

TEST_F(FactoryTest, CreateUIRectMakesAnEmptyRectUnderItsParent) {
    auto parent = SceneObject::Create("Content", platform::TransformKind::RectTransform);
    // Moves the parent off the origin so that keeping the world position can be told from keeping
    // the local one: a child attached by its local zero would sit at (10, 20, 0).
    parent->GetTransform().SetPosition(Vector3(10, 20, 0));
    Handle<RectTransform> rect = KAVORectFactory::CreateUIRect(parent->GetRectTransform());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->GetSceneObject()->Parent(), parent.Get());
    // The one component is the RectTransform itself; nothing drawable is added.
    EXPECT_EQ(rect->GetSceneObject()->Components().size(), 1u);
    EXPECT_EQ(rect->Position(), Vector3::zero());  // kept its world position
    EXPECT_EQ(KAVORectFactory::CreateUIRect(nullptr)->GetSceneObject()->Parent(), nullptr);
}

// Ordinary failures give null and one error, from the direct and the async call alike; a class
// that does not match its record is the exception and throws.
TEST_F(FactoryTest, FailuresGiveNullAndLeaveNothingBehind) {
    ServeShop();
    // A template without a UIBindCDETable: it loads and is copied, and the build fails after that,
    // so both the copy and the reference have to be given back.
    auto bare = world().Scenes().CreateDetachedObject("Bare", platform::TransformKind::RectTransform);
    loader.Add("Bare", bare->SharedAs<platform::EngineObject>());
    // Drops the records made in SetUp so that the same classes can be tied to other resources:
    // KitTipUI to Bare and KitItemPart to Missing, while KitGemPart is left with none.
    UIBindHelper::Reset();
    UseRecords({KitRecord(TypeOf<KitShopUI>(), "Common", "Shop"),
                KitRecord(TypeOf<KitTipUI>(), "Common", "Bare"),
                KitRecord(TypeOf<KitItemPart>(), "Common", "Missing")});
    struct Case {
        const char* pkg;
        const char* res;
        const char* error;
    };
    // The rows fail one step later each time: no record, a record whose resource does not load,
    // and a loaded resource that cannot be bound.
    for (const Case& c : {Case{"Common", "Nowhere", "未获取到这个包信息 请检查  Common Nowhere"},
                          Case{"Common", "Missing", "没有加载到这个资源 Common/Missing"},
                          Case{"Common", "Bare", "Bare(Clone) 没有 UIBindCDETable 组件 无法创建 请检查"}}) {
        SCOPED_TRACE(c.res);
        log().Clear();
        EXPECT_EQ(KAVOFactory::Instantiate(c.pkg, c.res), nullptr);
        auto later = KAVOFactory::InstantiateAsync(c.pkg, c.res);
        // The failure is a null result, not a faulted task, so async callers have to check the
        // value they get.
        ASSERT_TRUE(later.IsCompletedSuccessfully());
        EXPECT_EQ(later.Result(), nullptr);
        EXPECT_EQ(Errors(), (Journal{c.error, c.error}));
    }
    log().Clear();
    EXPECT_FALSE(KAVOFactory::InstantiateSceneObject("Common", "Missing"));
    EXPECT_EQ(Errors(), Journal{"没有加载到这个资源 Common/Missing"});
    // Gives a destroy that waits for the frame to pass its chance to run before the copies are
    // counted.
    Frames(1);
    EXPECT_EQ(LiveClones("Bare(Clone)"), 0);
    EXPECT_TRUE(loader.LiveHandles().empty());
    EXPECT_EQ(loader.badReleases, 0);

    // By type: no record for the class.
    log().Clear();
    EXPECT_EQ(KAVOFactory::Instantiate<KitGemPart>(), nullptr);
    EXPECT_EQ(Errors(), Journal{"未获取到这个UI包信息 请检查  KitGemPart"});
    // A class that is not what the record makes.
    EXPECT_THROW(KAVOFactory::Instantiate<KitTipUI>(*UIBindHelper::GetBindVoByPath("Common", "Shop")),
                 CastError);
}

TEST_F(FactoryTest, AnInitialisationExceptionDestroysTheInstanceAndIsThrownOn) {
    ServeShop();
    // The first point is the deepest child's hook, before its parents are initialised; the second
    // is the root's activation, once the whole tree has been.
    for (const char* at : {"Gem:Initialize", "Shop(Clone):OnActivate"}) {
        SCOPED_TRACE(at);
        UIThrowAt() = at;
        log().Clear();
        EXPECT_THROW(KAVOFactory::Instantiate("Common", "Shop"), InvalidOperationError);
        // Counted without running a frame: the half-built copy must be gone by the time the
        // exception reaches the caller.
        EXPECT_EQ(LiveClones("Shop(Clone)"), 0);
        EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "kavo::InvalidOperationError: boom"));

        loader.SetHoldAsync(true);
        auto later = KAVOFactory::InstantiateAsync<KitShopUI>();
        EXPECT_FALSE(later.IsCompleted());
        // The load ends here, so the build and its exception happen inside this call. The
        // exception has to end up in the task and not escape from Complete.
        loader.Complete();
        ASSERT_TRUE(later.IsFaulted());
        EXPECT_THROW(later.Result(), InvalidOperationError);
        EXPECT_EQ(LiveClones("Shop(Clone)"), 0);
        loader.SetHoldAsync(false);
    }
    // Each template reference went back once.
    EXPECT_TRUE(loader.LiveHandles().empty());
    EXPECT_EQ(loader.badReleases, 0);
}

TEST_F(FactoryTest, ADestroyHookExceptionStillGivesTheTemplateBack) {
    ServeShop();
    auto shop = KAVOFactory::Instantiate("Common", "Shop");
    ASSERT_NE(shop, nullptr);
    // One reference for the whole tree: the nested children come with Shop's template and are not
    // loaded separately.
    EXPECT_EQ(loader.LiveHandles().size(), 1u);
    UIThrowAt() = "Shop(Clone):UnUIBind";
    // Takes effect in the frame run below. That is where the hook throws, so the exception ends in
    // the log and not in this call.
    platform::Destroy(shop->OwnerSceneObject);
    Frames(1);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "kavo::InvalidOperationError: boom"));
    EXPECT_TRUE(loader.LiveHandles().empty());
    EXPECT_EQ(loader.badReleases, 0);
}

// Makes objects by five routes and destroys them by two, then checks that the references held drop
// to none and that nothing was released wrongly.
TEST_F(FactoryTest, DestroyingWhatItMadeGivesTheTemplateBackOnce) {
    ServeShop();
    ServeTip(Vector2::zero(), Vector2::one());
    auto shop = KAVOFactory::Instantiate<KitShopUI>();
    // Held back after Shop was made, so the two async requests below for Tip are both waiting on
    // one load.
    loader.SetHoldAsync(true);
    auto tipLater = KAVOFactory::InstantiateAsync("Common", "Tip", nullptr);
    auto plainLater = KAVOFactory::InstantiateSceneObjectAsync("Common", "Tip");
    EXPECT_FALSE(tipLater.IsCompleted());
    loader.Complete();
    ASSERT_TRUE(tipLater.IsCompletedSuccessfully());
    Frames(1);  // the second request for the same template looks at the shared load once per frame
    ASSERT_TRUE(plainLater.IsCompletedSuccessfully());
    loader.SetHoldAsync(false);
    Handle<SceneObject> plain = KAVOFactory::InstantiateSceneObject("Common", "Tip");
    ASSERT_TRUE(plain);
    // A plain scene object has no UI object to give its template back, so it carries this
    // component instead.
    EXPECT_TRUE(plain->GetComponent<KAVOReleaseInstantiate>());
    EXPECT_EQ(loader.LiveHandles().size(), 2u);  // one per template: the loader caches by name
    // Drops what building Shop logged, such as the errors for its Ghost and empty entries, so that
    // the later check sees just what destroying adds.
    log().Clear();

    // A full-stretch template fills the root it was put at.
    RectTransform& tipRect = *tipLater.Result()->OwnerRectTransform;
    EXPECT_EQ(tipRect.SizeDelta(), Vector2::zero());
    EXPECT_EQ(tipRect.LocalScale(), Vector3::one());

    platform::Destroy(shop->OwnerSceneObject);
    KAVOFactory::Destroy(tipLater.Result());
    EXPECT_TRUE(tipLater.Result()->OwnerSceneObject);  // the factory's Destroy only gives the reference back
    // The reference already went back in the call above, so destroying the object now must not
    // release it a second time; badReleases would count that.
    platform::Destroy(tipLater.Result()->OwnerSceneObject);
    platform::Destroy(plain);
    platform::Destroy(plainLater.Result());
    Frames(1);
    EXPECT_TRUE(loader.LiveHandles().empty());
    EXPECT_EQ(loader.badReleases, 0);
    // Destruction runs from the parent down, the reverse of the build. The three plain Tip copies'
    // worth of entries do not appear: just the Tip with a UI object writes to the journal.
    EXPECT_EQ(UIJournalOf("OnDestroyed"),
              (Journal{"Shop(Clone):OnDestroyed", "Item:OnDestroyed", "Gem:OnDestroyed", "Badge:OnDestroyed",
                       "Tip(Clone):OnDestroyed"}));
    EXPECT_TRUE(Errors().empty());

    // An object whose owner is gone.
    KAVOFactory::Destroy(shop);
    EXPECT_EQ(Errors(), Journal{"此UI 是空对象 请检查Common Shop"});
}

// Both calls bind a UI object and leave its place in the scene alone: a new panel has no parent,
// and a view that already exists stays under its holder.
TEST_F(FactoryTest, PanelAndCommonCreationBindWithoutParenting) {
    ServeShop();
    PanelInfo info;
    info.SetNames("Shop", "Common", "Shop");
    std::shared_ptr<UIBase> panel = KAVOFactory::CreatePanel(info);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->OwnerSceneObject->Parent(), nullptr);
    auto later = KAVOFactory::CreatePanelAsync(info);
    ASSERT_TRUE(later.IsCompletedSuccessfully());
    EXPECT_NE(later.Result(), nullptr);

    // A view placed inside a template is bound where it is.
    auto holder = SceneObject::Create("Holder", platform::TransformKind::RectTransform);
    auto view = KitTemplateNode("Placed", holder.Get(), "Common", "Tip");
    // Takes an object that is already in the scene, so nothing is copied: the UI object's owner is
    // that same object, and its table points back to the new UI object.
    std::shared_ptr<UIBase> common = KAVOFactory::CreateCommon("Common", "Tip", view->GetSceneObject());
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->OwnerSceneObject, view->GetSceneObject());
    EXPECT_EQ(common->OwnerSceneObject->Parent(), holder.Get());
    EXPECT_EQ(view->BoundUIBase(), common);
}

}  // namespace
}  // namespace kavo::test
