// The panel manager: the single owner of the interface root, the seven layer rectangles, the full-screen
// input block and the records of every panel.
//
// Nothing in the resident code registers it: the downloaded module does (MgrCenter::Register), which runs
// MgrAsyncInit once: the bind registry, then the root ("KAVORoot": an active object of that name, else the
// template ("Common", "KAVORoot") through KAVOLoadHelper), its canvas, layer root, camera and scaler, the
// layers Layer6-Cache ... Layer0-Top and the input block "LayerBlock" under the layer root, then the safe
// area. Until that has succeeded there are no layers: every layer lookup logs "没有这个层级 请检查 {0}".
//
// Panels (records by key: the panel name for operations by name, the class's simple name for operations
// by class):
//   open    OpenPanelAsync(name, params...) / OpenPanelAsync<T>(params...): finds or makes the record,
//           creates the panel once under the name's lock, places it on top of its priority group in its
//           layer, hides the Panel layer's others (before the open, or after it with FirstOpen), runs the
//           panel's open and answers the panel, or null. A failed open hides and closes the panel.
//   close   ClosePanelAsync(name) / <T>: close tween, OnClose, the restore of the panel behind, then destroy
//           or cache. HomePanel closes every other panel of the Panel layer and shows the home panel.
//   lookup  GetPanel, GetPanelView, ActiveSelf, ActiveSelfView in their forms; they make missing records
//           of known names but never panels or views.
// Disposal destroys the layers with every panel in them and empties the records (which stay).
// Every awaitable operation has a fire-and-forget twin without "Async" (HomePanel is awaitable as it is).
// After each await the flows read the record's panel again: a close may have run meanwhile; a record whose
// panel object is gone counts as empty. Parameters are taken by value, so the twins may return at once.
//
// The input block: the "LayerBlock" object is active while a timed block runs (BanLayerOption) or any code
// is held (BanLayerOptionForever / RecoverLayerOptionForever); RecoverLayerOption ends both at once. Block
// calls made before the block object exists keep their bookkeeping and only skip switching the object.
// The timed block runs on the countdown service, i.e. on scaled game time: under a time scale of 0 it
// waits until the game runs again.
//
// Errors go straight to the engine's error log. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/mgr_singleton.h"
#include "panels/base_view.h"
#include "panels/panel_info.h"
#include "platform/async/task.h"
#include "platform/core/engine_object.h"
#include "platform/core/errors.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/engine/rect.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace kavo::platform::render {
class Camera;
}
namespace kavo::platform::ui {
class Canvas;
}

namespace kavo {

class PanelMgr final : public MgrSingleton<PanelMgr> {
  public:
    static constexpr int DesignScreenWidth = 1080;
    static constexpr int DesignScreenHeight = 1920;
    static constexpr float DesignScreenWidth_F = 1080.0f;
    static constexpr float DesignScreenHeight_F = 1920.0f;
    static constexpr std::string_view UIRootName = "KAVORoot";
    static constexpr std::string_view UILayerRootName = "KAVOLayerRoot";
    static constexpr std::string_view UIRootPkgName = "Common";
    static constexpr bool OpenBlackBorder = false;
    static constexpr bool DoubleSafe = false;

    // When set, windows skip their open and close tweens. Nothing here sets it; the host clears it.
    static bool IsLowQuality;
    // What the bind registry's InitAllBind() answered during the initialisation.
    static bool BindInit() { return s_BindInit; }
    // The safe area computed at the end of a successful initialisation: x and y are the larger insets in
    // screen pixels, width and height the design size less them (no conversion between the two).
    static Rect SafeArea() { return g_SafeArea; }
    // In landscape-right: the right inset in screen pixels (screen width minus the right edge of the
    // screen's own safe area, as it was at the initialisation); otherwise SafeArea()'s x.
    static float SafeAreaLeft();

    PanelMgr() = default;

    platform::Handle<platform::SceneObject> UIRoot;
    platform::Handle<platform::SceneObject> UICanvasRoot;
    platform::Handle<platform::RectTransform> UILayerRoot;
    platform::Handle<platform::render::Camera> UICamera;
    platform::Handle<platform::ui::Canvas> UICanvas;

    // The layer's rectangle; null with the missing-layer error for Count, Any, any other value, and every
    // layer before a successful initialisation (or after disposal).
    platform::RectTransform* GetLayerRect(EPanelLayer panelLayer);
    // The Cache and Panel layers' rectangles, remembered; looked up again once the remembered one is gone.
    platform::RectTransform* UICache();
    platform::RectTransform* UIPanel();

