/*
 * Runs a window's opens and its tween sequences. An open awaits the handler and, when that gives
 * true, goes on to WindowTweenSequence, which decides whether the animation plays;
 * SealedOnWindowTween then plays it under the input block. The two first-tween flags live as long
 * as the window, so an earlier open or close changes what a later one does.
 */
#include "panels/base_window.h"

#include "foundation/logger.h"
#include "panels/panel_mgr.h"
#include "platform/core/errors.h"

namespace kavo {

Task<bool> BaseWindow::Open() {
    auto keep = weak_from_this().lock();
    SetActive(true);
    // The marker cast succeeds whatever parameter list the typed open has, so one test covers them
    // all.
    if (!WindowHaveIOpenAllowOpen() && dynamic_cast<IKAVOOpen<>*>(this)) {
        Logger::LogError(std::string(PlainOpenRefusal()));
        co_return false;
    }
    bool success = false;
    try {
        success = co_await OnOpen();
    } catch (...) {
        LogOpenError(UIResName());
    }
    // Awaited outside the try, so an exception from the tween hooks is not logged as an open
    // error.
    if (success) co_await InternalOnWindowOpenTween(true);
    co_return success;
}

Task<bool> BaseWindow::Open(std::shared_ptr<ParamVo> param) {
    auto keep = weak_from_this().lock();
    if (WindowBanParamOpen()) {
        Logger::LogError("当前禁止使用ParamOpen 请检查");
        co_return false;
    }
    SetActive(true);
    bool success = false;
    try {
        success = co_await OnOpen(std::move(param));
    } catch (...) {
        LogOpenError(UIResName());
    }
    if (success) co_await InternalOnWindowOpenTween(true);
    co_return success;
}

Task<bool> BaseWindow::UseBaseOpen() {
    if (!WindowCanUseBaseOpen()) {
        Logger::LogError("当前传入的参数不支持 并未实现这个打开方式 且不允许使用基础Open打开 请检查");
        return Task<bool>::FromResult(false);
    }
    // Open() checks for typed opens again. A window with IKAVOOpen<int> and only CanUseBaseOpen
    // (1) is still refused after Open("x"); with HaveIOpenAllowOpen as well (1 | 4 = 5) it opens.
    return Open();
}

Task<bool> BaseWindow::OnOpen() {
    // A coroutine rather than FromResult: its frame comes from the frame pool, so a reopen allocates nothing.
    co_return true;
}

Task<bool> BaseWindow::OnOpen(std::shared_ptr<ParamVo>) {
    return OnOpen();
}

void BaseWindow::LogOpenError(const std::string& resName) {
    Logger::LogError("ResName=" + resName + ", err=" + DescribeCurrentException());
}

Task<void> BaseWindow::InternalOnWindowOpenTween(bool tween) {
    return WindowTweenSequence(true, tween);
}

Task<void> BaseWindow::InternalOnWindowCloseTween(bool tween) {
    return WindowTweenSequence(false, tween);
}

Task<void> BaseWindow::WindowTweenSequence(bool open, bool tween) {
    auto keep = weak_from_this().lock();
    open ? OnOpenTweenStart() : OnCloseTweenStart();
    // A reference, so that setting it below marks the window's own flag.
    bool& first = open ? m_FirstOpenTween : m_FirstCloseTween;
    const bool banRepetition = open ? WindowBanRepetitionOpenTween() : WindowBanRepetitionCloseTween();
    // A first close with tween=false still plays, because the flag is false; a second one with
    // tween=false runs only the end hook.
    if (!((tween && !banRepetition) || !first)) {
        open ? OnOpenTweenEnd() : OnCloseTweenEnd();
        co_return;
    }
    // Set before the animation starts, so a call arriving while it plays already counts as a
    // repetition.
    first = true;
    if (open ? WindowBanAwaitOpenTween() : WindowBanAwaitCloseTween()) {
        SealedOnWindowTween(open).Forget();
        co_return;
    }
    co_await SealedOnWindowTween(open);
}

Task<void> BaseWindow::SealedOnWindowTween(bool open) {
    // Needed besides the caller's reference: when the sequence does not wait, its own frame ends
    // while this one still runs.
    auto keep = weak_from_this().lock();
    if ((!open && !ActiveSelf()) || PanelMgr::IsLowQuality || WindowBanTween()) {
        open ? OnOpenTweenEnd() : OnCloseTweenEnd();
        co_return;
    }
    // Held by this local so that a manager disposed meanwhile still gets its code back.
    const std::shared_ptr<PanelMgr> mgr = m_PanelMgr;
    // Without a block the code is 0, and a manager that exists still receives that 0 below.
    const int code = WindowAllowOptionByTween() || !mgr ? 0 : mgr->BanLayerOptionForever();
    try {
        // Made first and awaited by name: GCC 12 miscompiles a conditional operand of co_await.
        Task<void> animation = open ? OnOpenTween() : OnCloseTween();
        co_await animation;
    } catch (...) {
        Logger::LogError(open ? "{0} 打开动画执行报错 {1}" : "{0} 关闭动画执行报错 {1}", UIResName(),
                         DescribeCurrentException());
    }
    if (mgr) mgr->RecoverLayerOptionForever(code);
    open ? OnOpenTweenEnd() : OnCloseTweenEnd();
}

KAVO_TYPE(BaseWindow, UIBase, IKAVOWindow);
KAVO_FLAGS(EWindowOption, None, CanUseBaseOpen, BanParamOpen, HaveIOpenAllowOpen, FirstOpen, LastClose,
           BanTween, BanRepetitionOpenTween, BanRepetitionCloseTween, BanAwaitOpenTween, BanAwaitCloseTween,
           SkipOtherOpenTween, SkipOtherCloseTween, SkipHomeOpenTween, AllowOptionByTween);

}  // namespace kavo
