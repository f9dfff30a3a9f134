// The one way into the demonstration shooter, for a game (or the runner) that wants it; the resident code
// never calls it.
//
// EnterDemonstration makes the launcher's battle state build a BattleRoom on every entry (its LoadRoom run
// on the singleton driver), makes its home state open UIHomeWindow on every entry, and enters the home
// state. The pools, the clip, the windows' templates and "about" come from the package "DefaultPackage",
// which must exist, initialised, and be the asset system's default package.
#pragma once

namespace kavo {

class GameManager;

struct DemoShooter {
    // InvalidOperationError when the manager has not been run (it has no machine yet) or there is no
    // "DefaultPackage".
    static void EnterDemonstration(GameManager& manager);
};

}  // namespace kavo
