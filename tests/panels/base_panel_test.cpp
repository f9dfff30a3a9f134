// The panel base: its placement defaults and the time cache's destroy countdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/base_panel.h"
#include "panels/kavo_factory.h"
#include "panels/panel_info.h"
#include "panels/panel_mgr.h"
#include "panels/ui_bind_cde_table.h"
#include "panels/ui_bind_helper.h"
#include "platform/scene/scene_graph.h"
#include "window_recorder.h"

namespace kavo::test {
namespace {

class TimeCachePanel : public PanelRecorder {
  public:
    EPanelOption PanelOption() const override { return EPanelOption::TimeCache | EPanelOption::IgnoreBack; }
};

TEST_F(WindowTest, PanelDefaultsAndOptionProperties) {
    auto plain = MakeWindow<PanelRecorder>();
    const IKAVOPanel& asPanel = *plain;
    EXPECT_EQ(asPanel.Layer(), EPanelLayer::Panel);
    EXPECT_EQ(asPanel.PanelOption(), EPanelOption::None);
    EXPECT_EQ(asPanel.StackOption(), EPanelStackOption::Visible);
    EXPECT_EQ(asPanel.Priority(), 0);
    EXPECT_FALSE(plain->PanelContainer() || plain->PanelForeverCache() || plain->PanelTimeCache() ||
                 plain->PanelDisClose() || plain->PanelIgnoreBack());

    auto timed = MakeWindow<TimeCachePanel>();
    EXPECT_EQ(static_cast<int>(timed->PanelOption()), 20);
    EXPECT_TRUE(timed->PanelTimeCache());
    EXPECT_TRUE(timed->PanelIgnoreBack());
    EXPECT_FALSE(timed->PanelContainer() || timed->PanelForeverCache() || timed->PanelDisClose());
}

TEST_F(WindowTest, PanelCacheCountdownDestroysAfterItsTimeOfGameTime) {
    auto panel = MakeWindow<TimeCachePanel>("Timed");
    panel->CacheTimeCountDownDestroyPanel();
    EXPECT_TRUE(panel->IsCountingDownDestroy());
    Frames(99, 0.1);  // 9.9 s
    EXPECT_TRUE(panel->OwnerSceneObject);
    Frames(2, 0.1);
    EXPECT_FALSE(panel->OwnerSceneObject);
    EXPECT_FALSE(panel->IsCountingDownDestroy());
    EXPECT_TRUE(log().Texts().empty());
}

TEST_F(WindowTest, PanelCacheCountdownStandsStillAtTimeScaleZero) {
    auto panel = MakeWindow<TimeCachePanel>("Frozen");
    panel->CacheTimeCountDownDestroyPanel();
    world().GetClock().SetTimeScale(0);
    Frames(200, 0.1);
    EXPECT_TRUE(panel->OwnerSceneObject);
    world().GetClock().SetTimeScale(1);
    Frames(101, 0.1);
    EXPECT_FALSE(panel->OwnerSceneObject);
}

TEST_F(WindowTest, PanelCacheCountdownStopsAndRestarts) {
    // Stopped 3 s in (the panel reopened): no destroy, no log.
    auto reopened = MakeWindow<TimeCachePanel>("Reopened");
    reopened->CacheTimeCountDownDestroyPanel();
    Frames(30, 0.1);
    reopened->StopCountDownDestroyPanel();
    EXPECT_FALSE(reopened->IsCountingDownDestroy());
    // A second start 3 s after a first: only the second one destroys.
    auto twice = MakeWindow<TimeCachePanel>("Twice");
    twice->CacheTimeCountDownDestroyPanel();
    Frames(30, 0.1);
    twice->CacheTimeCountDownDestroyPanel();
    Frames(80, 0.1);  // 11 s after the first start
    EXPECT_TRUE(twice->OwnerSceneObject);
    Frames(21, 0.1);
    EXPECT_FALSE(twice->OwnerSceneObject);
    EXPECT_TRUE(reopened->OwnerSceneObject);
    EXPECT_TRUE(log().Texts().empty());
}

// A stop is noticed by the countdown at its next update, not inside the stop: until then the waiting
// countdown still holds the panel. A restart before that update is not disturbed by the old one ending.
TEST_F(WindowTest, PanelCacheCountdownSeesAStopAtTheNextUpdate) {
    auto stopped = MakeWindow<TimeCachePanel>("Stopped");
    std::weak_ptr<BasePanel> weak = stopped;
    stopped->CacheTimeCountDownDestroyPanel();
    Frames(5, 0.1);
    stopped->StopCountDownDestroyPanel();
    stopped.reset();
    EXPECT_FALSE(weak.expired());
    Frames(1, 0.1);
    EXPECT_TRUE(weak.expired());

    auto restarted = MakeWindow<TimeCachePanel>("Restarted");
    restarted->CacheTimeCountDownDestroyPanel();
    Frames(5, 0.1);
    restarted->StopCountDownDestroyPanel();
    restarted->CacheTimeCountDownDestroyPanel();
    Frames(1, 0.1);
    EXPECT_TRUE(restarted->IsCountingDownDestroy());
    Frames(98, 0.1);  // 9.9 s after the restart
    EXPECT_TRUE(restarted->OwnerSceneObject);
    Frames(2, 0.1);
    EXPECT_FALSE(restarted->OwnerSceneObject);
    EXPECT_TRUE(log().Texts().empty());
}

// A countdown that outlives the panel manager (shut down meanwhile) only destroys its panel: no manager is
// made again to forget a record.
TEST_F(WindowTest, PanelCacheExpiryWithoutAPanelManagerOnlyDestroys) {
    auto panel = MakeWindow<TimeCachePanel>("Late");
    panel->CacheTimeCountDownDestroyPanel();
    ASSERT_TRUE(PanelMgr::DisposeInst());
    ASSERT_FALSE(PanelMgr::Exist());
    Frames(101, 0.1);
    EXPECT_FALSE(panel->OwnerSceneObject);
    EXPECT_FALSE(PanelMgr::Exist());
    EXPECT_TRUE(log().Texts().empty());
}

// The record holding a panel names it for its close and its expiry: an open by class keys the record by the
// class name, which need not be the resource name.
TEST_F(WindowTest, PanelClosesThroughTheRecordThatHoldsIt) {
    auto panel = MakeWindow<PanelRecorder>("Foo");
    EXPECT_EQ(panel->PanelRecordName(), "Foo");
    auto record = std::make_shared<PanelInfo>();
    record->SetNames("FooPanel", "TestPkg", "Foo");
    record->Reset(panel);
    EXPECT_EQ(panel->PanelRecordName(), "FooPanel");
    // Emptied, or holding another panel: the resource name again.
    record->Reset(nullptr);
    EXPECT_EQ(panel->PanelRecordName(), "Foo");
    record->Reset(panel);
    record->Reset(MakeWindow<PanelRecorder>("Other"));
    EXPECT_EQ(panel->PanelRecordName(), "Foo");
}

TEST_F(WindowTest, PanelDestroyedWhileCountingDownStopsItsCountdown) {
    const TypeInfo& type = TypeOf<TimeCachePanel>();
    UIBindHelper::InternalGameGetUIBindVoFunc = [&type] {
        return std::vector<UIBindVo>{{&TypeOf<BasePanel>(), &type, &type, "TestPkg", "Timed"}};
    };
    ASSERT_TRUE(UIBindHelper::InitAllBind());
    auto object = platform::SceneObject::Create("Timed", nullptr, platform::TransformKind::RectTransform);
    object->AddComponent<UIBindCDETable>();
    auto panel =
        std::dynamic_pointer_cast<TimeCachePanel>(KAVOFactory::CreateCommon("TestPkg", "Timed", object));
    ASSERT_NE(panel, nullptr);
    panel->CacheTimeCountDownDestroyPanel();
    Frames(10, 0.1);
    platform::Destroy(object.Get());
    Frames(1);
    EXPECT_FALSE(panel->IsCountingDownDestroy());
    Frames(200, 0.1);
    EXPECT_TRUE(log().Texts().empty());
}

}  // namespace
}  // namespace kavo::test
