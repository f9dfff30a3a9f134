// The window base: its options, the open protocol (refusals, typed opens, the handler guard) and the tween
// sequences with their input block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/base_window.h"
#include "panels/panel_mgr.h"
#include "panels/window_fade_anim.h"
#include "platform/scene/scene_graph.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween.h"
#include "support/kavo_test.h"
#include "window_recorder.h"

namespace kavo::test {
namespace {

using platform::LogLevel;
using Trace = std::vector<std::string>;

// Reads the options through a table that pairs a flag with the property meant to report it. First
// come values that hold none of the listed flags, then the 14 flags one at a time against all 14
// properties, so a property that tests a neighbour's bit fails twice: it misses its own flag and
// answers to another's.
TEST_F(WindowTest, WindowOptionPropertiesReadTheirOwnFlag) {
    using Prop = bool (BaseWindow::*)() const;
    const struct {
        EWindowOption flag;
        Prop prop;
    } cases[] = {
        {EWindowOption::CanUseBaseOpen, &BaseWindow::WindowCanUseBaseOpen},
        {EWindowOption::BanParamOpen, &BaseWindow::WindowBanParamOpen},
        {EWindowOption::HaveIOpenAllowOpen, &BaseWindow::WindowHaveIOpenAllowOpen},
        {EWindowOption::FirstOpen, &BaseWindow::WindowFirstOpen},
        {EWindowOption::LastClose, &BaseWindow::WindowLastClose},
        {EWindowOption::BanTween, &BaseWindow::WindowBanTween},
        {EWindowOption::BanRepetitionOpenTween, &BaseWindow::WindowBanRepetitionOpenTween},
        {EWindowOption::BanRepetitionCloseTween, &BaseWindow::WindowBanRepetitionCloseTween},
        {EWindowOption::BanAwaitOpenTween, &BaseWindow::WindowBanAwaitOpenTween},
        {EWindowOption::BanAwaitCloseTween, &BaseWindow::WindowBanAwaitCloseTween},
        {EWindowOption::SkipOtherOpenTween, &BaseWindow::WindowSkipOtherOpenTween},
        {EWindowOption::SkipOtherCloseTween, &BaseWindow::WindowSkipOtherCloseTween},
        {EWindowOption::SkipHomeOpenTween, &BaseWindow::WindowSkipHomeOpenTween},
        {EWindowOption::AllowOptionByTween, &BaseWindow::WindowAllowOptionByTween},
    };
    auto window = MakeWindow<ViewRecorder>();
    // A second name for the same object: what is written to window->option below is what the
    // properties read through w.
    const BaseWindow& w = *window;
    // Each value is read anew: changing the option between reads shows at once.
    for (EWindowOption value : {EWindowOption::None, static_cast<EWindowOption>(32),
                                static_cast<EWindowOption>(32 | 64 | 128 | 256 | 512)}) {
        // The third value sums to 992. Its bits belong to no property in the table, so all 14 must
        // stay false even though the option is not zero.
        window->option = value;
        for (const auto& c : cases)
            EXPECT_FALSE((w.*c.prop)()) << EnumName(c.flag) << " with " << static_cast<int>(value);
    }
    // With one flag set, exactly one property may answer true: the one in the same row. This also
    // fails if two flags share a bit.
    for (const auto& set : cases) {
        window->option = set.flag;
        for (const auto& c : cases)
            EXPECT_EQ((w.*c.prop)(), c.flag == set.flag)
                << EnumName(c.flag) << " with " << EnumName(set.flag);
    }
}

// Set and Unset take the variable by reference and change it there, so one owner is followed
// through the whole test.
TEST_F(WindowTest, WindowOptionSetAndUnsetChangeTheOwnerInPlace) {
    EWindowOption owner = EWindowOption::None;
    WindowOptionOptionExt::Set(owner, EWindowOption::BanTween);
    WindowOptionOptionExt::Set(owner, EWindowOption::BanParamOpen);
    // 1024 for BanTween plus 2 for BanParamOpen: the second Set adds its bit and keeps the first.
    EXPECT_EQ(static_cast<int>(owner), 1026);
    WindowOptionOptionExt::Unset(owner, EWindowOption::BanTween);
    EXPECT_EQ(static_cast<int>(owner), 2);
    // FirstOpen is not set at this point. Unset must clear the bit rather than toggle it, or the
    // value would grow past 2.
    WindowOptionOptionExt::Unset(owner, EWindowOption::FirstOpen);
    EXPECT_EQ(static_cast<int>(owner), 2);
}

// Overrides only OnOpen(): a pooled-parameter open reaches it through the default OnOpen(param).
TEST_F(WindowTest, WindowParamOpenReachesThePlainHandlerByDefault) {
    auto window = MakeWindow<PanelRecorder>("Plain", false);
    auto param = ParamVo::Get(Object(7));
    EXPECT_TRUE(window->Open(param).Result());
    EXPECT_EQ(window->trace, (Trace{"OnOpen", "OpenStart", "OpenTween", "OpenEnd"}));
    EXPECT_TRUE(window->ActiveSelf());

    // BanParamOpen refuses before the window is shown and before any handler.
    auto banned = MakeWindow<PanelRecorder>("Banned", false);
    banned->option = EWindowOption::BanParamOpen;
    EXPECT_FALSE(banned->Open(param).Result());
    // The order matters here: this refusal comes before activation, while a plain open refused
    // because of a typed interface leaves the window shown.
    EXPECT_FALSE(banned->ActiveSelf());
    EXPECT_TRUE(banned->trace.empty());
    // Comparing the whole list also checks that the accepted open above logged no error and that
    // the refusal logged one.
    EXPECT_EQ(log().Texts(LogLevel::Error), Trace{"当前禁止使用ParamOpen 请检查"});
}

// Templated on the base so that the same typed open can sit on a panel and on a view, which refuse
// a plain open with different texts. Typed values go to received and leave the trace alone, so an
// "OnOpen" entry in the trace means the plain handler ran.
template <class Base>
class IntOpenWindow : public Recorder<Base>, public IKAVOOpen<int> {
  public:
    std::vector<int> received;
    // Returns a task that is already complete, so the open goes on to its tween without waiting
    // for a frame.
    Task<bool> OnOpen(int value) override {
        received.push_back(value);
        return Task<bool>::FromResult(true);
    }
};

// Has two typed opens that write to one list, the second joining its number and text: 1 and "d"
// become "1d". The list thus shows both which handler ran and in what order.
class TextOpenWindow : public PanelRecorder,
                       public IKAVOOpen<std::string>,
                       public IKAVOOpen<int, std::string> {
  public:
    std::vector<std::string> received;
    Task<bool> OnOpen(std::string text) override {
        received.push_back(text);
        return Task<bool>::FromResult(true);
    }
    Task<bool> OnOpen(int n, std::string text) override {
        received.push_back(std::to_string(n) + text);
        return Task<bool>::FromResult(true);
    }
};

// Follows one panel through the ways an open can be resolved: the exact typed interface, the
// fallback to the plain open, and the two flags that guard that fallback. The log is cleared
// between steps because the error checks compare the full list.
TEST_F(WindowTest, WindowTypedOpensMatchTheirInterfaceExactly) {
    const std::string panelRefusal = "当前Panel 有其他IOpen 接口 需要参数传入 不允许直接调用Open";
    const std::string viewRefusal = "当前View 有其他IOpen 接口 需要参数传入 不允许直接调用Open";
    const std::string fallback = "当前传入的参数不支持 并未实现这个打开方式 且不允许使用基础Open打开 请检查";

    // Open() on a window with a typed open: refused (with the panel's or the view's text), the window
    // stays shown, no handler.
    auto panel = MakeWindow<IntOpenWindow<BasePanel>>("IntPanel", false);
    EXPECT_FALSE(panel->Open().Result());
    // The refusal comes after the window was activated, so hiding it again is left to whoever
    // called Open.
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_TRUE(panel->trace.empty());
    auto view = MakeWindow<IntOpenWindow<BaseView>>("IntView", false);
    EXPECT_FALSE(view->Open().Result());
    EXPECT_EQ(log().Texts(LogLevel::Error), (Trace{panelRefusal, viewRefusal}));
    log().Clear();

    // ... unless HaveIOpenAllowOpen.
    panel->option = EWindowOption::HaveIOpenAllowOpen;
    EXPECT_TRUE(panel->Open().Result());
    EXPECT_EQ(panel->CountOf("OnOpen"), 1);

    // The typed handler gets its value and the open tween follows.
    panel->trace.clear();
    // Back to no options: a typed open that matches its interface needs neither of the two flags.
    panel->option = EWindowOption::None;
    EXPECT_TRUE(panel->Open<int>(5).Result());
    EXPECT_EQ(panel->received, std::vector<int>{5});
    // No "OnOpen" here: the typed handler replaced the plain one, and the tween hooks follow it
    // just as they follow a plain open.
    EXPECT_EQ(panel->trace, (Trace{"OpenStart", "OpenTween", "OpenEnd"}));

    // Another parameter type: the fallback, refused without CanUseBaseOpen ...
    EXPECT_FALSE(panel->Open<std::string>("x").Result());
    EXPECT_EQ(log().Texts(LogLevel::Error), Trace{fallback});
    log().Clear();
    // ... and with it, Open() refuses again unless HaveIOpenAllowOpen is set too.
    panel->option = EWindowOption::CanUseBaseOpen;
    // The error changes from the fallback text to the panel's own refusal. CanUseBaseOpen lets the
    // call through to Open(), which then applies its own check for typed interfaces.
    EXPECT_FALSE(panel->Open<std::string>("x").Result());
    EXPECT_EQ(log().Texts(LogLevel::Error), Trace{panelRefusal});
    panel->option = EWindowOption::CanUseBaseOpen | EWindowOption::HaveIOpenAllowOpen;
    EXPECT_TRUE(panel->Open(std::string("x")).Result());
    // The text is dropped on this path: the plain handler runs without it, and received still
    // holds just the earlier 5.
    EXPECT_EQ(panel->received, std::vector<int>{5});
    // long is not int: the exact interface only.
    EXPECT_TRUE(panel->Open(5L).Result());
    EXPECT_EQ(panel->received, std::vector<int>{5});
    // The two plain opens since the trace was cleared: one for the string, one for the long. Had
    // 5L been narrowed to int, received would hold a second 5 and this count would be 1.
    EXPECT_EQ(panel->CountOf("OnOpen"), 2);
}

// Several typed opens still make one IKAVOOpen<>, so the plain open finds it and refuses; the typed opens
// each reach their own handler.
class TwoOpenView : public ViewRecorder, public IKAVOOpen<int>, public IKAVOOpen<int, int> {
  public:
    std::vector<int> received;
    Task<bool> OnOpen(int n) override {
        received.push_back(n);
        return Task<bool>::FromResult(true);
    }
    Task<bool> OnOpen(int n, int m) override {
        // Puts the first argument in the tens place so that swapped arguments show: 2 and 3 give
        // 23, the other way round 32.
        received.push_back(n * 10 + m);
        return Task<bool>::FromResult(true);
    }
};

TEST_F(WindowTest, WindowPlainOpenIsRefusedWithSeveralTypedOpens) {
    auto panel = MakeWindow<TextOpenWindow>("TwoPanel", false);
    EXPECT_FALSE(panel->Open().Result());
    EXPECT_TRUE(panel->trace.empty());
    auto view = MakeWindow<TwoOpenView>("TwoView", false);
    EXPECT_FALSE(view->Open().Result());
    EXPECT_TRUE(view->trace.empty());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (Trace{"当前Panel 有其他IOpen 接口 需要参数传入 不允许直接调用Open",
                     "当前View 有其他IOpen 接口 需要参数传入 不允许直接调用Open"}));
    // Neither typed open needs an option, and the plain open refused just before does not stand in
    // their way.
    EXPECT_TRUE(view->Open(1).Result());
    EXPECT_TRUE(view->Open(2, 3).Result());
    EXPECT_EQ(view->received, (std::vector<int>{1, 23}));
    view->option = EWindowOption::HaveIOpenAllowOpen;
    EXPECT_TRUE(view->Open().Result());
    // The two typed opens wrote to received, so the one entry counted here comes from the plain
    // open that the flag let through.
    EXPECT_EQ(view->CountOf("OnOpen"), 1);
}

// Interfaces are matched by exact parameter type, so literals, char pointers and string views have
// to become std::string before the lookup. Otherwise Open("a") would look for an interface on a
// character type and miss the string handler.
TEST_F(WindowTest, WindowTypedOpenTakesTextLiteralsAsStrings) {
    auto window = MakeWindow<TextOpenWindow>();
    const char* pointer = "b";
    EXPECT_TRUE(window->Open("a").Result());
    EXPECT_TRUE(window->Open(pointer).Result());
    EXPECT_TRUE(window->Open(std::string_view("c")).Result());
    EXPECT_TRUE(window->Open(1, "d").Result());
    EXPECT_EQ(window->received, (std::vector<std::string>{"a", "b", "c", "1d"}));
    // A call that missed its handler and was refused would have left an error here.
    EXPECT_TRUE(log().Texts(LogLevel::Error).empty());
}

// This window has no typed interface, so CanUseBaseOpen alone is enough; the panel with an int
// open needed HaveIOpenAllowOpen as well. The five mixed arguments show that the fallback does not
// depend on how many are passed or on their types.
TEST_F(WindowTest, WindowWithoutTypedOpenFallsBackToThePlainOpen) {
    auto window = MakeWindow<ViewRecorder>();
    window->option = EWindowOption::CanUseBaseOpen;
    EXPECT_TRUE(window->Open<int>(5).Result());
    EXPECT_EQ(window->CountOf("OnOpen"), 1);
    EXPECT_TRUE(window->Open(1, 2.5, "x", 'c', true).Result());
    EXPECT_EQ(window->CountOf("OnOpen"), 2);
}

// A handler can fail by throwing or by returning false. Both make Open return false and stop
// before the tween hooks, but just the exception is logged.
TEST_F(WindowTest, WindowHandlerFailureIsLoggedOnceAndSkipsTheTween) {
    for (bool throws : {true, false}) {
        log().Clear();
        auto window = MakeWindow<PanelRecorder>("Shop", false);
        window->throwInOpen = throws;
        window->openResult = false;
        EXPECT_FALSE(window->Open().Result());
        EXPECT_TRUE(window->ActiveSelf());  // the caller hides a failed window
        EXPECT_EQ(window->trace, Trace{"OnOpen"});
        // The failed open has not used up the first open tween, which stays available for a later
        // open that succeeds.
        EXPECT_FALSE(window->FirstOpenTweenPlayed());
        if (throws) {
            // The line carries the resource name, the exception type and its message, and
            // comparing the full list shows it was written once.
            EXPECT_EQ(log().Texts(LogLevel::Error),
                      Trace{"ResName=Shop, err=kavo::InvalidOperationError: open failed"});
        } else {
            EXPECT_TRUE(log().Texts(LogLevel::Error).empty());
        }
    }
}

TEST_F(WindowTest, WindowTweenSequencePlaysTheFirstAndThenByRequest) {
    // The two vectors run in parallel: played[i] is the outcome of the call made with tween[i], so
    // they must have the same length.
    struct Case {
        EWindowOption option;
        std::vector<bool> tween;   // the argument of each call, in order
        std::vector<bool> played;  // whether that call animated
    };
    // With no option, {false, false, true} plays the first call although it was not asked for,
    // skips the second and plays the third on request. With the open ban, the later calls stay
    // still even when asked.
    const Case cases[] = {
        {EWindowOption::None, {false, false, true}, {true, false, true}},
        {EWindowOption::BanRepetitionOpenTween, {true, true, true}, {true, false, false}},
        {EWindowOption::BanRepetitionCloseTween, {true, true}, {true, true}},  // the other kind's ban
    };
    for (const auto& c : cases) {
        // A new window for each row, because the memory of the first tween lives in the window.
        auto window = MakeWindow<ViewRecorder>();
        window->option = c.option;
        Trace expected;
        for (size_t i = 0; i < c.tween.size(); ++i) {
            window->InternalOnWindowOpenTween(c.tween[i]).Result();
            // The start and end hooks are expected around each call, animated or not; just the
            // middle entry depends on the row.
            expected.push_back("OpenStart");
            if (c.played[i]) expected.push_back("OpenTween");
            expected.push_back("OpenEnd");
        }
        EXPECT_EQ(window->trace, expected) << static_cast<int>(c.option);
    }
}

// Runs each row for an open and for a close and samples the input block from inside the animation.
// Skipping the animation must also skip the block, while the end hook still runs.
TEST_F(WindowTest, WindowTweenWrapperSkipsAndHoldsTheInputBlock) {
    auto mgr = PanelMgr::Inst();
    // (option, low quality) -> animation called, block seen inside it
    struct Case {
        EWindowOption option;
        bool lowQuality;
        bool animates;
        bool blocked;
    };
    const Case cases[] = {
        {EWindowOption::None, false, true, true},
        {EWindowOption::AllowOptionByTween, false, true, false},
        {EWindowOption::BanTween, false, false, false},
        {EWindowOption::None, true, false, false},
    };
    for (const auto& c : cases) {
        // A static shared by the whole program, so it is put back to false after the loop; left
        // on, it would suppress the animations of later tests.
        PanelMgr::IsLowQuality = c.lowQuality;
        for (bool open : {true, false}) {
            auto window = MakeWindow<PanelRecorder>();
            window->option = c.option;
            // Stays false when the animation is not called, which is why the BanTween and low
            // quality rows expect no block.
            bool sawBlock = false;
            window->inTween = [&] { sawBlock = mgr->IsForeverBlock(); };
            (open ? window->InternalOnWindowOpenTween(true) : window->InternalOnWindowCloseTween(true))
                .Result();
            const std::string tween = open ? "OpenTween" : "CloseTween";
            EXPECT_EQ(window->CountOf(tween), c.animates ? 1 : 0)
                << tween << " " << static_cast<int>(c.option);
            EXPECT_EQ(sawBlock, c.blocked);
            // The end hook must run even when the animation is skipped, since the window's final
            // shown or hidden state is checked right after.
            EXPECT_EQ(window->CountOf(open ? "OpenEnd" : "CloseEnd"), 1);
            EXPECT_FALSE(mgr->IsForeverBlock());
            // The default hooks leave an opened panel shown and a closed one hidden.
            EXPECT_EQ(window->ActiveSelf(), open);
        }
    }
    PanelMgr::IsLowQuality = false;

    // A close of a hidden window: start and end hooks only, no block, but the first close is used up.
    auto hidden = MakeWindow<PanelRecorder>("Hidden", false);
    hidden->inTween = [&] { ADD_FAILURE() << "animated a hidden window"; };
    hidden->InternalOnWindowCloseTween(true).Result();
    EXPECT_EQ(hidden->trace, (Trace{"CloseStart", "CloseEnd"}));
    EXPECT_TRUE(hidden->FirstCloseTweenPlayed());
}

// An exception inside an animation costs just the animation: it is logged, the end hook still runs
// and the block is released. The open still reports true, unlike one whose handler throws.
TEST_F(WindowTest, WindowTweenFailureStillHandsTheBlockBackAndEnds) {
    auto mgr = PanelMgr::Inst();
    auto window = MakeWindow<PanelRecorder>("Bag", false);
    window->throwInTween = true;
    EXPECT_TRUE(window->Open().Result());
    EXPECT_EQ(window->trace, (Trace{"OnOpen", "OpenStart", "OpenTween", "OpenEnd"}));
    EXPECT_TRUE(window->ActiveSelf());
    window->InternalOnWindowCloseTween(true).Result();
    // The close ends hidden even though its animation threw halfway.
    EXPECT_FALSE(window->ActiveSelf());
    EXPECT_FALSE(mgr->IsForeverBlock());
    EXPECT_EQ(log().Texts(LogLevel::Error),
              (Trace{"Bag 打开动画执行报错 kavo::InvalidOperationError: tween failed",
                     "Bag 关闭动画执行报错 kavo::InvalidOperationError: tween failed"}));
}

TEST_F(WindowTest, WindowTweensHoldTheBlockFrameByFrame) {
    auto mgr = PanelMgr::Inst();
    // Not awaited: the open completes at once, the block stays until the animation ends.
    auto window = MakeWindow<PanelRecorder>();
    window->option = EWindowOption::BanAwaitOpenTween;
    // Three frames of animation: after two the block is still held, and the third ends it and runs
    // the end hook.
    window->tweenFrames = 3;
    auto open = window->Open();
    EXPECT_TRUE(open.IsCompleted());
    EXPECT_TRUE(open.Result());
    // The open has already returned true, so its caller can be running before the end hook has.
    EXPECT_EQ(window->CountOf("OpenEnd"), 0);
    Frames(2);
    EXPECT_TRUE(mgr->IsForeverBlock());
    Frames(1);
    EXPECT_FALSE(mgr->IsForeverBlock());
    EXPECT_EQ(window->CountOf("OpenEnd"), 1);

    // Two overlapping animations: the block holds until the longer one has handed its code back.
    auto shortOne = MakeWindow<ViewRecorder>("Short");
    auto longOne = MakeWindow<ViewRecorder>("Long");
    shortOne->tweenFrames = 2;
    longOne->tweenFrames = 4;
    // Both start in the same frame and neither is waited for, so two frames finish the 2-frame one
    // and leave the 4-frame one with two to go.
    auto a = shortOne->InternalOnWindowOpenTween(true);
    auto b = longOne->InternalOnWindowOpenTween(true);
    Frames(2);
    EXPECT_TRUE(a.IsCompleted());
    EXPECT_FALSE(b.IsCompleted());
    EXPECT_TRUE(mgr->IsForeverBlock());
    Frames(2);
    EXPECT_TRUE(b.IsCompleted());
    EXPECT_FALSE(mgr->IsForeverBlock());
}

// The fade helpers finish in the same step: In shows the window and puts its scale back to one,
// Out hides it. Both return a completed task, so no frames are run here.
TEST_F(WindowTest, WindowFadeAnimShowsOrHidesAtOnce) {
    auto window = MakeWindow<PanelRecorder>("Fade", false);
    // A scale other than one, so that the reset made by In can be seen.
    window->OwnerSceneObject->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    auto in = WindowFadeAnim::In(window.get());
    EXPECT_TRUE(in.IsCompleted());
    EXPECT_TRUE(window->ActiveSelf());
    EXPECT_EQ(window->OwnerSceneObject->GetTransform().LocalScale(), (Vector3{1, 1, 1}));
    EXPECT_TRUE(WindowFadeAnim::Out(window.get()).IsCompleted());
    EXPECT_FALSE(window->ActiveSelf());

    // A destroyed owner, or no object at all: nothing, and done.
    platform::DestroyImmediate(window->OwnerSceneObject.Get());
    EXPECT_TRUE(WindowFadeAnim::In(window.get()).IsCompleted());
    EXPECT_TRUE(WindowFadeAnim::Out(nullptr).IsCompleted());
}

TEST_F(WindowTest, WindowFadeAnimWaitsForATweenFrameByFrame) {
    auto target = platform::SceneObject::Create("Target");
    auto tween = platform::tween::TweenRunner::Current().Add(
        platform::tween::Tweens::LocalScale(target->GetTransform(), {2, 2, 2}, 0.05));
    auto wait = WindowFadeAnim::AsyncWaitForCompletion(tween);
    EXPECT_FALSE(wait.IsCompleted());
    Frames(2);
    EXPECT_FALSE(wait.IsCompleted());
    // Four frames are enough for the 0.05 second tween to end, but the waiter is given one more
    // frame to notice it before its task is checked.
    Frames(2);
    EXPECT_FALSE(tween->IsActive());
    Frames(1);
    EXPECT_TRUE(wait.IsCompleted());
    // An ended tween (and none at all) completes at once.
    EXPECT_TRUE(WindowFadeAnim::AsyncWaitForCompletion(tween).IsCompleted());
    EXPECT_TRUE(WindowFadeAnim::AsyncWaitForCompletion(nullptr).IsCompleted());
}

}  // namespace
}  // namespace kavo::test
