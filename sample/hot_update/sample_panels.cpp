// The sample's panel road: "SampleHome", then "SamplePanel" with its sections. SamplePanel is opened by
// name with one parameter, shown through its text bind; a view opens and closes inside it; a scripted tap
// on its close button raises its template's event, which closes it, and SampleHome comes back with its
// open tween under the input block. SamplePanel is then reopened from its cache (no template load), closed
// until its cache time runs out, and opened a last time as a new object, left open for the last frame.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/ui_bind_data_table.h"
#include "binding/ui_bind_event_table.h"
#include "binding/ui_data_helper.h"
#include "binding/ui_event.h"
#include "foundation/kavo_load_helper.h"
#include "foundation/param_vo.h"
#include "panels/base_panel.h"
#include "panels/base_view.h"
#include "panels/panel_mgr.h"
#include "panels/ui_bind_helper.h"
#include "platform/async/awaitables.h"
#include "platform/core/format.h"
#include "platform/core/object.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/input/input.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"
#include "sample/hot_update/sample_sections.h"

namespace kavo::sample {

using platform::Log;

namespace {

constexpr std::string_view kHomeName = "SampleHome";
constexpr std::string_view kPanelName = "SamplePanel";
constexpr std::string_view kViewName = "SampleView";

// How often the module's loader has been asked for each template, by resource name.
std::map<std::string, int, std::less<>>& TemplateLoads() {
    static std::map<std::string, int, std::less<>> loads;
    return loads;
}
int TemplateLoadsOf(std::string_view res) {
    auto it = TemplateLoads().find(res);
    return it == TemplateLoads().end() ? 0 : it->second;
}

// Puts a counter of template loads in front of the loader delegates the module installed.
void CountTemplateLoads() {
    static bool s_installed = false;
    if (s_installed) return;
    s_installed = true;
    auto note = [](std::string_view res, const TypeInfo& type) {
        if (&type == &TypeOf<platform::SceneObject>()) ++TemplateLoads()[std::string(res)];
    };
    KAVOLoadDI::LoadAssetFn load = KAVOLoadDI::LoadAssetFunc();
    KAVOLoadDI::LoadAssetAsyncFn loadAsync = KAVOLoadDI::LoadAssetAsyncFunc();
    KAVOLoadDI::SetLoadAssetFunc(KAVOLoadDI::LoadAssetFn(
        [load, note](std::string_view pkg, std::string_view res, const TypeInfo& type) {
            note(res, type);
            return load(pkg, res, type);
        }));
    KAVOLoadDI::SetLoadAssetAsyncFunc(KAVOLoadDI::LoadAssetAsyncFn(
        [loadAsync, note](std::string_view pkg, std::string_view res, const TypeInfo& type) {
            note(res, type);
            return loadAsync(pkg, res, type);
        }));
}

double GameTime() {
    return platform::CurrentClock().Time();
}

// Waits until `done` holds, for at most `seconds` of game time; false (logged) when it did not. Not a
// template: an instance for a lambda would keep a type without linkage in its frame.
Task<bool> WaitAtMost(double seconds, std::string_view what, std::function<bool()> done) {
    const double until = GameTime() + seconds;
    while (!done()) {
        if (GameTime() >= until) {
            Log::Error(Format("sample module: gave up after {0:F1} s waiting for {1}", seconds, what));
            co_return false;
        }
        co_await NextFrame();
    }
    co_return true;
}

// The panel sits in the cache layer, hidden.
bool IsInCache(PanelMgr& mgr, const BasePanel& panel) {
    const platform::RectTransform* rect = panel.OwnerRectTransform.Get();
    return rect && !panel.ActiveSelf() && rect->Parent() == mgr.UICache();
}

}  // namespace

// The home panel: on the Panel layer, faded out when another panel covers it and faded in when it comes
// back (both under the input block the window base holds while a tween plays).
class SampleHome : public BasePanel {
  public:
    static constexpr double kOpenTweenSeconds = 0.3;
    static constexpr double kCloseTweenSeconds = 0.2;

    EPanelLayer Layer() const override { return EPanelLayer::Panel; }
    EPanelStackOption StackOption() const override { return EPanelStackOption::VisibleTween; }

