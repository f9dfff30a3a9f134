/*
 * Moves the launcher between its states from two sources, the per-frame update and the scene
 * events. The constructor only builds the table from event type to state; Run subscribes to those
 * events, creates the machine and enters the first state.
 */
#include "startup/launcher/game_manager.h"

#include "platform/engine/log.h"
#include "startup/launcher/fsm_init_game.h"
#include "startup/launcher/fsm_scene_states.h"
#include "startup/launcher/scene_event_define.h"

namespace kavo {

using platform::Log;
using platform::gameframework::IEventMessage;
using platform::gameframework::MessageListener;
using platform::gameframework::StateMachine;

GameManager::GameManager() {
    // The handlers use _machine unchecked and can be registered before it exists, because
    // OnHandleEventMessage tests the pointer before it consults this table.
    m_sceneEvents
        .On<SceneEventDefine::ChangeToHomeScene>(
            [this](const auto&) { _machine->ChangeState<FsmSceneHome>(); })
        .On<SceneEventDefine::ChangeToBattleScene>(
            [this](const auto&) { _machine->ChangeState<FsmSceneBattle>(); });
}
GameManager::~GameManager() = default;

void GameManager::Run() {
    if (_isRun) {
        Log::Warning("补丁更新已经正在进行中!");
        return;
    }
    _isRun = true;
    m_sceneEvents.ListenIn(_eventGroup, MessageListener(this, &GameManager::OnHandleEventMessage));
    Log::Info("开启游戏流程...");
    _machine = std::make_unique<StateMachine>(this);
    _machine->AddNode<FsmInitGame>();
    _machine->AddNode<FsmSceneHome>();
    _machine->AddNode<FsmSceneBattle>();
    _machine->Run<FsmInitGame>();
}

void GameManager::OnUpdate() {
    if (_machine) _machine->Update();
}

void GameManager::OnDestroy() {
    // The listener is bound to this object, so it has to be removed before the object goes away.
    _eventGroup.RemoveAllListener();
}

void GameManager::OnHandleEventMessage(const IEventMessage& message) {
    // Run subscribes before it creates the machine, so an event arriving in between is dropped
    // here.
    if (_machine) m_sceneEvents.TryHandle(message);
}

}  // namespace kavo
