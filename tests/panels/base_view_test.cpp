// The view base: its defaults and its close, which plays the close sequence and then OnClose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/base_view.h"
#include "panels/panel_mgr.h"
#include "window_recorder.h"

namespace kavo::test {
namespace {

using ViewTrace = std::vector<std::string>;

TEST_F(WindowTest, ViewDefaultsReplaceAndHide) {
    BaseView view;
    EXPECT_EQ(view.ViewWindowType(), EViewWindowType::View);
    EXPECT_EQ(view.StackOption(), EViewStackOption::Visible);
    EXPECT_EQ(view.WindowOption(), EWindowOption::None);
    EXPECT_EQ(EnumName(EViewStackOption::VisibleTween), "VisibleTween");
}

TEST_F(WindowTest, ViewCloseSequenceThenOnClose) {
    // A hidden view: start and end hooks only, then OnClose.
    auto hidden = MakeWindow<ViewRecorder>("Hidden", false);
    hidden->CloseAsync(true).Result();
    EXPECT_EQ(hidden->trace, (ViewTrace{"CloseStart", "CloseEnd", "OnClose"}));

    // A shown view's first close plays even when asked not to; a later one hides it at once.
    auto view = MakeWindow<ViewRecorder>("Bag");
    view->CloseAsync(false).Result();
    EXPECT_EQ(view->trace, (ViewTrace{"CloseStart", "CloseTween", "CloseEnd", "OnClose"}));
    EXPECT_FALSE(view->ActiveSelf());
    view->trace.clear();
    view->SetActive(true);
    view->CloseAsync(false).Result();
    EXPECT_EQ(view->trace, (ViewTrace{"CloseStart", "CloseEnd", "OnClose"}));
    EXPECT_FALSE(view->ActiveSelf());

    // The skipped close of the hidden view used up its first close: shown now, it still closes at once.
    hidden->trace.clear();
    hidden->SetActive(true);
    hidden->CloseAsync(false).Result();
    EXPECT_EQ(hidden->trace, (ViewTrace{"CloseStart", "CloseEnd", "OnClose"}));
}

TEST_F(WindowTest, ViewCloseIgnoresIgnoreElse) {
    ViewTrace traces[2];
    for (bool ignoreElse : {false, true}) {
        auto view = MakeWindow<ViewRecorder>("Shop");
        view->tweenFrames = 1;
        view->Close(true, ignoreElse);
        EXPECT_EQ(view->CountOf("OnClose"), 0);  // Close does not wait
        Frames(1);
        traces[ignoreElse] = view->trace;
    }
    EXPECT_EQ(traces[0], (ViewTrace{"CloseStart", "CloseTween", "CloseEnd", "OnClose"}));
    EXPECT_EQ(traces[1], traces[0]);
}

TEST_F(WindowTest, ViewDefaultOpenEndsInTheSameStepUnderTheBlock) {
    auto mgr = PanelMgr::Inst();
    auto view = MakeWindow<ViewRecorder>("Tips", false);
    bool blockedInside = false;
    view->inTween = [&] { blockedInside = mgr->IsForeverBlock(); };
    auto open = view->Open();
    ASSERT_TRUE(open.IsCompleted());
    EXPECT_TRUE(open.Result());
    EXPECT_EQ(view->trace, (ViewTrace{"OnOpen", "OpenStart", "OpenTween", "OpenEnd"}));
    EXPECT_TRUE(blockedInside);
    EXPECT_FALSE(mgr->IsForeverBlock());
    EXPECT_TRUE(view->ActiveSelf());
}

}  // namespace
}  // namespace kavo::test
