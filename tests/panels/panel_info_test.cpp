// Panel records, option flags and the enumerator names the log texts print.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panels/panel_info.h"
#include "platform/core/format.h"
#include "platform/scene/scene_graph.h"
#include "support/kavo_test.h"

namespace kavo::test {
namespace {

using platform::LogLevel;
using platform::SceneObject;

// Checks how a PanelInfo record holds its panel, how option bits are set and cleared, and how
// enumerators turn into text. TestPanel takes its scene object from the test, so switching that
// object on and off drives the record's ActiveSelf. TestView derives from UIBase but not from
// BasePanel, which makes it the UI that Reset must refuse.
class TestPanel : public BasePanel {
  public:
    explicit TestPanel(platform::Handle<SceneObject> owner) { OwnerSceneObject = owner; }
};
class TestView : public UIBase {};

TEST_F(KavoTest, PanelInfoTakesOnlyPanels) {
    PanelInfo info;
    info.SetNames("Login", "Common", "LoginPanel");
    EXPECT_FALSE(info.ActiveSelf());  // no panel yet

    auto owner = SceneObject::Create("LoginPanel");
    auto panel = std::make_shared<TestPanel>(owner);
    info.Reset(panel);
    EXPECT_EQ(info.UIBasePanel(), panel);
    EXPECT_TRUE(info.ActiveSelf());
    // Only the scene object changes here, so the record has to read the active state live, not
    // remember it from Reset.
    owner->SetActive(false);
    EXPECT_FALSE(info.ActiveSelf());

    // A view is refused and the panel stays.
    info.Reset(std::make_shared<TestView>());
    // Comparing the whole list demands exactly one error, naming the package and resource but not
    // the record's own name, Login.
    EXPECT_EQ(log().Texts(LogLevel::Error),
              std::vector<std::string>{"当前UI 不是Panel 请检查 Common LoginPanel"});
    EXPECT_EQ(info.UIBasePanel(), panel);

    info.Reset(nullptr);
    EXPECT_EQ(info.UIBasePanel(), nullptr);
    EXPECT_FALSE(info.ActiveSelf());
    EXPECT_EQ(info.Name(), "Login");
}

TEST_F(KavoTest, PanelOptionsSetAndUnsetBits) {
    EPanelOption owner = EPanelOption::Container;
    PanelOptionExt::Set(owner, EPanelOption::DisClose);
    // Container is 1 and DisClose is 8, so both together give 9, and clearing Container leaves 8.
    EXPECT_EQ(static_cast<int>(owner), 9);
    PanelOptionExt::Unset(owner, EPanelOption::Container);
    EXPECT_EQ(static_cast<int>(owner), 8);
    // IgnoreBack is not set at this point: Unset must leave 8 alone, where a toggle would switch
    // the bit on.
    PanelOptionExt::Unset(owner, EPanelOption::IgnoreBack);
    EXPECT_EQ(static_cast<int>(owner), 8);
    EXPECT_EQ(EnumName(EPanelOption::ForeverCache | EPanelOption::TimeCache), "ForeverCache, TimeCache");
}

TEST_F(KavoTest, PanelEnumerationsPrintTheirNames) {
    std::vector<std::string> layers;
    // Counts down to match the expected order; i = 3 gives "Layer3-Panel".
    for (int i = 6; i >= 0; --i)
        layers.push_back(Format("Layer{0}-{1}", i, static_cast<EPanelLayer>(i)));
    EXPECT_EQ(layers,
              (std::vector<std::string>{"Layer6-Cache", "Layer5-Bottom", "Layer4-Scene", "Layer3-Panel",
                                        "Layer2-Popup", "Layer1-Tips", "Layer0-Top"}));
    EXPECT_EQ(EnumName(EPanelLayer::Count), "Count");
    EXPECT_EQ(EnumName(EPanelLayer::Any), "Any");
    EXPECT_EQ(EnumName(EPanelStackOption::VisibleTween), "VisibleTween");
    EXPECT_EQ(EnumName(EPanelStackOption::Omit), "Omit");
}

}  // namespace
}  // namespace kavo::test
