/*
 * Builds a resource-server URL from a base and a raw name, encoding the name byte by byte, and
 * separately tests a URL for an HTTP scheme. The functions are stateless.
 */
#include "platform/net/url.h"

namespace kavo::platform::net {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string PercentEncodeSegment(std::string_view segment) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size());
    for (char ch : segment) {
        // Going through unsigned keeps a byte above 0x7F from giving a negative index into kHex;
        // 0xC3 becomes "%C3" and a space "%20".
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string JoinUrl(std::string_view base, std::string_view name) {
    std::string url;
    url.reserve(base.size() + 1 + name.size());
    url.append(base);
    url.push_back('/');
    url.append(PercentEncodeSegment(name));
    return url;
}

bool HasHttpScheme(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

}  // namespace kavo::platform::net
