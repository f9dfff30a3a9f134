// The patch manager: brings "MainPackage" and then "RawPackage" up to date with a nine-state machine before
// the game starts. It talks to the patch window only through the messages of patch_events.h.
//
//   SingletonDriver::CreateSingleton<PatchManager>(0).Run(EPlayMode::Host);
//
// Roads of one pass: FsmPatchPrepare (first pass) → FsmInitialize → FsmUpdateVersion → FsmUpdateManifest
// → FsmCreateDownloader → (UserBeginDownloadWebFiles) FsmDownloadFiles → FsmPatchDone, or, with nothing to
// download, FsmCreateDownloader → FsmDownloadOver → FsmClearCache → FsmPatchDone. A failure stays in its
// state until the matching user event retries it. After the second pass the game's launcher (GameManager) is
// created and run once, or the on-done hook runs in its place, and the machine stays in FsmPatchDone for
// good; user events are then ignored.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/assets/play_mode.h"
#include "platform/assets/resource_downloader.h"
#include "platform/gameframework/event_bus.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/gameframework/state_machine.h"
#include "startup/patch/patch_packages.h"

namespace kavo {

class PatchManager : public platform::gameframework::IDrivenSingleton {
  public:
    PatchManager();
    ~PatchManager() override;

    platform::assets::EPlayMode PlayMode() const { return m_playMode; }
    void SetPlayMode(platform::assets::EPlayMode mode) { m_playMode = mode; }
    // The version found by FsmUpdateVersion; read by FsmUpdateManifest.
    const std::string& PackageVersion() const { return m_packageVersion; }
    void SetPackageVersion(std::string version) { m_packageVersion = std::move(version); }
    // The downloader made by FsmCreateDownloader. Replacing it cancels the previous one first, so a
    // superseded downloader never writes or reports again.
    const std::shared_ptr<platform::assets::ResourceDownloaderOperation>& Downloader() const {
        return m_downloader;
    }
    void SetDownloader(std::shared_ptr<platform::assets::ResourceDownloaderOperation> downloader);

    // Starts the flow once; a second call logs "补丁更新已经正在进行中!" and changes nothing.
    void Run(platform::assets::EPlayMode playMode);
    bool IsRun() const { return _isRun; }
    // True once the final FsmPatchDone has been entered.
    bool IsDone() const { return m_done; }
    // The machine (null before Run), for inspection.
    platform::gameframework::StateMachine* Machine() const { return _machine.get(); }

    // The packages the flow works on: the resource facade (HotResMgrPatchPackages) unless set before Run.
    void SetPackages(std::shared_ptr<IPatchPackages> packages);
    IPatchPackages& Packages();
    // Runs once, when the final FsmPatchDone is entered, in place of the default: creating the game's
    // launcher and running it (SingletonDriver::CreateSingleton<GameManager>(0).Run()).
    void SetOnPatchDone(std::function<void()> onPatchDone) { m_onPatchDone = std::move(onPatchDone); }
    // Told the class name of every state entered, before its enter hook runs (diagnostics, tests).
    void SetOnStateEntered(std::function<void(std::string_view)> onStateEntered) {
        m_onStateEntered = std::move(onStateEntered);
    }

    // Singleton hooks: create does nothing, update forwards to the machine, destroy removes the listeners.
    void OnCreate() override {}
    void OnUpdate() override;
    void OnDestroy() override;

    // The listener of the five user events; any other message throws NotImplementedError with the message
    // class's full name.
    void OnHandleEventMessage(const platform::gameframework::IEventMessage& message);

  private:
    friend class FsmPatchDone;
    friend class PatchStateNode;
    void FinishPatch();
    void StopAllStateRoutines();

    platform::assets::EPlayMode m_playMode = platform::assets::EPlayMode::EditorSimulate;
    std::string m_packageVersion;
    std::shared_ptr<platform::assets::ResourceDownloaderOperation> m_downloader;
    bool _isRun = false;
    bool m_done = false;
    platform::gameframework::EventGroup _eventGroup;
    platform::gameframework::MessageHandlers m_userEvents;  // the state each user event changes to
    std::unique_ptr<platform::gameframework::StateMachine> _machine;
    std::shared_ptr<IPatchPackages> m_packages;
    std::function<void()> m_onPatchDone;
    std::function<void(std::string_view)> m_onStateEntered;
};

}  // namespace kavo
