/*
 * Makes names printable and bounded in length before they enter an error message.
 */
#include "platform/assets/names.h"

namespace kavo::platform::assets {

std::string QuoteForMessage(std::string_view text) {
    std::string out = "'";
    std::size_t n = 0;
    for (unsigned char c : text) {
        // Counts bytes: 80 pass whole, an 81st becomes "...".
        if (++n > 80) {
            out += "...";
            break;
        }
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    return out + "'";
}

}  // namespace kavo::platform::assets
