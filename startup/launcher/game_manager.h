// The launcher of the downloadable module: once the patch flow has brought both packages up to date it
// creates GameManager and runs it.
//
//   SingletonDriver::CreateSingleton<GameManager>(0).Run();
//
// Run starts a three-state machine: FsmInitGame reads, checks and loads the module, instantiates the static
// resources and loads the root scene; from then on only the scene events move it between FsmSceneHome and
// FsmSceneBattle.
#pragma once

#include <memory>

#include "platform/gameframework/event_bus.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/gameframework/state_machine.h"

namespace kavo {

class GameManager : public platform::gameframework::IDrivenSingleton {
  public:
    GameManager();
    ~GameManager() override;

    // Starts the launcher once; a second call logs "补丁更新已经正在进行中!" and changes nothing.
    void Run();
    bool IsRun() const { return _isRun; }
    // The machine (null before Run), for inspection.
    platform::gameframework::StateMachine* Machine() const { return _machine.get(); }

    // Singleton hooks: create does nothing, update forwards to the machine, destroy removes the listeners.
    void OnCreate() override {}
    void OnUpdate() override;
    void OnDestroy() override;

    // ChangeToHomeScene enters FsmSceneHome, ChangeToBattleScene FsmSceneBattle; anything else is ignored.
    void OnHandleEventMessage(const platform::gameframework::IEventMessage& message);

  private:
    bool _isRun = false;
    platform::gameframework::EventGroup _eventGroup;
    platform::gameframework::MessageHandlers m_sceneEvents;  // the state each scene event changes to
    std::unique_ptr<platform::gameframework::StateMachine> _machine;
};

}  // namespace kavo
