// The patch flow's log lines go through here, so they can move to the game's logging facade in one place.
#pragma once

#include <string>

#include "platform/engine/log.h"

namespace kavo::patch_log {

inline void Info(const std::string& text) {
    platform::Log::Info(text);
}
inline void Warning(const std::string& text) {
    platform::Log::Warning(text);
}

}  // namespace kavo::patch_log
