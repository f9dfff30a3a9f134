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
//
// Views: the panel template's split data lists the view parents (AllCommonView, AllCreateView,
// AllPopupView); a parent's name less every "Parent" is its view's name, which is also the view's resource
// name in the panel's package and, for the typed forms, the view class's simple name. The common views the
// template already holds are bound at the panel's initialisation; the others are created on their first
// open, once, under the keyed lock of their name (the same LockKey as the panel manager's panel opens).
// Opening a view: look it up (null: the open completes with null), replace the current view by the
// previous one's stack option (after the open instead when the new view has FirstOpen; never for a
// Popup), run the view's open under a guard, and close it again (tween false, not waited for) when the
// open failed. The open completes with the view, opened or not. Closing a view leaves it current.
//
//   OpenViewAsync<T>() / <T>(p1..p5)          by class; T implements IKAVOOpen<P1..Pn> for the typed ones
//   OpenViewAsync(name) / (name, p1..p5)      by name; plain or typed open
//   OpenViewAsync(name, Object param)         an untyped value: Open(ParamVo) with a pooled holder
//   OpenViewAsync(name, Object, Object[, ..]) two or more untyped values: the typed open with one
//                                             ViewParamList, the pooled list of them
//   OpenViewAsync(type) / (type, p1..p5)      by the type's simple name, as the forms by name (the
//                                             record is the panel package's record of that name)
// The pooled holder and list are given back on every path once the open has completed, so a handler that
// keeps the values copies them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/collection_pools.h"
#include "panels/base_view.h"
#include "panels/base_window.h"
#include "panels/panel_options.h"
#include "panels/ui_bind_cde_table.h"
#include "platform/async/cancellation.h"
#include "platform/core/errors.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/scene/transform.h"

namespace kavo {

class PanelInfo;

// What a view opened with two or more untyped values receives (IKAVOOpen<ViewParamList>): the pooled list
// of them, valid until its open completes.
using ViewParamList = const std::vector<Object>*;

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

    // ---- views ----
    // (true, view) for a created view; (false, null) for one not created yet, and after the missing-view
    // error for a name without a parent.
    std::pair<bool, std::shared_ptr<BaseView>> ExistView(std::string_view viewName) const;
    template <class T>
    std::pair<bool, std::shared_ptr<BaseView>> ExistView() const {
        static_assert(std::is_base_of_v<BaseView, T>, "ExistView<T> needs a view class");
        return ExistViewOfType(TypeOf<T>());
    }
    // Close a created view (close sequence, then OnClose); false when it does not exist.
    Task<bool> CloseViewAsync(std::string resName, bool tween = true);
    template <class TView>
    Task<bool> CloseViewAsync(bool tween = true) {
        return CloseViewAsync(ExistView<TView>().second, tween);
    }
    void CloseView(std::string resName, bool tween = true) {
        CloseViewAsync(std::move(resName), tween).Forget();
    }
    template <class TView>
    void CloseView(bool tween = true) {
        CloseViewAsync<TView>(tween).Forget();
    }
    // The current view's resource name; empty without one.
    std::string CurrentOpenViewName() const;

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

    // ---- opening views ----
    template <class T>
    Task<std::shared_ptr<T>> OpenViewAsync() {
        static_assert(std::is_base_of_v<BaseView, T>, "OpenViewAsync<T> needs a view class");
        return AsView<T>(OpenViewCore(GetViewOf<T>(), [](BaseView& view) { return view.Open(); }));
    }
    template <class T, class... P>
    requires(std::is_base_of_v<BaseView, T> && sizeof...(P) >= 1 &&
             sizeof...(P) <= 5) Task<std::shared_ptr<T>> OpenViewAsync(P... params) {
        static_assert(std::is_base_of_v<IKAVOOpen<OpenParam<P>...>, T>,
                      "the view class must implement the typed open of these parameters");
        return AsView<T>(OpenViewCore(GetViewOf<T>(), TypedOpen(std::move(params)...)));
    }
    Task<std::shared_ptr<BaseView>> OpenViewAsync(std::string viewName);
    // An untyped value, null included: Open(ParamVo).
    Task<std::shared_ptr<BaseView>> OpenViewAsync(std::string viewName, Object param);
    Task<std::shared_ptr<BaseView>> OpenViewAsync(std::string viewName, Object param1, Object param2);
    Task<std::shared_ptr<BaseView>> OpenViewAsync(std::string viewName, Object param1, Object param2,
                                                  Object param3);
    Task<std::shared_ptr<BaseView>> OpenViewAsync(std::string viewName, Object param1, Object param2,
                                                  Object param3, Object param4);
    Task<std::shared_ptr<BaseView>> OpenViewAsync(std::string viewName, Object param1, Object param2,
                                                  Object param3, Object param4,
                                                  std::vector<Object> paramMore);
    template <class... P>
    requires(sizeof...(P) >= 1 &&
             sizeof...(P) <= 5) Task<std::shared_ptr<BaseView>> OpenViewAsync(std::string viewName,
                                                                              P... params) {
        return OpenViewCore(GetView(std::move(viewName)), TypedOpen(std::move(params)...));
    }
    Task<std::shared_ptr<BaseView>> OpenViewAsync(const TypeInfo& viewType);
    template <class... P>
    requires(sizeof...(P) >= 1 &&
             sizeof...(P) <= 5) Task<std::shared_ptr<BaseView>> OpenViewAsync(const TypeInfo& viewType,
                                                                              P... params) {
        return OpenViewCore(GetView(viewType), TypedOpen(std::move(params)...));
    }
    // Start the matching OpenViewAsync without waiting.
    template <class T, class... P>
    void OpenView(P... params) {
        OpenViewAsync<T>(std::move(params)...).Forget();
    }

