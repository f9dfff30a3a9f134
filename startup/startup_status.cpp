/*
 * Works out the start-up's position by asking the singleton driver for the two managers and
 * reading their state machines, without changing either. The launcher is asked first, and the
 * patch flow only when the launcher has no machine yet.
 */
#include "startup/startup_status.h"

#include "platform/gameframework/singleton_driver.h"
#include "platform/gameframework/state_machine.h"
#include "startup/launcher/fsm_init_game.h"
#include "startup/launcher/game_manager.h"
#include "startup/patch/patch_manager.h"

namespace kavo {

StartupStatus CurrentStartupStatus() {
    using platform::gameframework::SingletonDriver;
    StartupStatus status;
    status.where = "before the patch flow";
    // The managers are looked up only once the driver is initialized; until then the default
    // answer stands.
    if (!SingletonDriver::IsInitialized()) return status;
    // A GameManager without a machine falls through to the patch flow, and if that has none
    // either, `where` keeps its default text.
    if (auto* game = SingletonDriver::GetSingleton<GameManager>(); game && game->Machine()) {
        status.where = "in the launcher (" + std::string(game->Machine()->CurrentNode()) + ")";
        if (auto* init = game->Machine()->GetNode<FsmInitGame>()) {
            // Any other stage leaves the outcome at Running.
            if (init->CurrentStage() == FsmInitGame::Stage::Refused) status.outcome = StartupStatus::Outcome::Refused;
            if (init->CurrentStage() == FsmInitGame::Stage::ModuleFailed)
                status.outcome = StartupStatus::Outcome::ModuleFailed;
        }
    } else if (auto* patch = SingletonDriver::GetSingleton<PatchManager>(); patch && patch->Machine()) {
        status.where = "in the patch flow (" + std::string(patch->Machine()->CurrentNode()) + ")";
    }
    return status;
}

}  // namespace kavo
