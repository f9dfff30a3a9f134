#include "startup/patch/patch_manager.h"

#include <typeinfo>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/type_registry.h"
#include "startup/launcher/game_manager.h"
#include "startup/patch/patch_events.h"
#include "startup/patch/patch_log.h"
#include "startup/patch/patch_states.h"

namespace kavo {

using platform::gameframework::IEventMessage;
using platform::gameframework::StateMachine;

PatchManager::PatchManager() = default;

PatchManager::~PatchManager() {
    StopAllStateRoutines();
    if (m_downloader) m_downloader->CancelDownload();
}

void PatchManager::SetDownloader(std::shared_ptr<platform::assets::ResourceDownloaderOperation> downloader) {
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
    auto handler = [this](const IEventMessage& message) { OnHandleEventMessage(message); };
    _eventGroup.AddListener<UserEventDefine::UserTryInitialize>(handler)
        .AddListener<UserEventDefine::UserBeginDownloadWebFiles>(handler)
        .AddListener<UserEventDefine::UserTryUpdatePackageVersion>(handler)
        .AddListener<UserEventDefine::UserTryUpdatePatchManifest>(handler)
        .AddListener<UserEventDefine::UserTryDownloadWebFiles>(handler);
    patch_log::Info("开启补丁更新流程...");
    _machine = std::make_unique<StateMachine>(this);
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
    const std::type_info& type = typeid(message);
    if (m_done) {
        // The flow has ended for good; a box left on screen must not start a pass again.
        patch_log::Warning("The patch flow has finished: " + platform::gameframework::SimpleTypeName(type) +
                           " is ignored");
        return;
    }
    if (!_machine) return;
    if (type == typeid(UserEventDefine::UserTryInitialize)) {
        _machine->ChangeState<FsmInitialize>();
    } else if (type == typeid(UserEventDefine::UserBeginDownloadWebFiles)) {
        _machine->ChangeState<FsmDownloadFiles>();
    } else if (type == typeid(UserEventDefine::UserTryUpdatePackageVersion)) {
        _machine->ChangeState<FsmUpdateVersion>();
    } else if (type == typeid(UserEventDefine::UserTryUpdatePatchManifest)) {
        _machine->ChangeState<FsmUpdateManifest>();
    } else if (type == typeid(UserEventDefine::UserTryDownloadWebFiles)) {
        _machine->ChangeState<FsmCreateDownloader>();
    } else {
        throw NotImplementedError(Format("{0}", detail::RuntimeType(type).FullName()));
    }
}

void PatchManager::FinishPatch() {
    m_done = true;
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
