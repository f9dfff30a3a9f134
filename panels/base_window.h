// The window base: what panels (BasePanel) and views (BaseView) share. A window opens and closes; the
// downloaded module's classes choose its options (WindowOption), react to an open (OnOpen, or a typed
// IKAVOOpen<P...>::OnOpen) and may replace the tween hooks.
//
// Opening (every form shows the window first, except Open(ParamVo) refused by BanParamOpen):
//   Open()              refused while the window implements a typed open, unless HaveIOpenAllowOpen
//   Open(ParamVo)       refused by BanParamOpen; calls OnOpen(param), which calls OnOpen() unless overridden
//   Open(p1 .. p5)      calls IKAVOOpen<P1..Pn>::OnOpen when the window implements exactly that interface,
//                       else falls back to Open() when CanUseBaseOpen allows it
// The handler runs under a guard: an exception is logged as "ResName=<res>, err=<exception>" and the open
// completes with false. Only a successful open plays the open tween; a refused or failed one leaves the
// window shown for the caller to hide.
//
// Typed opens match the interface's type arguments exactly. The arguments are taken by value and
// normalised first: text literals, character pointers and string views become std::string, so
// Open("x") reaches IKAVOOpen<std::string>; Open(5L) looks for IKAVOOpen<long>. Explicit arguments
// (Open<float>(1)) are normalised the same way.
//
// Tween sequences (InternalOnWindowOpenTween / InternalOnWindowCloseTween): the start hook, then the
// animation when (tween and repetition is not banned) or it is the window's first one, else the end hook.
// A played animation runs in the tween wrapper: skipped (end hook only) in low-quality mode, with BanTween,
// and for a close of a hidden window; otherwise it holds an input-block code of the panel manager (unless
// AllowOptionByTween), logs what the animation throws, and always hands the code back and runs the end
// hook. With BanAwaitOpenTween / BanAwaitCloseTween the sequence does not wait for the animation.
//
// Ownership: a window is owned by a std::shared_ptr (the factory makes it so); every operation that may
// outlive its call keeps a strong reference to the window while it runs. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundation/param_vo.h"
#include "panels/ui_base.h"
#include "platform/async/task.h"
#include "platform/core/type_registry.h"

namespace kavo {

enum class EWindowOption : int32_t {
    None = 0,
    CanUseBaseOpen = 1,      // a typed open the window does not implement falls back to Open()
    BanParamOpen = 2,        // Open(ParamVo) is refused
    HaveIOpenAllowOpen = 4,  // Open() is allowed although the window implements a typed open
    FirstOpen = 8,           // the other windows are hidden or closed after this one opened, not before
    LastClose = 16,          // the panels behind are restored before this panel's close tween and OnClose
    // 32 .. 512 have no member and are never tested.
    BanTween = 1024,
    BanRepetitionOpenTween = 2048,   // only the first open plays the open tween
    BanRepetitionCloseTween = 4096,  // only the first close plays the close tween
    BanAwaitOpenTween = 8192,        // the open tween is started and not waited for
    BanAwaitCloseTween = 16384,      // the close tween is started and not waited for
    SkipOtherOpenTween = 32768,      // the panel shown again behind this closing one comes back without tween
    SkipOtherCloseTween = 65536,     // windows hidden or closed on this window's account skip their tweens
    SkipHomeOpenTween = 131072,      // going home to this panel shows it without its open tween
    AllowOptionByTween = 262144,     // no input block while this window's tweens play
};
KAVO_FLAG_OPERATORS(EWindowOption)

struct WindowOptionOptionExt {
    static void Set(EWindowOption& owner, EWindowOption option) { owner = owner | option; }
    static void Unset(EWindowOption& owner, EWindowOption option) { owner = owner & ~option; }
};

// What every window offers. The typed opens are member templates of BaseWindow (C++ has no virtual
// templates); they find the window's IKAVOOpen<P...> at run time.
class IKAVOWindow {
  public:
    virtual ~IKAVOWindow() = default;
    virtual Task<bool> Open() = 0;
    virtual Task<bool> Open(std::shared_ptr<ParamVo> param) = 0;
    virtual EWindowOption WindowOption() const = 0;
    virtual bool ActiveSelf() const = 0;
    virtual void Close(bool tween = true, bool ignoreElse = false) = 0;
};

// IKAVOOpen<> is the marker every typed open interface derives from (virtually, so that a window with
// several typed opens is still one IKAVOOpen<>); IKAVOOpen<P1..Pn> (n = 1..5) declares the handler.
template <class... P>
class IKAVOOpen;

template <>
class IKAVOOpen<> {
  public:
    virtual ~IKAVOOpen() = default;
};

template <class P1, class... Pn>
class IKAVOOpen<P1, Pn...> : public virtual IKAVOOpen<> {
    static_assert(sizeof...(Pn) < 5, "a typed open takes one to five parameters");
    static_assert(!(std::is_same_v<P1, std::shared_ptr<ParamVo>> && sizeof...(Pn) == 0),
                  "a pooled parameter opens through OnOpen(ParamVo), not a typed interface");
    static_assert(((!std::is_reference_v<P1> && !std::is_const_v<P1>)&&... &&
                   (!std::is_reference_v<Pn> && !std::is_const_v<Pn>)),
                  "typed open parameters are plain value types");

