#include "platform/assets/names.h"

namespace kavo::platform::assets {

namespace {
bool IsSafeChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool IsSafeToken(std::string_view text, std::size_t maxLength) {
    if (text.empty() || text.size() > maxLength || text.front() == '.') return false;
    if (text.find("..") != std::string_view::npos) return false;
    for (char c : text) {
        if (!IsSafeChar(c)) return false;
    }
    return true;
}
}  // namespace

bool IsSafeFileName(std::string_view name) {
    return IsSafeToken(name, kMaxSafeNameLength);
}

bool IsSafeVersion(std::string_view version) {
    return IsSafeToken(version, 64);
}

bool IsValidLocation(std::string_view location) {
    if (location.empty() || location.size() > 1024) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = location.find('/', start);
        std::string_view part = location.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (unsigned char c : part) {
            if (c < 0x20 || c == 0x7f || c == '\\') return false;
        }
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::string QuoteForMessage(std::string_view text) {
    std::string out = "'";
    std::size_t n = 0;
    for (unsigned char c : text) {
        if (++n > 80) {
            out += "...";
            break;
        }
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    return out + "'";
}

}  // namespace kavo::platform::assets
