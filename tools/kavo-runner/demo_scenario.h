// The runner's --demo scenario: once the module's root scene runs, the demonstration shooter is entered
// through its hook and played by script from the home window into a battle and home again.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/runtime/world.h"

namespace kavo::runner {

// The line a demonstration that ran to its end prints last.
inline constexpr std::string_view kDemoMarker =
    "demo: the demonstration ran from home to battle and home again";

struct DemoOptions {
    std::filesystem::path packageSource;  // the DefaultPackage source folder
    std::filesystem::path work;           // a folder of the runner's own for the built package
    // The random source's seed, so that the run repeats exactly (with this one the first hit is an asteroid's).
    unsigned long long seed = 7;
    double dt = 1.0 / 60.0;
};

// Prints what it sees; 0 when every step went as expected (the marker printed), else 1 with the reason.
int RunDemoScenario(platform::World& world, const DemoOptions& options);

}  // namespace kavo::runner
