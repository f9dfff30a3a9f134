// Whether the game is really running: the engine is in play mode and the application is not quitting.
// Main thread only.
#pragma once

namespace kavo {

class UIOperationHelper {
  public:
    // Play mode, and SingletonMgr::IsQuitting() not yet set.
    static bool IsPlaying();
    // For operations meant only for editing time: true when not playing; when playing, false (after logging
    // "当前正在运行时 请不要在运行时使用" as an error if `log` is set).
    static bool RunTimeCheckIsPlaying(bool log);
};

}  // namespace kavo
