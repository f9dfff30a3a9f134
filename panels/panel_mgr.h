// The panel manager: the single owner of the interface root, the seven layer rectangles, the full-screen
// input block and the records of every panel.
//
// Nothing in the resident code registers it: the downloaded module does (MgrCenter::Register), which runs
// MgrAsyncInit once: the bind registry, then the root ("KAVORoot": an active object of that name, else the
// template ("Common", "KAVORoot") through KAVOLoadHelper), its canvas, layer root, camera and scaler, the
// layers Layer6-Cache ... Layer0-Top and the input block "LayerBlock" under the layer root, then the safe
// area. Until that has succeeded there are no layers: every layer lookup logs "没有这个层级 请检查 {0}".
//
// The input block: the "LayerBlock" object is active while a timed block runs (BanLayerOption) or any code
// is held (BanLayerOptionForever / RecoverLayerOptionForever); RecoverLayerOption ends both at once. Block
// calls made before the block object exists keep their bookkeeping and only skip switching the object.
// The timed block runs on the countdown service, i.e. on scaled game time: under a time scale of 0 it
// waits until the game runs again.
//
// Errors go straight to the engine's error log. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/mgr_singleton.h"
#include "panels/panel_info.h"
#include "platform/core/engine_object.h"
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

    // The layer's list; null with the missing-layer error.
    std::vector<std::shared_ptr<PanelInfo>>* GetLayerPanelInfoList(EPanelLayer panelLayer);
    // False when the record was not in that layer's list or the layer has none.
    bool RemoveLayerPanelInfo(EPanelLayer panelLayer, const std::shared_ptr<PanelInfo>& panelInfo);
    LayerEntry* FindLayer(EPanelLayer panelLayer);
    platform::RectTransform* RememberedLayer(platform::Handle<platform::RectTransform>& remembered,
                                             EPanelLayer panelLayer);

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

}  // namespace kavo
