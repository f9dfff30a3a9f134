// The panel base with the panel manager's flows: a panel closes itself and goes home through the manager,
// by the record that holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "panel_flow_kit.h"
#include "panels/base_panel.h"
#include "panels/panel_mgr.h"

// A named namespace: the manager's coroutine templates keep these classes in their frames.
namespace kavo::test::panel_flow {

// Closes and goes home from inside, as a panel of the downloaded module does.
class SelfClosingPanel : public FlowPanel {
  public:
    void GoHome(const std::string& home) { Home(home, false); }
};

class BasePanelFlowTest : public PanelFlowTest {};

// Opened by class, the record's key is the class name, not the resource name: Close() must still find it.
TEST_F(BasePanelFlowTest, APanelClosesItselfThroughTheRecordThatHoldsIt) {
    PanelSpecs()["Shop"] = {.tweenFrames = 2};
    Start({PanelRecord(TypeOf<SelfClosingPanel>(), "Shop")});
    auto opening = mgr->OpenPanelAsync<SelfClosingPanel>();
    Frames(3);
    ASSERT_TRUE(opening.IsCompleted());
    std::shared_ptr<SelfClosingPanel> panel = opening.Result();
    ASSERT_NE(panel, nullptr);
    FlowJournal().clear();

    panel->Close();  // returns at once; the manager plays the close tween over the next frames
    EXPECT_EQ(mgr->GetPanel<SelfClosingPanel>(), panel);
    EXPECT_TRUE(std::find(FlowJournal().begin(), FlowJournal().end(), "Shop:OnClose") == FlowJournal().end());
    Frames(3);
    EXPECT_TRUE(std::find(FlowJournal().begin(), FlowJournal().end(), "Shop:OnClose") != FlowJournal().end());
    EXPECT_EQ(mgr->GetPanel<SelfClosingPanel>(), nullptr);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(BasePanelFlowTest, APanelGoesHomeThroughTheManager) {
    PanelSpecs()["Home"] = {};
    PanelSpecs()["Shop"] = {};
    Start({PanelRecord(TypeOf<FlowPanel>(), "Home"), PanelRecord(TypeOf<SelfClosingPanel>(), "Shop")});
    auto home = Open("Home");
    auto shop = std::dynamic_pointer_cast<SelfClosingPanel>(Open("Shop"));
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(home->ActiveSelf());
    shop->GoHome("Home");
    Frames(1);
    EXPECT_TRUE(home->ActiveSelf());
    EXPECT_EQ(mgr->GetPanel("Shop"), nullptr);
}

}  // namespace kavo::test::panel_flow