    // ---- opening ----
    // By name: the panel gets one pooled ParamVo whose Data is `param`, or, for several parameters, a list of
    // them (`paramMore` appended), which goes back to its pool once the open has completed.
    Task<std::shared_ptr<BasePanel>> OpenPanelAsync(std::string panelName, Object param = Object());
    Task<std::shared_ptr<BasePanel>> OpenPanelAsync(std::string panelName, Object param1, Object param2);
    Task<std::shared_ptr<BasePanel>> OpenPanelAsync(std::string panelName, Object param1, Object param2,
                                                    Object param3);
    Task<std::shared_ptr<BasePanel>> OpenPanelAsync(std::string panelName, Object param1, Object param2,
                                                    Object param3, Object param4);
    Task<std::shared_ptr<BasePanel>> OpenPanelAsync(std::string panelName, Object param1, Object param2,
                                                    Object param3, Object param4,
                                                    std::vector<Object> paramMore);
    void OpenPanel(std::string panelName, Object param = Object());
    void OpenPanel(std::string panelName, Object param1, Object param2);
    void OpenPanel(std::string panelName, Object param1, Object param2, Object param3);
    void OpenPanel(std::string panelName, Object param1, Object param2, Object param3, Object param4);
    void OpenPanel(std::string panelName, Object param1, Object param2, Object param3, Object param4,
                   std::vector<Object> paramMore);

    // By class: the panel's Open() or typed Open(p...) (see BaseWindow for how the parameters are matched).
    // A panel of another class under the record is a CastError.
    template <class T, class... P>
    requires(sizeof...(P) <= 5) Task<std::shared_ptr<T>> OpenPanelAsync(P... params);
    template <class T, class... P>
    requires(sizeof...(P) <= 5) void OpenPanel(P... params) {
        OpenPanelAsync<T>(std::move(params)...).Forget();
    }

    // ---- closing, the back stack and home ----
    // Nothing for a name without a record or panel. A DisClose panel closes only when it implements
    // IKAVOBanClose and agrees. `ignoreElse`: the panel behind is not shown again.
    Task<void> ClosePanelAsync(std::string panelName, bool tween = true, bool ignoreElse = false);
    void ClosePanel(std::string panelName, bool tween = true, bool ignoreElse = false);
    template <class T>
    Task<void> ClosePanelAsync(bool tween = true, bool ignoreElse = false) {
        static_assert(std::is_base_of_v<BasePanel, T>, "ClosePanelAsync<T> needs a panel class");
        return ClosePanelAsync(GetPanelName(TypeOf<T>()), tween, ignoreElse);
    }
    template <class T>
    void ClosePanel(bool tween = true, bool ignoreElse = false) {
        ClosePanelAsync<T>(tween, ignoreElse).Forget();
    }
    // Closes every other panel of the Panel layer (each without restoring others) and shows the home panel,
    // which must exist already.
    Task<void> HomePanel(std::string homeName, bool tween = true);
    template <class T>
    Task<void> HomePanel(bool tween = true) {
        return HomePanel(TypeOf<T>().Name(), tween);
    }

    // The front-most record of the front-most layer (or of `layer`) whose panel may be closed and shares no
    // option bit with `ignoreOption`; null when none.
    std::shared_ptr<PanelInfo> GetTopPanel(EPanelLayer layer = EPanelLayer::Any,
                                           EPanelOption ignoreOption = EPanelOption::Container);
    // Closes that panel; false when there is none.
    Task<bool> CloseLayerTopPanelAsync(EPanelLayer layer,
                                       EPanelOption ignoreOption = EPanelOption::Container);
    void CloseLayerTopPanel(EPanelLayer layer, EPanelOption ignoreOption = EPanelOption::Container);
    Task<bool> CloseTopPanelAsync();
    void CloseTopPanel();

    // Framework-internal: a timed cache ran out and destroyed the panel; empties the record under that key
    // and every other record that held the panel.
    void RemoveUIReset(std::string_view panelName);

