// The view base: a window shown inside a panel, under a parent node of the panel's template. The panel
// creates its views on first use and keeps them; a view's close plays its close sequence and hides it,
// without the panel manager. The view classes come from the downloaded module; a class that overrides
// nothing replaces the panel's current view and is hidden (no tween, no OnClose) when another replaces it.
//
// With the default hooks an open shows the view and its tween takes no frame (the input block is on only
// inside that step); a close sequence ends with the view hidden, played or skipped, and CloseAsync then
// calls OnClose. A close of a view already hidden still counts as its first close.
#pragma once

#include <cstdint>
#include <string_view>

#include "panels/base_window.h"

namespace kavo {

enum class EViewWindowType : int32_t {
    View = 0,   // replaces the panel's current view and becomes current
    Popup = 1,  // opens over the current view, which stays shown and current
};

// What happens to this view when a view of type View replaces it.
enum class EViewStackOption : int32_t {
    None = 0,          // it stays shown
    Visible = 1,       // it is hidden, without tween and without OnClose
    VisibleTween = 2,  // it is closed: close sequence, then OnClose
};

class IKAVOView : public virtual IKAVOWindow {};

class BaseView : public BaseWindow, public virtual IKAVOView {
  public:
    BaseView() = default;

    virtual EViewWindowType ViewWindowType() const { return EViewWindowType::View; }
    virtual EViewStackOption StackOption() const { return EViewStackOption::Visible; }

    // Starts CloseAsync(tween) without waiting; a view's close touches no other window, so `ignoreElse`
    // does nothing.
    void Close(bool tween = true, bool ignoreElse = false) final;
    // The close sequence, then OnClose().
    Task<void> CloseAsync(bool tween = true);

  protected:
    void SealedInitialize() final {}
    void SealedStart() final {}
    void SealedOnDestroy() final {}

    Task<void> OnOpenTween() override { return CompletedTask(); }
    void OnOpenTweenStart() override { SetActive(true); }
    void OnOpenTweenEnd() override {}
    Task<void> OnCloseTween() override { return CompletedTask(); }
    void OnCloseTweenStart() override {}
    void OnCloseTweenEnd() override { SetActive(false); }

    std::string_view PlainOpenRefusal() const final;
};

}  // namespace kavo
