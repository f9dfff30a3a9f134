/*
 * Joins the engine's play flag with the singleton manager's quit flag, so a call made during
 * shutdown already counts as not playing.
 */
#include "foundation/ui_operation_helper.h"

#include "foundation/logger.h"
#include "foundation/singleton_mgr.h"
#include "platform/engine/application.h"

namespace kavo {

bool UIOperationHelper::IsPlaying() {
    return platform::Application::IsPlaying() && !SingletonMgr::IsQuitting();
}

bool UIOperationHelper::RunTimeCheckIsPlaying(bool log) {
    if (!IsPlaying()) return true;
    if (log) Logger::LogError("当前正在运行时 请不要在运行时使用");
    return false;
}

}  // namespace kavo
