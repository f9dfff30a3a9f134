// The one rule for names that arrive from a resource server (file names in a manifest, package names,
// version texts) before they are used in a path or a URL. platform/assets/names.h forwards to it.
// Self-contained on purpose: no other kavo header is needed, and every check is usable at compile time.
#pragma once

#include <cstddef>
#include <string_view>

namespace kavo::platform::net {

// Leaves room for the ".tmp" suffix of a download's temporary file within NAME_MAX (255).
inline constexpr std::size_t kMaxSafeFileNameLength = 128;
inline constexpr std::size_t kMaxSafeVersionLength = 64;

namespace detail {

// One path segment over [A-Za-z0-9._-], not starting with "." and never holding "..": no separators,
// no drive letters, no control or non-ASCII bytes, nothing a shell or URL parser treats specially.
constexpr bool IsSafeSegment(std::string_view text, std::size_t max_length) {
    if (text.empty() || text.size() > max_length || text.front() == '.') return false;
    char previous = '\0';
    for (char c : text) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '_' || c == '-';
        if (!allowed || (c == '.' && previous == '.')) return false;
        previous = c;
    }
    return true;
}

}  // namespace detail

// 1 to 128 characters of [A-Za-z0-9._-], not starting with "." and holding no "..".
constexpr bool IsSafeFileName(std::string_view name) {
    return detail::IsSafeSegment(name, kMaxSafeFileNameLength);
}

// The same rule, at most 64 characters.
constexpr bool IsSafeVersion(std::string_view version) {
    return detail::IsSafeSegment(version, kMaxSafeVersionLength);
}

}  // namespace kavo::platform::net