    bool OpenTweenPlaying() const { return m_OpenTweenPlaying; }
    int OpenTweensPlayed() const { return m_OpenTweensPlayed; }
    float Alpha() const {
        auto group = Group();
        return group ? group->Alpha() : 1.0f;
    }

  protected:
    Task<void> OnOpenTween() override {
        auto keep = weak_from_this().lock();
        m_OpenTweenPlaying = true;
        co_await Fade(0, 1, kOpenTweenSeconds);
        m_OpenTweenPlaying = false;
        ++m_OpenTweensPlayed;
    }
    Task<void> OnCloseTween() override {
        auto keep = weak_from_this().lock();
        co_await Fade(1, 0, kCloseTweenSeconds);
    }

  private:
    platform::Handle<platform::ui::CanvasGroup> Group() const {
        auto* owner = OwnerSceneObject.Get();
        return owner ? owner->GetComponent<platform::ui::CanvasGroup>() : nullptr;
    }
    Task<void> Fade(float from, float to, double seconds) {
        auto group = Group();
        if (!group) co_return;
        group->SetAlpha(from);
        co_await platform::tween::Tweens::Fade(*group, to, seconds)->AwaitCompletion();
    }

    bool m_OpenTweenPlaying = false;
    int m_OpenTweensPlayed = 0;
};

// The view shown inside SamplePanel.
class SampleView : public BaseView {};

// The road's panel: kept in the cache layer for a short time once closed. Its open parameter reaches the
// title through the datum "Param"; the template's event "OnCloseClick" (raised by its close button) closes
// it.
class SamplePanel : public BasePanel {
  public:
    static constexpr float kCacheSeconds = 3.0f;

    EPanelOption PanelOption() const override { return EPanelOption::TimeCache; }

    std::string Param() const {
        auto data = DataTable() ? DataTable()->FindData("Param") : nullptr;
        const UIDataText value = data ? UIDataHelper::GetValue<UIDataText>(*data) : UIDataText();
        return value.value_or("");
    }
    std::string Title() const {
        auto* owner = OwnerSceneObject.Get();
        auto* title = owner ? owner->GetTransform().Find("Header/Title") : nullptr;
        auto text = title ? title->GetSceneObject()->GetComponent<platform::ui::Text>() : nullptr;
        return text ? text->GetText() : "";
    }
    int CloseEvents() const { return m_CloseEvents; }

    Task<std::shared_ptr<BaseView>> OpenSampleView() { return OpenViewAsync(std::string(kViewName)); }
    Task<bool> CloseSampleView() { return CloseViewAsync(std::string(kViewName)); }

  protected:
    float CachePanelTime() const override { return kCacheSeconds; }

    void Initialize() override {
        const auto& events = EventTable();
        auto closeClick = events ? events->FindEvent<UIEventP0>("OnCloseClick") : UIEventP0(nullptr);
        if (!closeClick) {
            Log::Error("sample module: SamplePanel has no event OnCloseClick");
            return;
        }
        std::weak_ptr<RefObject> weak = weak_from_this();
        m_CloseHandle = closeClick.Add([weak] {
            auto self = std::static_pointer_cast<SamplePanel>(weak.lock());
            if (!self) return;
            ++self->m_CloseEvents;
            Log::Info("sample module: SamplePanel raised OnCloseClick; its handler closes the panel");
            self->Close();
        });
    }

    Task<bool> OnOpen(std::shared_ptr<ParamVo> param) override {
        std::string text;
        if (!param || !param->Data.TryGet(text)) {
            Log::Error("sample module: SamplePanel opens with one text parameter");
            co_return false;
        }
        auto data = DataTable() ? DataTable()->FindData("Param") : nullptr;
        if (!data) co_return false;
        UIDataHelper::Set(*data, UIDataText(text), false);
        co_return true;
    }