    void SealedInitialize() final { InitPanelViewData(); }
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

    void InitPanelViewData();
    void AddViewParent(const std::vector<platform::Handle<platform::RectTransform>>& parents);
    void CreateCommonView();
    platform::RectTransform* GetViewParent(std::string_view viewName) const;
    std::pair<bool, std::shared_ptr<BaseView>> ExistViewOfType(const TypeInfo& type) const;
    // The created view, else a new one from the record of (package, view name), or from the record of the
    // creator class `type` when given.
    Task<std::shared_ptr<BaseView>> GetView(std::string viewName, const TypeInfo* type = nullptr);
    // A type object names its view: the record is looked up by name, whatever class it creates.
    Task<std::shared_ptr<BaseView>> GetView(const TypeInfo& type) { return GetView(type.Name()); }
    // GetView by T's name, made from T's own record; a view found or made that is not a T is a CastError.
    template <class T>
    Task<std::shared_ptr<BaseView>> GetViewOf() {
        std::shared_ptr<BaseView> view = co_await GetView(TypeOf<T>().Name(), &TypeOf<T>());
        if (view && !dynamic_cast<T*>(view.get())) ThrowWrongViewType(*view, TypeOf<T>());
        co_return view;
    }
    // The openers of the forms defined in the source file (named types: OpenViewCore's frame keeps them).
    struct PlainOpener;
    struct ParamVoOpener;
    // The steps every open form shares, around the form's own lookup and open (called once).
    template <class Open>
    Task<std::shared_ptr<BaseView>> OpenViewCore(Task<std::shared_ptr<BaseView>> lookup, Open open) {
        auto keep = weak_from_this().lock();
        std::shared_ptr<BaseView> view = co_await std::move(lookup);
        if (!view) co_return nullptr;
        co_await OpenViewBefore(view);
        bool success = false;
        try {
            success = co_await open(*view);
        } catch (...) {
            LogOpenError(view->UIResName());
        }
        co_await OpenViewAfter(view, success);
        co_return view;
    }
    Task<std::shared_ptr<BaseView>> OpenViewWithList(std::string viewName, PooledList<Object> list);
    Task<void> OpenViewBefore(std::shared_ptr<BaseView> view);
    Task<void> OpenViewAfter(std::shared_ptr<BaseView> view, bool success);
    Task<void> CloseLastView(std::shared_ptr<BaseView> view);
    Task<bool> CloseViewAsync(std::shared_ptr<BaseView> view, bool tween);

    template <class... P>
    static auto TypedOpen(P... params) {
        return [... params = std::move(params)](BaseView& view) mutable {
            return view.Open(std::move(params)...);
        };
    }
    // The view of an open by class, already checked to be a T.
    template <class T>
    static Task<std::shared_ptr<T>> AsView(Task<std::shared_ptr<BaseView>> opening) {
        co_return std::static_pointer_cast<T>(co_await std::move(opening));
    }
    [[noreturn]] static void ThrowWrongViewType(const BaseView& view, const TypeInfo& wanted);

    std::optional<CancellationTokenSource> m_Cts;
    std::weak_ptr<PanelInfo> m_HoldingRecord;
    UIPanelSplitData m_PanelSplitData;
    std::map<std::string, std::shared_ptr<BaseView>, std::less<>> m_ExistView;
    std::map<std::string, platform::Handle<platform::RectTransform>, std::less<>> m_ViewParent;
    std::shared_ptr<BaseView> u_CurrentOpenView;
};

}  // namespace kavo
