/*
 * Ties the patch flow together: it builds the state machine, turns the window's user events into
 * state changes and launches the game at the end. Run registers the listener and starts the
 * machine, OnUpdate drives it, and the states come back to this object for the packages, version
 * and downloader they share. User events pass through OnHandleEventMessage, which drops them
 * before the machine exists and after FinishPatch has set m_done.
 */
#include "startup/patch/patch_manager.h"

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "startup/launcher/game_manager.h"
#include "startup/patch/patch_events.h"
#include "startup/patch/patch_log.h"
#include "startup/patch/patch_states.h"

namespace kavo {

using platform::gameframework::IEventMessage;
using platform::gameframework::MessageListener;
using platform::gameframework::MessageType;
using platform::gameframework::StateMachine;

PatchManager::PatchManager() {
    using U = UserEventDefine;
    // The handlers use _machine without a check although it does not exist yet when they are
    // registered; they rely on OnHandleEventMessage testing it before it calls Handle.
    m_userEvents.On<U::UserTryInitialize>([this](const auto&) { _machine->ChangeState<FsmInitialize>(); })
        .On<U::UserBeginDownloadWebFiles>([this](const auto&) { _machine->ChangeState<FsmDownloadFiles>(); })
        .On<U::UserTryUpdatePackageVersion>(
            [this](const auto&) { _machine->ChangeState<FsmUpdateVersion>(); })
        .On<U::UserTryUpdatePatchManifest>(
            [this](const auto&) { _machine->ChangeState<FsmUpdateManifest>(); })
        .On<U::UserTryDownloadWebFiles>(
            [this](const auto&) { _machine->ChangeState<FsmCreateDownloader>(); });
}

PatchManager::~PatchManager() {
    // The routines stop first, so none of them can wake on the cancelled download and move a
    // machine that is being torn down.
    StopAllStateRoutines();
    if (m_downloader) m_downloader->CancelDownload();
}

void PatchManager::SetDownloader(std::shared_ptr<platform::assets::ResourceDownloaderOperation> downloader) {
    // Passing the downloader already held leaves it running; passing null cancels the held one and
    // drops it.
    if (m_downloader && m_downloader != downloader) m_downloader->CancelDownload();
    m_downloader = std::move(downloader);
}

void PatchManager::SetPackages(std::shared_ptr<IPatchPackages> packages) {
    m_packages = std::move(packages);
}

IPatchPackages& PatchManager::Packages() {
    if (!m_packages) m_packages = std::make_shared<HotResMgrPatchPackages>();
    return *m_packages;
}

void PatchManager::Run(platform::assets::EPlayMode playMode) {
    if (_isRun) {
        patch_log::Warning("补丁更新已经正在进行中!");
        return;
    }
    m_playMode = playMode;
    _isRun = true;
    m_userEvents.ListenIn(_eventGroup, MessageListener(this, &PatchManager::OnHandleEventMessage));
    patch_log::Info("开启补丁更新流程...");
    _machine = std::make_unique<StateMachine>(this);
    // FsmPatchPrepare changes to FsmInitialize from its own enter hook, so the nodes must be added
    // before the machine runs. StopAllStateRoutines looks up the same nine by type, so the two
    // lists must stay in step.
    _machine->AddNode<FsmPatchPrepare>();
    _machine->AddNode<FsmInitialize>();
    _machine->AddNode<FsmUpdateVersion>();
    _machine->AddNode<FsmUpdateManifest>();
    _machine->AddNode<FsmCreateDownloader>();
    _machine->AddNode<FsmDownloadFiles>();
    _machine->AddNode<FsmDownloadOver>();
    _machine->AddNode<FsmClearCache>();
    _machine->AddNode<FsmPatchDone>();
    _machine->Run<FsmPatchPrepare>();
}

void PatchManager::OnUpdate() {
    if (_machine) _machine->Update();
}

void PatchManager::OnDestroy() {
    _eventGroup.RemoveAllListener();
    StopAllStateRoutines();
}

void PatchManager::OnHandleEventMessage(const IEventMessage& message) {
    if (m_done) {
        // The flow has ended for good; a box left on screen must not start a pass again.
        patch_log::Warning("The patch flow has finished: " + MessageType(message).Name() + " is ignored");
        return;
    }
    if (!_machine) return;
    m_userEvents.Handle(message);
}

void PatchManager::FinishPatch() {
    // Set before the hook or the launcher runs, so a user event sent from inside either is already
    // ignored.
    m_done = true;
    // Moved into a local, so the function stays alive during its call even if the hook sets a new
    // one on the manager.
    if (auto onPatchDone = std::move(m_onPatchDone)) {
        onPatchDone();
        return;
    }
    platform::gameframework::SingletonDriver::CreateSingleton<GameManager>(0).Run();
}

void PatchManager::StopAllStateRoutines() {
    if (!_machine) return;
    _machine->GetNode<FsmPatchPrepare>()->StopRoutine();
    _machine->GetNode<FsmInitialize>()->StopRoutine();
    _machine->GetNode<FsmUpdateVersion>()->StopRoutine();
    _machine->GetNode<FsmUpdateManifest>()->StopRoutine();
    _machine->GetNode<FsmCreateDownloader>()->StopRoutine();
    _machine->GetNode<FsmDownloadFiles>()->StopRoutine();
    _machine->GetNode<FsmDownloadOver>()->StopRoutine();
    _machine->GetNode<FsmClearCache>()->StopRoutine();
    _machine->GetNode<FsmPatchDone>()->StopRoutine();
}

}  // namespace kavo