  private:
    UIEventHandleP0 m_CloseHandle;
    int m_CloseEvents = 0;
};

void AddPanelBindRecords(std::vector<UIBindVo>& records) {
    records.push_back({&TypeOf<BasePanel>(), &TypeOf<SampleHome>(), &TypeOf<SampleHome>(), "Common",
                       std::string(kHomeName)});
    records.push_back({&TypeOf<BasePanel>(), &TypeOf<SamplePanel>(), &TypeOf<SamplePanel>(), "Common",
                       std::string(kPanelName)});
    records.push_back({&TypeOf<BaseView>(), &TypeOf<SampleView>(), &TypeOf<SampleView>(), "Common",
                       std::string(kViewName)});
}

namespace {

// Calls one hook of every section, in road order, and says so on the log.
Task<void> ForEachSection(std::string_view hookName, std::function<Task<void>(SampleSection&)> hook) {
    Log::Info(Format("sample module: SamplePanel sections: {0}", hookName));
    for (auto& section : Sections())
        co_await hook(*section);
}

// Opens SamplePanel by name with `param`; null (logged) when it did not open.
Task<std::shared_ptr<SamplePanel>> OpenSamplePanel(PanelMgr& mgr, std::string param, std::string_view why) {
    const int loadsBefore = TemplateLoadsOf(kPanelName);
    std::shared_ptr<BasePanel> opened = co_await mgr.OpenPanelAsync(std::string(kPanelName), Object(param));
    auto panel = std::dynamic_pointer_cast<SamplePanel>(opened);
    if (!panel) {
        Log::Error(Format("sample module: SamplePanel did not open with parameter \"{0}\"", param));
        co_return nullptr;
    }
    Log::Info(
        Format("sample module: SamplePanel opened by name with parameter \"{0}\" ({1}): active {2}, "
               "template loads {3}",
               param, why, panel->ActiveSelf(), TemplateLoadsOf(kPanelName) - loadsBefore));
    Log::Info(Format("sample module: SamplePanel text bind shows \"{0}\" (datum Param \"{1}\")",
                     panel->Title(), panel->Param()));
    co_return panel;
}

// Where a tap lands on the middle of the panel's close button; null when it has none.
std::optional<Vector2> CloseButtonPoint(PanelMgr& mgr, SamplePanel& panel) {
    auto* owner = panel.OwnerSceneObject.Get();
    auto* button = owner ? owner->GetTransform().Find("Header/CloseButton") : nullptr;
    auto* rect = button ? button->GetSceneObject()->GetRectTransform() : nullptr;
    if (!rect) return std::nullopt;
    return ScreenPointOf(*rect, mgr.UICanvas->EventCamera());
}

// The view inside the panel opens and closes.
Task<void> ShowSampleView(SamplePanel& panel) {
    std::shared_ptr<BaseView> view = co_await panel.OpenSampleView();
    if (!view) {
        Log::Error("sample module: SampleView did not open");
        co_return;
    }
    Log::Info(Format("sample module: view SampleView opened in SamplePanel: active {0}, current view {1}",
                     view->ActiveSelf(), panel.CurrentOpenViewName()));
    const bool closed = co_await panel.CloseSampleView();
    Log::Info(Format("sample module: view SampleView closed: {0}, active {1}", closed, view->ActiveSelf()));
}

// The tap on the close button; the panel's event handler closes it, and SampleHome comes back with its
// open tween, under the input block until the tween ends.
Task<bool> TapClose(PanelMgr& mgr, SamplePanel& panel, SampleHome& home) {
    const std::optional<Vector2> point = CloseButtonPoint(mgr, panel);
    if (!point) {
        Log::Error("sample module: SamplePanel has no close button");
        co_return false;
    }
    const int tweensBefore = home.OpenTweensPlayed();
    Log::Info(Format("sample module: tapping SamplePanel's close button at ({0}, {1})", point->x, point->y));
    platform::input::ScriptedInput::Tap(*point);
    const bool back = co_await WaitAtMost(1, "SampleHome's open tween after the tap", [&] {
        return home.OpenTweenPlaying() || home.OpenTweensPlayed() > tweensBefore;
    });
    if (!back) co_return false;
    Log::Info(
        Format("sample module: SampleHome back with its open tween: active {0}, tween playing {1}, "
               "alpha {2:F2}, block active {3}",
               home.ActiveSelf(), home.OpenTweenPlaying(), home.Alpha(), mgr.LayerBlockActiveSelf()));
    const double start = GameTime();
    // Awaited into a name first: g++ 12 mis-resumes `if (!co_await ...)` when the task already finished.
    const bool tweenEnded =
        co_await WaitAtMost(1, "the end of SampleHome's open tween", [&] { return !home.OpenTweenPlaying(); });
    if (!tweenEnded) co_return false;
    co_await NextFrame();
    Log::Info(
        Format("sample module: SampleHome open tween done after {0:F1} s: alpha {1:F2}, block active {2}",
               GameTime() - start, home.Alpha(), mgr.LayerBlockActiveSelf()));
    Log::Info(Format("sample module: SamplePanel closed by its event ({0} raised): active {1}, cached {2}",
                     panel.CloseEvents(), panel.ActiveSelf(), IsInCache(mgr, panel)));
    co_return true;
}

// The road itself, internal to this file so that its frame may keep the hooks' lambdas.
Task<void> PlayPanelRoad() {
    auto mgr = PanelMgr::Exist() ? PanelMgr::Inst() : nullptr;
    if (!mgr || !mgr->InitedSucceed()) {
        Log::Info("sample module: no initialised panel manager; the panel road is not played");
        co_return;
    }
    CountTemplateLoads();

    auto home = std::dynamic_pointer_cast<SampleHome>(co_await mgr->OpenPanelAsync(std::string(kHomeName)));
    if (!home) {
        Log::Error("sample module: SampleHome did not open");
        co_return;
    }
    Log::Info(Format("sample module: opened SampleHome (layer {0}, stack {1}): active {2}", home->Layer(),
                     home->StackOption(), home->ActiveSelf()));

    std::shared_ptr<SamplePanel> panel = co_await OpenSamplePanel(*mgr, "from SampleHome", "first open");
    if (!panel) co_return;
    Log::Info(Format("sample module: SampleHome behind it: active {0}", home->ActiveSelf()));
    co_await ForEachSection("OnPanelCreated", [&](SampleSection& s) { return s.OnPanelCreated(*panel); });
    co_await ShowSampleView(*panel);
    co_await ForEachSection("WhileOpen", [&](SampleSection& s) { return s.WhileOpen(*panel); });
    const bool closed = co_await TapClose(*mgr, *panel, *home);
    if (!closed) co_return;

    std::shared_ptr<SamplePanel> again =
        co_await OpenSamplePanel(*mgr, "again", "reopen within its cache time");
    if (!again) co_return;
    Log::Info(
        Format("sample module: SamplePanel reopened within its cache time: same object {0}", again == panel));
    co_await ForEachSection("AfterReopen", [&](SampleSection& s) { return s.AfterReopen(*again); });

    // Closed for good: the cache time runs out and destroys the object.
    co_await mgr->ClosePanelAsync(std::string(kPanelName));
    const platform::Handle<platform::SceneObject> owner = again->OwnerSceneObject;
    const std::weak_ptr<SamplePanel> weak = again;
    panel.reset();
    again.reset();
    Log::Info(
        Format("sample module: SamplePanel closed into its cache: cached {0}; its {1:F1} s cache time runs",
               !weak.expired() && IsInCache(*mgr, *weak.lock()), SamplePanel::kCacheSeconds));
    const double closedAt = GameTime();
    const bool expired =
        co_await WaitAtMost(2 * SamplePanel::kCacheSeconds, "SamplePanel's cache time", [&] { return !owner; });
    if (!expired) co_return;
    co_await NextFrame();
    Log::Info(
        Format("sample module: SamplePanel cache time ran out after {0:F1} s: object destroyed {1}, panel "
               "freed {2}, record empty {3}",
               GameTime() - closedAt, !owner, weak.expired(), mgr->GetPanel(kPanelName) == nullptr));
    co_await ForEachSection("AfterDestroy", [](SampleSection& s) { return s.AfterDestroy(); });

    std::shared_ptr<SamplePanel> last = co_await OpenSamplePanel(*mgr, "last", "last open, a new object");
    if (!last) co_return;
    co_await ForEachSection("OnPanelCreated", [&](SampleSection& s) { return s.OnPanelCreated(*last); });
    Log::Info("sample module: the panel road is done; SamplePanel stays open");
}

}  // namespace

Task<void> RunPanelRoad() {
    return PlayPanelRoad();
}

}  // namespace kavo::sample

KAVO_TYPE(kavo::sample::SampleHome, kavo::BasePanel);
KAVO_TYPE(kavo::sample::SamplePanel, kavo::BasePanel);
KAVO_TYPE(kavo::sample::SampleView, kavo::BaseView);