  public:
    // True when the window may be shown; false refuses the open.
    virtual Task<bool> OnOpen(P1 p1, Pn... pn) = 0;
};

namespace detail {
// The type a typed open argument is matched as.
template <class A>
struct OpenParamOf {
    using type = std::remove_cvref_t<A>;
};
template <>
struct OpenParamOf<const char*> {
    using type = std::string;
};
template <>
struct OpenParamOf<char*> {
    using type = std::string;
};
template <>
struct OpenParamOf<std::string_view> {
    using type = std::string;
};
}  // namespace detail
template <class A>
using OpenParam = typename detail::OpenParamOf<std::decay_t<A>>::type;

class BaseWindow : public UIBase, public virtual IKAVOWindow {
  public:
    // Plain open: shows the window; refused while it implements a typed open unless HaveIOpenAllowOpen.
    Task<bool> Open() final;
    // Pooled-parameter open; refused by BanParamOpen before the window is shown.
    Task<bool> Open(std::shared_ptr<ParamVo> param) final;
    // Typed open with one to five parameters (see the header comment for how they are matched).
    template <class... A>
    requires(sizeof...(A) >= 1 && sizeof...(A) <= 5) Task<bool> Open(A... args) {
        return OpenTyped<OpenParam<A>...>(OpenParam<A>(std::move(args))...);
    }

    // The options, read anew through the virtual property on every access.
    EWindowOption WindowOption() const override { return EWindowOption::None; }
    bool ActiveSelf() const final { return UIBase::ActiveSelf(); }

    bool WindowCanUseBaseOpen() const { return Has(EWindowOption::CanUseBaseOpen); }
    bool WindowBanParamOpen() const { return Has(EWindowOption::BanParamOpen); }
    bool WindowHaveIOpenAllowOpen() const { return Has(EWindowOption::HaveIOpenAllowOpen); }
    bool WindowFirstOpen() const { return Has(EWindowOption::FirstOpen); }
    bool WindowLastClose() const { return Has(EWindowOption::LastClose); }
    bool WindowBanTween() const { return Has(EWindowOption::BanTween); }
    bool WindowBanRepetitionOpenTween() const { return Has(EWindowOption::BanRepetitionOpenTween); }
    bool WindowBanRepetitionCloseTween() const { return Has(EWindowOption::BanRepetitionCloseTween); }
    bool WindowBanAwaitOpenTween() const { return Has(EWindowOption::BanAwaitOpenTween); }
    bool WindowBanAwaitCloseTween() const { return Has(EWindowOption::BanAwaitCloseTween); }
    bool WindowSkipOtherOpenTween() const { return Has(EWindowOption::SkipOtherOpenTween); }
    bool WindowSkipOtherCloseTween() const { return Has(EWindowOption::SkipOtherCloseTween); }
    bool WindowSkipHomeOpenTween() const { return Has(EWindowOption::SkipHomeOpenTween); }
    bool WindowAllowOptionByTween() const { return Has(EWindowOption::AllowOptionByTween); }

    // Framework-internal: the open and close tween sequences (the panel manager's flows, the window's own
    // opens, BaseView::CloseAsync). The first of each kind plays whatever `tween` says.
    Task<void> InternalOnWindowOpenTween(bool tween = true);
    Task<void> InternalOnWindowCloseTween(bool tween = true);
    // Framework-internal: called once a close has played its close sequence. Does nothing here.
    virtual void OnClose() {}

    bool FirstOpenTweenPlayed() const { return m_FirstOpenTween; }
    bool FirstCloseTweenPlayed() const { return m_FirstCloseTween; }

  protected:
    BaseWindow() = default;

    // The open handlers of the downloaded module. OnOpen() completes with true here; OnOpen(param) awaits
    // OnOpen() and does not read `param`.
    virtual Task<bool> OnOpen();
    virtual Task<bool> OnOpen(std::shared_ptr<ParamVo> param);

    // The animation hooks; panels and views give the defaults.
    virtual Task<void> OnOpenTween() = 0;
    virtual void OnOpenTweenStart() = 0;
    virtual void OnOpenTweenEnd() = 0;
    virtual Task<void> OnCloseTween() = 0;
    virtual void OnCloseTweenStart() = 0;
    virtual void OnCloseTweenEnd() = 0;

    // The tween wrappers, alike for panels and views: skip, input block, guard, end hook.
    Task<void> SealedOnWindowOpenTween() { return SealedOnWindowTween(true); }
    Task<void> SealedOnWindowCloseTween() { return SealedOnWindowTween(false); }

    // Logs what an open handler threw (call inside the handler's catch).
    static void LogOpenError(const std::string& resName);

    // The refusal of a plain open on a window that implements a typed open.
    virtual std::string_view PlainOpenRefusal() const = 0;

  private:
    bool Has(EWindowOption flag) const { return HasFlag(WindowOption(), flag); }

    template <class... P>
    Task<bool> OpenTyped(P... args);
    // The fallback of a typed open the window does not implement.
    Task<bool> UseBaseOpen();
    Task<void> WindowTweenSequence(bool open, bool tween);
    Task<void> SealedOnWindowTween(bool open);

    bool m_FirstOpenTween = false;
    bool m_FirstCloseTween = false;
};

template <class... P>
Task<bool> BaseWindow::OpenTyped(P... args) {
    auto keep = weak_from_this().lock();
    SetActive(true);
    auto* handler = dynamic_cast<IKAVOOpen<P...>*>(this);
    if (!handler) co_return co_await UseBaseOpen();
    bool success = false;
    try {
        success = co_await handler->OnOpen(std::move(args)...);
    } catch (...) {
        LogOpenError(UIResName());
    }
    if (success) co_await InternalOnWindowOpenTween(true);
    co_return success;
}

}  // namespace kavo
