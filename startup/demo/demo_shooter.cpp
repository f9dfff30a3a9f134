/*
 * Plugs the demonstration's room and home window into the launcher's state machine, then requests
 * the home scene by message. Both checks come first, so a call that throws leaves the states
 * unchanged.
 */
#include "startup/demo/demo_shooter.h"

#include "platform/assets/asset_system.h"
#include "platform/core/errors.h"
#include "platform/gameframework/singleton_driver.h"
#include "platform/gameframework/window_system.h"
#include "startup/demo/battle_room.h"
#include "startup/demo/ui_home_window.h"
#include "startup/launcher/fsm_scene_states.h"
#include "startup/launcher/game_manager.h"
#include "startup/launcher/scene_event_define.h"

namespace kavo {

using platform::gameframework::SingletonDriver;
using platform::gameframework::WindowSystem;

void DemoShooter::EnterDemonstration(GameManager& manager) {
    auto* machine = manager.Machine();
    if (!machine) throw InvalidOperationError("The demonstration needs a running GameManager");
    if (!platform::assets::AssetSystem::TryGetPackage(std::string(BattleRoom::kPackageName)))
        throw InvalidOperationError("The demonstration needs the package DefaultPackage");
    // Each call makes a new room, so the score and waves start from zero. The room is returned
    // while its loading still runs, and its UpdateRoom idles until that ends.
    machine->GetNode<FsmSceneBattle>()->SetBattleRoomFactory([]() -> std::shared_ptr<IBattleRoom> {
        auto room = BattleRoom::Create();
        SingletonDriver::StartCoroutine(room->LoadRoom());
        return room;
    });
    machine->GetNode<FsmSceneHome>()->SetEnterAction(
        [] { WindowSystem::OpenWindowAsync<UIHomeWindow>(std::string(UIHomeWindow::kTemplate)); });
    // Must follow both setters, or the home state could be entered before it has its window
    // action.
    SceneEventDefine::ChangeToHomeScene::SendEventMessage();
}

}  // namespace kavo
