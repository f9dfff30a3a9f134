// `text` quoted for an error message about a refused or unknown name.
#pragma once

#include <string>
#include <string_view>

namespace kavo::platform::assets {

// `text` quoted for an error message: control characters become "?", long texts are cut at 80 characters.
std::string QuoteForMessage(std::string_view text);

}  // namespace kavo::platform::assets
