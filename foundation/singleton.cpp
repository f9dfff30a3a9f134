/*
 * Error log for singletons requested while SingletonMgr is disposing.
 */
#include "foundation/singleton.h"

namespace kavo::detail {

// Only logs; Inst() itself then returns null.
void LogSingletonUnavailable(const TypeInfo& type) {
    Logger::LogError(" " + type.Name() + " 单例管理器已释放或未初始化 禁止使用");
}

}  // namespace kavo::detail
