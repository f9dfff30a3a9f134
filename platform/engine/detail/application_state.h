// For the host (platform/runtime) only: the application state is created and reset there.
#pragma once

#include <filesystem>
#include <optional>

namespace kavo::platform::detail {

// Back to the defaults: playing, not quitting, no quitting subscribers, no links, frame rate and background
// flag as at start. The data folder becomes `dataPath`, else a fresh temporary folder when `temporary`,
// else the platform's default. A temporary folder made by an earlier reset is removed unless it is
// `dataPath` (a restart that keeps its data). Start hooks stay.
void ResetApplicationState(const std::optional<std::filesystem::path>& dataPath, bool temporary);

}  // namespace kavo::platform::detail