    // ---- lookups ----
    std::shared_ptr<BasePanel> GetPanel(std::string_view panelName);
    template <class T>
    std::shared_ptr<T> GetPanel() {
        return As<T>(PanelOfRecord(GetPanelInfo(TypeOf<T>())));
    }
    std::shared_ptr<BaseView> GetPanelView(std::string_view panelName, std::string_view viewName);
    template <class TPanel, class TView>
    std::shared_ptr<TView> GetPanelView() {
        return As<TView>(FindView<TView>(PanelOfRecord(GetPanelInfo(TypeOf<TPanel>()))));
    }
    template <class TPanel>
    std::shared_ptr<BaseView> GetPanelViewByViewName(std::string_view viewName) {
        return FindView(PanelOfRecord(GetPanelInfo(TypeOf<TPanel>())), viewName);
    }
    template <class TView>
    std::shared_ptr<TView> GetPanelViewByPanelName(std::string_view panelName) {
        return As<TView>(FindView<TView>(GetPanel(panelName)));
    }
    bool ActiveSelf(std::string_view panelName);
    template <class T>
    bool ActiveSelf() {
        auto info = GetPanelInfo(TypeOf<T>());
        return info && info->ActiveSelf();
    }
    bool ActiveSelfView(std::string_view panelName, std::string_view viewName);
    template <class TPanel, class TView>
    bool ActiveSelfView() {
        return ViewActive(GetPanelView<TPanel, TView>());
    }
    template <class TPanel>
    bool ActiveSelfViewByViewName(std::string_view viewName) {
        return ViewActive(GetPanelViewByViewName<TPanel>(viewName));
    }
    template <class TView>
    bool ActiveSelfViewByPanelName(std::string_view panelName) {
        return ViewActive(GetPanelViewByPanelName<TView>(panelName));
    }

    // ---- the input block ----
    // Blocks input for `time` seconds from now unless a block that ends no earlier runs. A time of 0 or
    // less still ends at the countdown's next tick.
    void BanLayerOption(float time = 1.0f);
    // Blocks input until the code handed back is returned. Codes are never 0 and never one still held.
    int BanLayerOptionForever();
    // Gives a code back; the last one switches the block off when no timed block runs. An unknown code (0
    // included) does nothing.
    void RecoverLayerOptionForever(int code);
    // Switches the block off at once, forgetting every code and the timed block.
    void RecoverLayerOption();
    bool IsForeverBlock() const { return !m_AllForeverBlockCode.empty(); }
    // The block object's own active flag (false while there is none).
    bool LayerBlockActiveSelf() const;
    bool CanLayerBlockOption() const { return !LayerBlockActiveSelf(); }
    // The timed block's end, in seconds of real time since start-up; 0 when none.
    float LastRecoverOptionTime() const { return m_LastRecoverOptionTime; }
    // 0 while the block is off; otherwise the timed block's end minus now (negative once it has passed
    // while codes still hold the block).
    float GetLastRecoverOptionResidueTime() const;

  protected:
    void OnDispose() override;
    Task<bool> MgrAsyncInit() override;

  private:
    friend struct PanelMgrStatics;

    // What an open runs on the placed panel: Open(holder), Open() or Open(p...).
    using Opener = std::function<Task<bool>(BasePanel&)>;

    // One real layer: its rectangle and its panels in drawing order.
    struct LayerEntry {
        platform::Handle<platform::RectTransform> rect;
        std::vector<std::shared_ptr<PanelInfo>> panels;
    };

    Task<bool> InitRoot();
    void InitAddUIBlock();
    void InitSafeArea();
    void InitUISafeArea(float left, float bottom);
    void ResetRoot();
    // Empties every record and layer list.
    void ForgetPanels();

    // The layer's list; null with the missing-layer error.
    std::vector<std::shared_ptr<PanelInfo>>* GetLayerPanelInfoList(EPanelLayer panelLayer);
    LayerEntry* FindLayer(EPanelLayer panelLayer);
    platform::RectTransform* RememberedLayer(platform::Handle<platform::RectTransform>& remembered,
                                             EPanelLayer panelLayer);

    // ---- records and placement ----
    // The record of a panel name the bind registry knows, made when missing; null (the registry logs) else.
    std::shared_ptr<PanelInfo> GetPanelInfo(std::string_view panelName);
    // The same by class, keyed by the class's simple name.
    std::shared_ptr<PanelInfo> GetPanelInfo(const TypeInfo& type);
    std::string GetPanelName(const TypeInfo& type);
    std::shared_ptr<PanelInfo> RecordFor(std::string name, const UIBindVo& vo);
    // The record's panel while its object lives; null for an empty record or one whose object is gone.
    static std::shared_ptr<BasePanel> PanelOfRecord(const std::shared_ptr<PanelInfo>& info);
    // Empties a record whose panel object is gone, and takes it out of its layer list.
    void ForgetGonePanel(const std::shared_ptr<PanelInfo>& info);
    // Takes the record out of the layer list it was placed in; false when it was in none.
    bool RemovePlaced(const std::shared_ptr<PanelInfo>& info);

