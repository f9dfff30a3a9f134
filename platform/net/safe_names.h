// Checks for names that arrive from a resource server (file names in a manifest, version texts) before
// they are used in a path or a URL. Self-contained on purpose: no other kavo header is needed.
#pragma once

#include <cstddef>
#include <string_view>

namespace kavo::platform::net {

inline constexpr std::size_t kMaxSafeFileNameLength = 255;  // NAME_MAX of common file systems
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

constexpr bool IsSafeFileName(std::string_view name) {
    return detail::IsSafeSegment(name, kMaxSafeFileNameLength);
}

constexpr bool IsSafeVersion(std::string_view version) {
    return detail::IsSafeSegment(version, kMaxSafeVersionLength);
}

}  // namespace kavo::platform::net
