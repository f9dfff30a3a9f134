// The one rule for relative names that become part of a file path or a URL, checked before they touch
// either. A name is a relative path of segments separated by "/". Every rule refuses an empty name, a
// segment "." or "..", an empty segment (so a leading "/", a trailing "/" or "//") and a control character;
// the rules differ only in the two settings of NameRule:
//
//   kServerFileName  names from a resource server or a manifest (files, packages): one segment over
//                    [A-Za-z0-9._-], not starting with "." and holding no "..", at most 128 bytes (room
//                    for a ".tmp" suffix within NAME_MAX)
//   kServerVersion   the same, at most 64 bytes
//   kAssetLocation   an asset location ("Assets/Res/StaticRes.template", a key looked up in a manifest) and
//                    a file name below a data folder ("slots/1.bin"): any number of segments, any bytes
//                    but control characters and "\", at most 1024 bytes
//
// Self-contained on purpose: no other kavo header is needed, and every check is usable at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavo::platform {

struct NameRule {
    std::size_t maxLength;
    bool nested;    // "/" separates segments; otherwise the name is one segment and "/" is refused
    bool portable;  // segments over [A-Za-z0-9._-] only, not starting with "." and holding no ".."
};

inline constexpr NameRule kServerFileName{128, false, true};
inline constexpr NameRule kServerVersion{64, false, true};
inline constexpr NameRule kAssetLocation{1024, true, false};

// Why a name breaks a rule, in the order the checks run.
enum class NameProblem : uint8_t {
    None,
    Empty,
    TooLong,
    Absolute,         // starts with "/"
    ParentReference,  // a segment ".."
    Folder,           // ends with "/"
    BadSegment,       // "//", a segment ".", a portable segment starting with "." or holding ".."
    BadCharacter,     // a control character, "\", or outside a portable rule's set
};

constexpr NameProblem CheckName(std::string_view name, const NameRule& rule) {
    if (name.empty()) return NameProblem::Empty;
    if (name.size() > rule.maxLength) return NameProblem::TooLong;
    if (rule.nested && name.front() == '/') return NameProblem::Absolute;
    NameProblem found = NameProblem::None;
    std::size_t start = 0;
    while (found == NameProblem::None) {
        std::size_t end = rule.nested ? name.find('/', start) : std::string_view::npos;
        if (end == std::string_view::npos) end = name.size();
        const std::string_view segment = name.substr(start, end - start);
        if (segment == "..") return NameProblem::ParentReference;
        if (segment.empty()) {
            found = end == name.size() ? NameProblem::Folder : NameProblem::BadSegment;
        } else if (segment == "." || (rule.portable && segment.front() == '.')) {
            found = NameProblem::BadSegment;
        }
        char previous = '\0';
        for (char c : segment) {
            const auto u = static_cast<unsigned char>(c);
            const bool allowed = rule.portable
                                     ? (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-'
                                     : u >= 0x20 && u != 0x7f && c != '\\';
            if (!allowed) return NameProblem::BadCharacter;
            if (rule.portable && c == '.' && previous == '.' && found == NameProblem::None)
                found = NameProblem::BadSegment;
            previous = c;
        }
        if (end == name.size()) break;
        start = end + 1;
    }
    return found;
}

constexpr bool IsSafeName(std::string_view name, const NameRule& rule) {
    return CheckName(name, rule) == NameProblem::None;
}

constexpr bool IsSafeFileName(std::string_view name) {
    return IsSafeName(name, kServerFileName);
}
constexpr bool IsSafeVersion(std::string_view version) {
    return IsSafeName(version, kServerVersion);
}
constexpr bool IsValidLocation(std::string_view location) {
    return IsSafeName(location, kAssetLocation);
}

}  // namespace kavo::platform
