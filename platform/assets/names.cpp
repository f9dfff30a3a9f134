#include "platform/assets/names.h"

namespace kavo::platform::assets {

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
