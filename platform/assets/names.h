// The one rule for names that become part of a file path or a URL: package file names, package names and
// versions, whether they come from our own manifests or from a server.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/safe_names.h"

namespace kavo::platform::assets {

// File names and versions follow the network layer's rule (platform/net/safe_names.h): 1 to 128 (versions
// 64) characters of [A-Za-z0-9._-] that do not start with "." and hold no "..", so never a path separator,
// a parent reference, an absolute path, a blank or a control character.
inline constexpr std::size_t kMaxSafeNameLength = net::kMaxSafeFileNameLength;
using net::IsSafeFileName;
using net::IsSafeVersion;

// An asset location ("Assets/Res/StaticRes.template"): a key looked up in a manifest, never a path.
// Components separated by "/" are non-empty, not "." or "..", and hold no "\" or control character.
bool IsValidLocation(std::string_view location);

// `text` quoted for an error message: control characters become "?", long texts are cut at 80 characters.
std::string QuoteForMessage(std::string_view text);

}  // namespace kavo::platform::assets
