/*
 * Gives the two scene states their behaviour on entry, update and exit, with optional callables
 * deciding what entry does. Entry does not wait for the one-frame routine: the action or factory
 * runs in the same call that starts it.
 */
#include "startup/launcher/fsm_scene_states.h"

#include "platform/core/errors.h"
#include "platform/engine/log.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/gameframework/window_system.h"
#include "startup/demo/ui_home_window.h"

namespace kavo {

using platform::Routine;
using platform::WaitForNextFrame;
using platform::gameframework::SingletonDriver;

namespace {
Routine WaitOneFrame() {
    co_await WaitForNextFrame{};
}
}  // namespace

void FsmSceneHome::OnEnter() {
    SingletonDriver::StartCoroutine(WaitOneFrame());
    if (m_enterAction) m_enterAction();
}

void FsmSceneHome::OnExit() {
    platform::gameframework::WindowSystem::CloseWindow<UIHomeWindow>();
}

void FsmSceneBattle::OnEnter() {
    SingletonDriver::StartCoroutine(WaitOneFrame());
    // Without a factory, a room given earlier through SetBattleRoom stays in place and is the one
    // updated.
    if (m_roomFactory) _battleRoom = m_roomFactory();
}

void FsmSceneBattle::OnUpdate() {
    if (_battleRoom) _battleRoom->UpdateRoom();
}

void FsmSceneBattle::OnExit() {
    // Moving the pointer out empties the member before DestroyRoom runs, so a later update or a
    // second exit finds no room.
    if (auto room = std::move(_battleRoom)) room->DestroyRoom();
}

}  // namespace kavo