    Task<std::shared_ptr<BasePanel>> OpenPanelByClass(const TypeInfo& type, Opener open);
    // Creates the record's panel (under the name's lock) and places it; null when it could not.
    Task<std::shared_ptr<PanelInfo>> OpenPanelStartAsync(std::string panelName);
    // Places the record's panel on top of its priority group; false when there is no layer to place it in.
    bool AddUI(const std::shared_ptr<PanelInfo>& panelInfo);
    // The back-stack hide (unless FirstOpen), then the guarded open; false when it failed or the panel went
    // away meanwhile. `open` is an Opener, or the open by name's HolderOpener, kept in the frame as it is
    // (no std::function to allocate). Defined and instantiated in the source file only.
    template <class Open>
    Task<bool> OpenPanelRun(std::shared_ptr<PanelInfo> info, Open open);
    struct HolderOpener;  // Open(ParamVo) with a pooled holder; defined in the source file
    Task<void> OpenPanelBefore(std::shared_ptr<PanelInfo> info);
    Task<std::shared_ptr<BasePanel>> OpenPanelAfter(std::shared_ptr<PanelInfo> info, bool success);

    void RemoveUI(const std::shared_ptr<PanelInfo>& panelInfo);
    Task<void> AddUICloseElse(std::shared_ptr<PanelInfo> info);
    Task<void> RemoveUIAddElse(std::shared_ptr<PanelInfo> info);
    Task<void> RemoveUIToHome(std::shared_ptr<PanelInfo> home, bool tween = true);
    // The record's panel when its open or close moves the Panel layer's back stack (a panel of that layer
    // without IgnoreBack, the layers built), else null.
    std::shared_ptr<BasePanel> BackStackOwner(const std::shared_ptr<PanelInfo>& info);
    // The record at `i` and its live panel, unless it is `self` or empty (then both null).
    static std::pair<std::shared_ptr<PanelInfo>, std::shared_ptr<BasePanel>> OtherPanelAt(
        const std::vector<std::shared_ptr<PanelInfo>>& list, int i, const std::shared_ptr<PanelInfo>& self);
    // The Panel layer's records, or null before the layers exist.
    std::vector<std::shared_ptr<PanelInfo>>* PanelLayerList();

    static std::shared_ptr<BaseView> FindView(const std::shared_ptr<BasePanel>& panel,
                                              std::string_view viewName);
    template <class TView>
    static std::shared_ptr<BaseView> FindView(const std::shared_ptr<BasePanel>& panel) {
        if (!panel) return nullptr;
        auto [found, view] = panel->template ExistView<TView>();
        return found ? view : nullptr;
    }
    static bool ViewActive(const std::shared_ptr<BaseView>& view) { return view && view->ActiveSelf(); }
    // Null stays null; an object of another class is a CastError.
    template <class T, class U>
    static std::shared_ptr<T> As(const std::shared_ptr<U>& object) {
        if (!object) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (!typed) ThrowWrongClass(*object, TypeOf<T>());
        return typed;
    }
    [[noreturn]] static void ThrowWrongClass(const UIBase& object, const TypeInfo& wanted);

    void SetBlockActive(bool active);
    void RemoveLastCountDown();
    void OnCountDownLayerOption(double residuetime, double elapsetime, double totaltime);

    static bool s_BindInit;
    static Rect g_SafeArea;
    static float s_SafeAreaRightInset;  // pixels, landscape-right's SafeAreaLeft

    platform::Handle<platform::SceneObject> m_LayerBlock;
    int m_LastCountDownGuid = 0;
    float m_LastRecoverOptionTime = 0;
    std::set<int> m_AllForeverBlockCode;
    std::map<std::string, std::shared_ptr<PanelInfo>, std::less<>> m_PanelCfgMap;
    std::map<EPanelLayer, LayerEntry> m_AllPanelLayer;
    platform::Handle<platform::RectTransform> m_UICache;
    platform::Handle<platform::RectTransform> m_UIPanel;
};

template <class T, class... P>
requires(sizeof...(P) <= 5) Task<std::shared_ptr<T>> PanelMgr::OpenPanelAsync(P... params) {
    static_assert(std::is_base_of_v<BasePanel, T>, "OpenPanelAsync<T> needs a panel class");
    Opener open = [... params = std::move(params)](BasePanel& panel) mutable {
        if constexpr (sizeof...(P) == 0) {
            return panel.Open();
        } else {
            return panel.Open(std::move(params)...);
        }
    };
    std::shared_ptr<BasePanel> panel = co_await OpenPanelByClass(TypeOf<T>(), std::move(open));
    co_return As<T>(panel);
}

}  // namespace kavo
