// The interface object base and its binding component: initialisation, the relayed lifecycle, repeated
// binding, hook exceptions and the child registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panels/ui_base.h"
#include "panels/ui_bind_cde_table.h"
#include "platform/core/errors.h"
#include "platform/scene/scene_graph.h"
#include "support/kavo_test.h"
#include "ui_test_kit.h"

namespace kavo::test {
namespace {
namespace ui_base_test {

using platform::Handle;
using platform::SceneObject;
using Journal = std::vector<std::string>;

// A live object carrying a binding component, as an instance of a template is.
Handle<UIBindCDETable> LiveOwner(const std::string& name, bool active = true) {
    // The active state is set before the component is added, so with active false the binding
    // component starts out on an inactive object.
    auto object = SceneObject::Create(name, platform::TransformKind::RectTransform);
    object->SetActive(active);
    return object->AddComponent<UIBindCDETable>();
}

// UIBase is the code type and KitShopUI the creator. The owner's name, not this record, gives the
// journal its "Shop:" prefix, so LiveOwner("Shop") has to match the entries the tests expect.
const UIBindVo kBaseVo = KitRecord(TypeOf<KitShopUI>(), "Common", "Shop");

class UIBaseTest : public UIKitTest {};

// Runs one object through binding, toggling, start and destruction, once with an active owner and
// once with an inactive one, since the first activation hook, the start hooks and the last
// deactivation all depend on that state.
TEST_F(UIBaseTest, LifecycleRunsTheHooksInOrder) {
    struct Case {
        bool active;
        const char* firstActivation;
    };
    for (const Case& c : {Case{true, "OnActivate"}, Case{false, "OnDeactivate"}}) {
        SCOPED_TRACE(c.active);
        // The journal is a static shared by both cases and the fixture clears it only once per
        // test, so entries of the first case would otherwise show up in the second.
        UIJournal().clear();
        auto cde = LiveOwner("Shop", c.active);
        Handle<SceneObject> owner = cde->GetSceneObject();
        auto ui = std::make_shared<KitShopUI>();

        ASSERT_TRUE(ui->InitUIBase(kBaseVo, owner));
        EXPECT_TRUE(ui->UIBaseInit());
        EXPECT_EQ(ui->UIPkgName(), "Common");
        EXPECT_EQ(ui->UIResName(), "Shop");
        EXPECT_EQ(ui->ActiveSelf(), c.active);
        EXPECT_EQ(ui->OwnerRectTransform, owner->GetRectTransform());
        EXPECT_EQ(ui->BoundTable(), cde);
        EXPECT_EQ(cde->BoundUIBase(), ui);
        EXPECT_TRUE(ui->HasPanelMgr());
        // No frame has run yet: the three set-up hooks and the activation hook that matches the
        // owner's state all come from InitUIBase itself.
        EXPECT_EQ(UIJournal(), (Journal{"Shop:SealedInitialize", "Shop:UIBind", "Shop:Initialize",
                                        std::string("Shop:") + c.firstActivation}));

        // The engine's calls now reach the object.
        UIJournal().clear();
        // Switching to the opposite state and back produces both hooks and leaves the owner as it
        // began, so the frame that follows sees the case's own state.
        ui->SetActive(!c.active);
        ui->SetActive(c.active);
        Frames(1);
        Journal expected = c.active ? Journal{"Shop:OnDeactivate", "Shop:OnActivate"}
                                    : Journal{"Shop:OnActivate", "Shop:OnDeactivate"};
        // The start hooks need a frame with the owner active. In the inactive case the owner was
        // active only between the two calls, so it never starts.
        if (c.active) {
            expected.push_back("Shop:SealedStart");
            expected.push_back("Shop:OnStart");
        }
        EXPECT_EQ(UIJournal(), expected);

        UIJournal().clear();
        platform::Destroy(owner);
        Frames(1);
        // Destroying an active owner deactivates it first; an inactive one goes straight to the
        // three teardown hooks, even though it never started.
        expected = c.active ? Journal{"Shop:OnDeactivate"} : Journal{};
        for (const char* hook : {"Shop:UnUIBind", "Shop:OnDestroyed", "Shop:SealedOnDestroy"})
            expected.push_back(hook);
        EXPECT_EQ(UIJournal(), expected);
        // The object outlives its owner and keeps its fields.
        EXPECT_FALSE(ui->ActiveSelf());
        // With the owner gone this call must neither throw nor log; the check on Errors() after
        // the loop covers the logging.
        ui->SetActive(true);
        EXPECT_EQ(ui->UIResName(), "Shop");
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(UIBaseTest, InitialisationRefusesAMissingOwnerOrBindingComponent) {
    auto ui = std::make_shared<KitShopUI>();
    EXPECT_FALSE(ui->InitUIBase(kBaseVo, nullptr));
    EXPECT_EQ(Errors(), Journal{"null对象无法初始化"});

    // Drops the first message, so that the next comparison sees only the one for the missing
    // component.
    log().Clear();
    auto bare = SceneObject::Create("Bare", platform::TransformKind::RectTransform);
    EXPECT_FALSE(ui->InitUIBase(kBaseVo, bare));
    EXPECT_EQ(Errors(), Journal{"Bare 没有UIBindCDETable组件 这是必须的"});
    // The owner fields stay set; nothing else is.
    EXPECT_EQ(ui->OwnerSceneObject, bare);
    EXPECT_FALSE(ui->UIBaseInit());
    EXPECT_TRUE(ui->UIResName().empty());
    EXPECT_TRUE(UIJournal().empty());
}

// The exception leaves InitUIBase after the sealed and bind hooks have run, so the object is half
// set up: the component still holds it, but only part of the lifecycle reaches it.
TEST_F(UIBaseTest, AHookExceptionIsLoggedPassedOnAndLeavesEnableAndDisableUnrelayed) {
    auto cde = LiveOwner("Shop");
    auto ui = std::make_shared<KitShopUI>();
    UIThrowAt() = "Shop:Initialize";
    EXPECT_THROW(ui->InitUIBase(kBaseVo, cde->GetSceneObject()), InvalidOperationError);
    EXPECT_EQ(Errors(), Journal{"kavo::InvalidOperationError: boom"});
    // NoteUIHook writes the entry before it throws, so Initialize is listed although it failed.
    // The activation hook that would follow is absent.
    EXPECT_EQ(UIJournal(), (Journal{"Shop:SealedInitialize", "Shop:UIBind", "Shop:Initialize"}));

    // Enable and disable do not reach it; start and destroy do.
    UIJournal().clear();
    ui->SetActive(false);
    ui->SetActive(true);
    Frames(1);
    platform::Destroy(cde->GetSceneObject());
    Frames(1);
    // The owner was active when destroyed, yet no OnDeactivate comes before UnUIBind, unlike after
    // a successful initialisation.
    EXPECT_EQ(UIJournal(), (Journal{"Shop:SealedStart", "Shop:OnStart", "Shop:UnUIBind", "Shop:OnDestroyed",
                                    "Shop:SealedOnDestroy"}));
}

TEST_F(UIBaseTest, ARelayExceptionIsLoggedByTheComponentAndTheEngine) {
    auto cde = LiveOwner("Shop");
    auto ui = std::make_shared<KitShopUI>();
    ASSERT_TRUE(ui->InitUIBase(kBaseVo, cde->GetSceneObject()));
    // Set only after binding, so the initialisation runs cleanly and the toggle below is the first
    // call to throw.
    UIThrowAt() = "Shop:OnDeactivate";
    ui->SetActive(false);
    // The same text appears twice because the exception is logged at two levels, and SetActive
    // itself returns normally.
    EXPECT_EQ(Errors(), (Journal{"kavo::InvalidOperationError: boom", "kavo::InvalidOperationError: boom"}));
    // The engine went on: the object is inactive, and later calls still arrive.
    EXPECT_FALSE(ui->ActiveSelf());
    UIJournal().clear();
    ui->SetActive(true);
    EXPECT_EQ(UIJournal(), Journal{"Shop:OnActivate"});
}

TEST_F(UIBaseTest, BindingAgainLogsAndTheNewObjectTakesOver) {
    auto cde = LiveOwner("Shop");
    auto first = std::make_shared<KitShopUI>();
    auto second = std::make_shared<KitTipUI>();
    ASSERT_TRUE(first->InitUIBase(kBaseVo, cde->GetSceneObject()));
    // The second binding succeeds although it logs an error; the record's creator type, KitShopUI,
    // does not keep a KitTipUI from being bound.
    ASSERT_TRUE(second->InitUIBase(kBaseVo, cde->GetSceneObject()));
    EXPECT_EQ(Errors(), Journal{"Shop m_UIBase 已存在 请检查为何重复调用"});
    EXPECT_EQ(cde->BoundUIBase(), second);

    // Every relay now goes to the new object; the old one stays safe to hold.
    std::weak_ptr<UIBase> firstAlive = first;
    // Both objects would write the same "Shop:" entries, so the first is destroyed before the
    // journal is read; whatever follows can only come from the second. The expired weak pointer
    // also shows that the component keeps no owning reference to the replaced object.
    first.reset();
    EXPECT_TRUE(firstAlive.expired());
    UIJournal().clear();
    second->SetActive(false);
    second->SetActive(true);
    Frames(1);
    EXPECT_EQ(UIJournal(),
              (Journal{"Shop:OnDeactivate", "Shop:OnActivate", "Shop:SealedStart", "Shop:OnStart"}));
}

// A name clash keeps the earlier entry and logs. A missing name gives null and logs, while a name
// held by an unrelated type throws.
TEST_F(UIBaseTest, ChildRegistryKeepsTheFirstOfANameAndLogsMisses) {
    auto cde = LiveOwner("Shop");
    auto item = std::make_shared<KitItemPart>();
    auto other = std::make_shared<KitGemPart>();
    cde->AddUIBase("Item", item);
    cde->AddUIBase("Item", other);
    EXPECT_EQ(Errors(), Journal{"Shop 已存在 Item 请检查为何重复添加 是否存在同名组件"});
    EXPECT_EQ(cde->FindUIBase("Item"), item);
    EXPECT_EQ(cde->FindUIBase<KitItemPart>("Item"), item);
    // A lookup by a base class finds the same object; only a type the object is not derived from,
    // such as its sibling KitGemPart, raises CastError.
    EXPECT_EQ(cde->FindUIBase<BaseComponent>("Item"), item);
    EXPECT_THROW(cde->FindUIBase<KitGemPart>("Item"), CastError);

    log().Clear();
    EXPECT_EQ(cde->FindUIBase<KitItemPart>("Gem"), nullptr);
    EXPECT_EQ(Errors(), Journal{"Shop 不存在 Gem 请检查"});
}

}  // namespace ui_base_test
}  // namespace
}  // namespace kavo::test
