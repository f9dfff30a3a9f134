#include "panels/base_panel.h"

#include <chrono>

#include "panels/panel_info.h"
#include "panels/panel_mgr.h"
#include "panels/window_fade_anim.h"
#include "platform/async/awaitables.h"
#include "platform/core/errors.h"
#include "platform/scene/scene_graph.h"

namespace kavo {

namespace {

// The panel manager's close flow (ClosePanelAsync, HomePanel, RemoveUIReset) is being written beside this
// panel base; until the manager offers it, a close, a home or an expiry leaves the records alone.
template <class Mgr>
Task<void> ClosePanelThrough(std::shared_ptr<Mgr> mgr, std::string name, bool tween, bool ignoreElse) {
    if constexpr (requires { mgr->ClosePanelAsync(name, tween, ignoreElse); })
        co_await mgr->ClosePanelAsync(std::move(name), tween, ignoreElse);
    co_return;
}
template <class Mgr>
Task<void> HomePanelThrough(std::shared_ptr<Mgr> mgr, std::string name, bool tween) {
    if constexpr (requires { mgr->HomePanel(name, tween); }) co_await mgr->HomePanel(std::move(name), tween);
    co_return;
}
template <class Mgr>
void RemoveUIResetThrough(Mgr& mgr, const std::string& name) {
    if constexpr (requires { mgr.RemoveUIReset(name); }) mgr.RemoveUIReset(name);
}

}  // namespace

BasePanel::~BasePanel() {
    // A countdown still waiting ends at its next poll; it holds this panel, so this runs only after it.
    StopCountDownDestroyPanel();
}

void BasePanel::Close(bool tween, bool ignoreElse) {
    CloseAsync(tween, ignoreElse).Forget();
}

Task<void> BasePanel::CloseAsync(bool tween, bool ignoreElse) {
    auto keep = weak_from_this().lock();
    if (m_PanelMgr) co_await ClosePanelThrough(m_PanelMgr, PanelRecordName(), tween, ignoreElse);
}

void BasePanel::Home(std::string homeName, bool tween) {
    if (m_PanelMgr) HomePanelThrough(m_PanelMgr, std::move(homeName), tween).Forget();
}

std::string BasePanel::PanelRecordName() const {
    const auto record = m_HoldingRecord.lock();
    if (record && record->UIBasePanel().get() == this) return record->Name();
    return UIResName();
}

void BasePanel::CacheTimeCountDownDestroyPanel() {
    StopCountDownDestroyPanel();
    m_Cts.emplace();
    DoCountDownDestroyPanel(m_Cts->Token()).Forget();
}

void BasePanel::StopCountDownDestroyPanel() {
    if (!m_Cts) return;
    m_Cts->Cancel();
    m_Cts->Dispose();
    m_Cts.reset();
}

Task<void> BasePanel::DoCountDownDestroyPanel(CancellationToken token) {
    auto keep = weak_from_this().lock();
    const std::chrono::duration<double> wait(CachePanelTime());
    bool canceled = false;
    try {
        co_await Delay(wait, DelayType::DeltaTime, Phase::Update, token);
    } catch (const OperationCanceledError&) {
        canceled = true;
    }
    if (canceled) co_return;
    m_Cts.reset();
    // Read before the destroy: the destroy hooks may change what this panel knows.
    const std::string recordName = PanelRecordName();
    platform::Destroy(OwnerSceneObject.Get());
    if (PanelMgr::Exist()) RemoveUIResetThrough(*PanelMgr::Inst(), recordName);
}

Task<void> BasePanel::OnOpenTween() {
    return WindowFadeAnim::In(this);
}

Task<void> BasePanel::OnCloseTween() {
    return WindowFadeAnim::Out(this);
}

std::string_view BasePanel::PlainOpenRefusal() const {
    return "当前Panel 有其他IOpen 接口 需要参数传入 不允许直接调用Open";
}

KAVO_TYPE(BasePanel, BaseWindow, IKAVOPanel);

}  // namespace kavo
