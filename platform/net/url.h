// URL building for files on the resource server.
#pragma once

#include <string>
#include <string_view>

namespace kavo::platform::net {

// Percent-encodes every byte outside the unreserved set [A-Za-z0-9-._~] (RFC 3986), so the result is
// one path segment whatever the input holds.
std::string PercentEncodeSegment(std::string_view segment);

// base + "/" + name, the name percent-encoded. The base is used as given (scheme and host, optionally a
// path, no trailing "/"). Validate server-supplied names with IsSafeFileName first; encoding is the
// second line of defence, not a substitute.
std::string JoinUrl(std::string_view base, std::string_view name);

// True when the URL starts with "http://" or "https://" (any letter case): the only schemes the client
// accepts.
bool HasHttpScheme(std::string_view url);

}  // namespace kavo::platform::net
