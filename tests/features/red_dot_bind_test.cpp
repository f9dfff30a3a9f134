/*
 * Checks that a badge shows, hides and labels itself from a count kept by the red dot manager, and
 * that it lets go of its subscription when destroyed. A count set on the leaf key rises to its
 * parent, and the badge bound to that key receives it. The manager must have loaded its
 * configuration before a badge wakes, since waking is when the badge subscribes.
 */
#include "features/red_dot_bind.h"

#include <gtest/gtest.h>

#include <memory>

#include "features/red_dot_mgr.h"
#include "foundation/fake_loader.h"
#include "foundation/scheduler_mgr.h"
#include "foundation/singleton_mgr.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/scene_object.h"
#include "support/kavo_test.h"

namespace kavo {
namespace {

using platform::Handle;
using platform::LogLevel;
using platform::SceneObject;

constexpr auto Parent = static_cast<ERedDotKeyType>(1);
constexpr auto Leaf = static_cast<ERedDotKeyType>(2);

class RedDotBindTest : public test::KavoTest {
  protected:
    void SetUp() override {
        KavoTest::SetUp();
        SingletonMgr::Initialize();
        RedDotKeyRegistry::Register(Parent, "Parent");
        RedDotKeyRegistry::Register(Leaf, "Leaf");
        auto config = std::make_shared<RedDotConfigAsset>();
        // Makes Parent the parent of Leaf, which is why a count set on Leaf reaches a badge on
        // Parent.
        config->AddConfigData(RedDotConfigData(Leaf, {Parent}, true));
        loader.Install();
        loader.Add("RedDotConfigAsset", config);
        SchedulerMgr::Inst();
        mgr = RedDotMgr::Inst();
        ASSERT_TRUE(mgr->ManagerAsyncInit().Result());
    }

    // A badge for `key` with a label under it, woken when its object is activated.
    Handle<RedDotBind> Badge(ERedDotKeyType key) {
        badge = SceneObject::Create("Badge");
        // Kept inactive until Configure has run; otherwise the badge would wake and subscribe
        // without its key and label.
        badge->SetActive(false);
        label = SceneObject::Create("Count", badge.Get())->AddComponent<platform::ui::RichText>();
        Handle<RedDotBind> bind = badge->AddComponent<RedDotBind>();
        bind->Configure(key, label);
        badge->SetActive(true);
        return bind;
    }

    test::FakeLoader loader;
    std::shared_ptr<RedDotMgr> mgr;
    Handle<SceneObject> badge;
    Handle<platform::ui::RichText> label;
};

TEST_F(RedDotBindTest, TheBadgeShowsWhileTheCountIsAboveZero) {
    auto bind = Badge(Parent);
    EXPECT_FALSE(bind->Show());
    EXPECT_FALSE(badge->ActiveSelf());  // set at once on wake: count 0

    mgr->SetCount(Leaf, 5);
    // The new count is checked after one frame with a step of 0.51. The SetTips change further
    // down is checked without running a frame.
    Frames(1, 0.51);
    EXPECT_TRUE(badge->ActiveSelf());
    EXPECT_TRUE(bind->Show());
    EXPECT_EQ(bind->Count(), 5);
    EXPECT_EQ(label->GetText(), "5");

    mgr->SetTips(Leaf, false);
    EXPECT_FALSE(badge->ActiveSelf());
    EXPECT_EQ(label->GetText(), "0");
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(RedDotBindTest, DestroyUnsubscribesWithoutEverMakingAManager) {
    auto bind = Badge(Leaf);
    EXPECT_EQ(mgr->GetData(Leaf)->SubscriberCount(), 1);
    platform::DestroyImmediate(badge);
    EXPECT_EQ(mgr->GetData(Leaf)->SubscriberCount(), 0);

    // The manager goes first: the badge's destroy must not make an empty one in its place.
    Badge(Leaf);
    // The fixture's pointer keeps the manager object alive, but the registry no longer knows it,
    // as Exist shows below.
    mgr->Dispose();
    platform::DestroyImmediate(badge);
    EXPECT_FALSE(RedDotMgr::Exist());
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // While the registry shuts down nothing is asked at all.
    mgr = RedDotMgr::Inst();
    // The new manager starts without data and has to load the configuration again.
    ASSERT_TRUE(mgr->ManagerAsyncInit().Result());
    Badge(Leaf);
    SingletonMgr::Dispose();
    platform::DestroyImmediate(badge);
    // The count stays at 1 because the badge did not unsubscribe once the registry was disposed.
    EXPECT_EQ(mgr->GetData(Leaf)->SubscriberCount(), 1);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace kavo
