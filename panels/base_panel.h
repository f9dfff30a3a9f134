// The panel base: a top-level window that the panel manager (PanelMgr) creates from its binding record,
// places on a layer by priority, opens, stacks, closes, caches and destroys. A panel of the downloaded
// module overrides the placement properties it needs, WindowOption and the open and close hooks.
//
// Closing and going home go through the panel manager. A panel closes the record that holds it (the key of
// an open by class is the class's simple name, which need not be the resource name); a panel that no
// record holds closes by its resource name.
//
// The time cache: the panel manager starts CacheTimeCountDownDestroyPanel() when it moves a removed
// TimeCache panel into the cache layer, and stops it whenever it puts the panel into a layer again. After
// CachePanelTime() seconds of scaled game time (read once, tested at Update) the countdown destroys the
// panel's object and empties the record that holds it (RemoveUIReset; skipped when there is no panel
// manager any more). A cancellation is noticed at the next Update, not inside the stop.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "panels/base_window.h"
#include "panels/panel_options.h"
#include "platform/async/cancellation.h"
#include "platform/core/type_registry.h"

namespace kavo {

class PanelInfo;

// What a panel adds to a window: where and how the panel manager places it.
class IKAVOPanel : public virtual IKAVOWindow {
  public:
    virtual EPanelLayer Layer() const = 0;
    virtual EPanelOption PanelOption() const = 0;
    virtual EPanelStackOption StackOption() const = 0;
    virtual int Priority() const = 0;
};

class BasePanel : public BaseWindow, public virtual IKAVOPanel {
  public:
    ~BasePanel() override;

    EPanelLayer Layer() const override { return EPanelLayer::Panel; }
    EPanelOption PanelOption() const override { return EPanelOption::None; }
    EPanelStackOption StackOption() const override { return EPanelStackOption::Visible; }
    int Priority() const override { return 0; }
    // Read PanelOption() anew on every access.
    bool PanelContainer() const { return HasFlag(PanelOption(), EPanelOption::Container); }
    bool PanelForeverCache() const { return HasFlag(PanelOption(), EPanelOption::ForeverCache); }
    bool PanelTimeCache() const { return HasFlag(PanelOption(), EPanelOption::TimeCache); }
    bool PanelDisClose() const { return HasFlag(PanelOption(), EPanelOption::DisClose); }
    bool PanelIgnoreBack() const { return HasFlag(PanelOption(), EPanelOption::IgnoreBack); }

    // Starts CloseAsync without waiting.
    void Close(bool tween = true, bool ignoreElse = false) final;
    // The panel manager's close of the record that holds this panel.
    Task<void> CloseAsync(bool tween = true, bool ignoreElse = false);

    // Framework-internal: the time cache's destroy countdown (a second start replaces the first).
    void CacheTimeCountDownDestroyPanel();
    void StopCountDownDestroyPanel();
    bool IsCountingDownDestroy() const { return m_Cts.has_value(); }

    // Framework-internal: PanelInfo tells the panel which record holds it.
    void SetHoldingRecord(const std::shared_ptr<PanelInfo>& record) { m_HoldingRecord = record; }
    // The key of the record that holds this panel, else the resource name.
    std::string PanelRecordName() const;

  protected:
    BasePanel() = default;

    // Seconds the time cache keeps the closed panel.
    virtual float CachePanelTime() const { return 10.0f; }

    // Start the panel manager's home flow without waiting.
    void Home(std::string homeName, bool tween = true);
    template <class T>
    void Home(bool tween = true) {
        static_assert(std::is_base_of_v<BasePanel, T>, "Home<T> needs a panel class");
        Home(TypeOf<T>().Name(), tween);
    }

    void SealedInitialize() final {}
    void SealedStart() final {}
    void SealedOnDestroy() final { StopCountDownDestroyPanel(); }

    Task<void> OnOpenTween() override;
    void OnOpenTweenStart() override { SetActive(true); }
    void OnOpenTweenEnd() override {}
    Task<void> OnCloseTween() override;
    void OnCloseTweenStart() override {}
    void OnCloseTweenEnd() override { SetActive(false); }

    std::string_view PlainOpenRefusal() const final;

  private:
    Task<void> DoCountDownDestroyPanel(CancellationToken token);

    std::optional<CancellationTokenSource> m_Cts;
    std::weak_ptr<PanelInfo> m_HoldingRecord;
};

}  // namespace kavo
