// Where the start-up stands, for whoever drives the game (the runner, a test): the patch flow, the launcher
// and the downloaded module's fate, without reaching into their state machines.
#pragma once

#include <string>

namespace kavo {

struct StartupStatus {
    enum class Outcome {
        Running,       // still on its way (or the module's root scene runs)
        Refused,       // the module failed its signature check
        ModuleFailed,  // the module could not be loaded
    };
    Outcome outcome = Outcome::Running;
    // "before the patch flow", "in the patch flow (<state>)" or "in the launcher (<state>)".
    std::string where;
};

StartupStatus CurrentStartupStatus();

}  // namespace kavo
