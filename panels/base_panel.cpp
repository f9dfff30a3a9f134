/*
 * Closes a panel and runs the countdown that destroys a cached one. Closing and going home are
 * passed to the panel manager. The countdown's state is m_Cts: set when one starts, emptied when
 * it is stopped or runs out.
 */
#include "panels/base_panel.h"

#include <chrono>

#include "panels/panel_info.h"
#include "panels/panel_mgr.h"
#include "panels/window_fade_anim.h"
#include "platform/async/awaitables.h"
#include "platform/core/errors.h"
#include "platform/scene/scene_graph.h"

namespace kavo {

BasePanel::~BasePanel() {
    // A countdown still waiting ends at its next poll; it holds this panel, so this runs only after it.
    StopCountDownDestroyPanel();
}

void BasePanel::Close(bool tween, bool ignoreElse) {
    CloseAsync(tween, ignoreElse).Forget();
}

Task<void> BasePanel::CloseAsync(bool tween, bool ignoreElse) {
    // The frame's own reference keeps the panel alive until the awaited close returns, even if its
    // other owners let go meanwhile.
    auto keep = weak_from_this().lock();
    if (auto mgr = m_PanelMgr) co_await mgr->ClosePanelAsync(PanelRecordName(), tween, ignoreElse);
}

void BasePanel::Home(std::string homeName, bool tween) {
    if (m_PanelMgr) m_PanelMgr->HomePanel(std::move(homeName), tween).Forget();
}

std::string BasePanel::PanelRecordName() const {
    const auto record = m_HoldingRecord.lock();
    // A record that now holds another panel, or none, must not lend its name, or the wrong record
    // would be closed.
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
    // A cancelled countdown must not touch m_Cts, which may by now belong to a newer countdown.
    if (canceled) co_return;
    // Emptied before the destroy, so a stop reached from the destroy hooks finds nothing to
    // cancel.
    m_Cts.reset();
    // Read before the destroy: the destroy hooks may change what this panel knows.
    const std::string recordName = PanelRecordName();
    platform::Destroy(OwnerSceneObject.Get());
    if (PanelMgr::Exist()) PanelMgr::Inst()->RemoveUIReset(recordName);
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
