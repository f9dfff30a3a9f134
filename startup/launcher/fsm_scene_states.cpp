#include "startup/launcher/fsm_scene_states.h"

#include "platform/gameframework/singleton_driver.h"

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
}

void FsmSceneBattle::OnEnter() {
    SingletonDriver::StartCoroutine(WaitOneFrame());
}

void FsmSceneBattle::OnUpdate() {
    if (_battleRoom) _battleRoom->UpdateRoom();
}

void FsmSceneBattle::OnExit() {
    if (auto room = std::move(_battleRoom)) room->DestroyRoom();
}

}  // namespace kavo
