/*
 * Carries one package at a time through initialising, version check, manifest, download and cache
 * clearing, then repeats the pass for the second package and ends the flow. Each state does its
 * work in Enter or in a routine started there, and moves on by calling ChangeState; on a failed
 * operation it sends an event and stays where it is. Results travel through the manager: the
 * version and the downloader are stored there before the state that reads them is entered. The
 * base class numbers the entries, so work left over from an earlier entry can be told apart from
 * the current one.
 */
#include "startup/patch/patch_states.h"

#include "platform/assets/asset_system.h"
#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/gameframework/singleton_driver.h"
#include "startup/patch/patch_events.h"
#include "startup/patch/patch_log.h"
#include "startup/patch/patch_manager.h"

namespace kavo {

using namespace platform::assets;
using platform::Routine;
using platform::WaitForSeconds;
using platform::WaitForSecondsRealtime;
using platform::gameframework::SingletonDriver;
using platform::gameframework::WaitForOperation;

namespace {
void SendTip(MainStringType type) {
    PatchEventDefine::PatchStatesChange::SendEventMessage(MainString::GetStringByType(type));
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// PatchStateNode

PatchStateNode::~PatchStateNode() {
    // A state's routine is a member coroutine that uses this object, so it must not outlive the
    // node.
    StopRoutine();
}

void PatchStateNode::OnEnter() {
    ++m_entry;
    m_entered = true;
    // Told before Enter, because Enter may change state itself, as FsmPatchPrepare does, and the
    // later state would then be reported first.
    if (auto& observer = Manager().m_onStateEntered) observer(_machine->CurrentNode());
    Enter();
}

void PatchStateNode::OnExit() {
    m_entered = false;
    // Counted on leaving as well as on entering: the first entry is number 1, leaving it makes 2
    // and the next entry is 3, so a token that holds 1 never matches again.
    ++m_entry;
    StopRoutine();
}

void PatchStateNode::StopRoutine() {
    // The member is emptied before the stop call, so a second StopRoutine finds no valid handle
    // and does nothing.
    if (m_routine.IsValid()) SingletonDriver::StopCoroutine(std::exchange(m_routine, {}));
}

PatchManager& PatchStateNode::Manager() const {
    return *_machine->Owner<PatchManager>();
}

void PatchStateNode::StartRoutine(Routine routine) {
    StopRoutine();
    // Taken before the routine starts, since its first step runs inside StartCoroutine and can
    // change m_entry.
    const std::uint64_t entry = m_entry;
    platform::RoutineHandle handle = SingletonDriver::StartCoroutine(std::move(routine));
    // The first step may already have left (and re-entered) this state; keep the handle only while the entry
    // that started it is current.
    if (m_entered && m_entry == entry) {
        m_routine = handle;
    } else if (m_routine != handle) {
        // OnExit could not stop this routine, because its handle had not been stored yet, so it is
        // stopped here. If a new entry has stored its own routine in m_routine meanwhile, that one
        // is left alone.
        SingletonDriver::StopCoroutine(handle);
    }
}

// ---------------------------------------------------------------------------------------------------------
// States

void FsmPatchPrepare::Enter() {
    // Has to come before the state change: FsmInitialize reads IsRes in its Enter to choose its
    // tip.
    Manager().Packages().SetCurrentPackage(true);
    _machine->ChangeState<FsmInitialize>();
}

void FsmInitialize::Enter() {
    SendTip(Manager().Packages().IsRes() ? MainStringType::startResource : MainStringType::startScript);
    StartRoutine(Routine());
}

Routine FsmInitialize::Routine() {
    co_await WaitForSeconds{1.f};
    PatchManager& manager = Manager();
    auto package = manager.Packages().CurrentPackage();
    // The boot fills the packages in; without them this entry ends with the error logged.
    if (!package) throw NullReferenceError("The current package is not set");
    std::unique_ptr<InitializeParameters> parameters;
    switch (manager.PlayMode()) {
        case EPlayMode::EditorSimulate: {
            // The package of this pass, not always the main one: the raw package's pass must see its own
            // files.
            auto simulate = std::make_unique<EditorSimulateModeParameters>();
            simulate->SimulateSourceFolder =
                EditorSimulateModeHelper::SimulateBuild(kSimulateBuildPipeline, package->PackageName());
            parameters = std::move(simulate);
            break;
        }
        case EPlayMode::Offline: {
            auto offline = std::make_unique<OfflinePlayModeParameters>();
            offline->DecryptionServices = std::make_shared<FileStreamDecryption>();
            parameters = std::move(offline);
            break;
        }
        // Both modes take the same decryption, query and remote services; only the parameter class
        // differs. The Web class is held through a pointer to the Host class, so the shared lines
        // below serve both.
        case EPlayMode::Host:
        case EPlayMode::Web: {
            std::unique_ptr<HostPlayModeParameters> host;
            if (manager.PlayMode() == EPlayMode::Host) {
                host = std::make_unique<HostPlayModeParameters>();
            } else {
                host = std::make_unique<WebPlayModeParameters>();
            }
            host->DecryptionServices = std::make_shared<FileStreamDecryption>();
            host->BuildinQueryServices = std::make_shared<GameQueryServices>();
            const std::string root = GetHostServerURL();
            host->RemoteServices = std::make_shared<RemoteServices>(root, root);
            parameters = std::move(host);
            break;
        }
        // Returns before InitializeAsync, because parameters is still null here and is
        // dereferenced below. The state then waits for UserTryInitialize, which enters it afresh.
        default:
            patch_log::Warning(Format("Unknown play mode {0}", static_cast<int>(manager.PlayMode())));
            PatchEventDefine::InitializeFailed::SendEventMessage();
            co_return;
    }
    auto operation = package->InitializeAsync(*parameters);
    // parameters is a local of the routine, so it stays alive throughout this wait.
    co_await WaitForOperation(operation);
    if (operation->Status() == EOperationStatus::Succeed) {
        patch_log::Warning("url-______________________________" + GetHostServerURL());
        // This leaves the state from inside its own routine. OnExit asks for that routine to be
        // stopped, which is deferred while it is running, so the change of state should stay the
        // last thing done on this path.
        _machine->ChangeState<FsmUpdateVersion>();
    } else {
        patch_log::Warning(operation->Error());
        PatchEventDefine::InitializeFailed::SendEventMessage();
    }
}

void FsmUpdateVersion::Enter() {
    SendTip(MainStringType::getVersion);
    StartRoutine(Routine());
}

Routine FsmUpdateVersion::Routine() {
    co_await WaitForSecondsRealtime{0.5f};
    auto operation = Manager().Packages().UpdatePackageVersionAsync();
    co_await WaitForOperation(operation);
    if (operation->Status() == EOperationStatus::Succeed) {
        // Stored before the change of state, because FsmUpdateManifest reads it from the manager.
        // A failed request leaves the earlier value untouched.
        Manager().SetPackageVersion(operation->PackageVersion());
        _machine->ChangeState<FsmUpdateManifest>();
    } else {
        patch_log::Warning(operation->Error());
        PatchEventDefine::PackageVersionUpdateFailed::SendEventMessage();
    }
}

void FsmUpdateManifest::Enter() {
    SendTip(MainStringType::updateResourcelist);
    StartRoutine(Routine());
}

Routine FsmUpdateManifest::Routine() {
    co_await WaitForSecondsRealtime{0.5f};
    auto operation = Manager().Packages().UpdatePackageManifestAsync(Manager().PackageVersion(), true);
    co_await WaitForOperation(operation);
    if (operation->Status() == EOperationStatus::Succeed) {
        _machine->ChangeState<FsmCreateDownloader>();
    } else {
        patch_log::Warning(operation->Error());
        PatchEventDefine::PatchManifestUpdateFailed::SendEventMessage();
    }
}

void FsmCreateDownloader::Enter() {
    SendTip(MainStringType::createDownloader);
    StartRoutine(Routine());
}

Routine FsmCreateDownloader::Routine() {
    co_await WaitForSecondsRealtime{0.5f};
    // The default package is the current one (SetCurrentPackage sets both).
    Manager().SetDownloader(AssetSystem::CreateResourceDownloader(10, 3));
    auto& downloader = *Manager().Downloader();
    const int totalCount = downloader.TotalDownloadCount();
    if (totalCount == 0) {
        patch_log::Info("Not found any download files !");
        _machine->ChangeState<FsmDownloadOver>();
    } else {
        patch_log::Info(Format("Found total {0} files that need download ！", totalCount));
        // The event is delivered at once, and on the second pass the window may answer it with
        // UserBeginDownloadWebFiles before this call returns. The machine is then already in
        // FsmDownloadFiles, so nothing that depends on this state may follow.
        PatchEventDefine::FoundUpdateFiles::SendEventMessage(totalCount, downloader.TotalDownloadBytes());
    }
}

void FsmDownloadFiles::Enter() {
    SendTip(MainStringType::startDownloader);
    StartRoutine(Routine());
}

void FsmDownloadFiles::OnExit() {
    // The base goes first: it stops the waiting routine, so the cancel below cannot wake it and
    // have it act on the ended download.
    PatchStateNode::OnExit();
    // Re-entered (a second confirmation box answered): the new entry waits for the same download.
    if (_machine->NextNode() == _machine->CurrentNode()) return;
    // Left before the download ended (a retry box answered meanwhile): the download stops here, so it can
    // neither write nor report any more.
    if (auto downloader = Manager().Downloader(); downloader && !downloader->IsDone())
        downloader->CancelDownload();
}

Routine FsmDownloadFiles::Routine() {
    auto downloader = Manager().Downloader();
    if (!downloader) {
        patch_log::Warning("There is no downloader: the files to download were not counted");
        co_return;
    }
    // The callbacks are set before BeginDownload, so the first report is not missed. They capture
    // nothing, so a call that comes after the state is left touches no dead object.
    downloader->OnDownloadErrorCallback = [](const std::string& fileName, const std::string& error) {
        PatchEventDefine::WebFileDownloadFailed::SendEventMessage(fileName, error);
    };
    downloader->OnDownloadProgressCallback = [](int totalDownloadCount, int currentDownloadCount,
                                                std::int64_t totalDownloadBytes,
                                                std::int64_t currentDownloadBytes) {
        PatchEventDefine::DownloadProgressUpdate::SendEventMessage(totalDownloadCount, currentDownloadCount,
                                                                   totalDownloadBytes, currentDownloadBytes);
    };
    downloader->BeginDownload();
    co_await WaitForOperation(downloader);
    // A failure changes nothing here: the error callback has sent its event for the failed file,
    // and the retry the user confirms leads to FsmCreateDownloader.
    if (downloader->Status() == EOperationStatus::Succeed) _machine->ChangeState<FsmPatchDone>();
}

void FsmDownloadOver::Enter() {
    _machine->ChangeState<FsmClearCache>();
}

void FsmClearCache::Enter() {
    auto operation = Manager().Packages().ClearUnusedCacheFilesAsync();
    // StopRoutine cannot withdraw a completion callback, so this state protects itself with a
    // token, copied into the callback.
    const EntryToken token = CurrentEntry();
    operation->Completed([this, token](AsyncOperationBase&) {
        // Only the entry that started the clearing may move on, and only while it is still current.
        if (token.life.expired() || !IsCurrentEntry(token)) return;
        _machine->ChangeState<FsmPatchDone>();
    });
}

void FsmPatchDone::Enter() {
    IPatchPackages& packages = Manager().Packages();
    if (packages.IsRes()) {
        packages.SetCurrentPackage(false);
        // Goes to FsmInitialize and not to FsmPatchPrepare, which would select the main package
        // again and repeat the first pass for ever.
        _machine->ChangeState<FsmInitialize>();
        return;
    }
    SendTip(MainStringType::startGame);
    Manager().FinishPatch();
}

}  // namespace kavo
