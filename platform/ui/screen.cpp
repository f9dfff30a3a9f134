/*
 * Reads screen settings from text and applies size and safe area to a world's screen. The parsers
 * answer malformed text with nullopt, while the setters throw before they change anything. Both
 * setters finish in Changed, which has the canvas registry update the root canvases.
 */
#include "platform/ui/screen.h"

#include <cmath>

#include "platform/core/errors.h"
#include "platform/core/format.h"
#include "platform/core/numbers.h"
#include "platform/core/type_registry.h"
#include "platform/ui/canvas.h"

namespace kavo::platform::ui {

std::optional<ScreenOrientation> ParseScreenOrientation(std::string_view text) {
    if (text == "portrait") return ScreenOrientation::Portrait;
    if (text == "portrait-upside-down") return ScreenOrientation::PortraitUpsideDown;
    if (text == "landscape-left") return ScreenOrientation::LandscapeLeft;
    if (text == "landscape-right") return ScreenOrientation::LandscapeRight;
    if (text == "auto-rotation") return ScreenOrientation::AutoRotation;
    return std::nullopt;
}

std::optional<std::pair<int, int>> ParseScreenSize(std::string_view text) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<int> w = ParseNumber<int>(text.substr(0, x));
    const std::optional<int> h = ParseNumber<int>(text.substr(x + 1));
    if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
    return std::pair{*w, *h};
}

std::optional<Rect> ParseSafeArea(std::string_view text) {
    float v[4];
    for (int i = 0; i < 4; ++i) {
        // The first three numbers end at a comma and the fourth takes all that remains, so extra
        // text lands in that number instead of being dropped.
        const size_t comma = i < 3 ? text.find(',') : text.size();
        if (comma == std::string_view::npos) return std::nullopt;
        const std::optional<float> number = ParseNumber<float>(text.substr(0, comma));
        if (!number || !std::isfinite(*number)) return std::nullopt;
        v[i] = *number;
        // The last number has no comma behind it; removing one more character would run past the
        // end of the view.
        text.remove_prefix(i < 3 ? comma + 1 : comma);
    }
    // Only the size is limited; x and y may be negative.
    if (v[2] < 0 || v[3] < 0) return std::nullopt;
    return Rect(v[0], v[1], v[2], v[3]);
}

void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0)
        throw ArgumentError(Format("A screen is at least one pixel each way, not {0}x{1}", width, height));
    m_width = width;
    m_height = height;
    // Set before Changed, so the canvases never update with the new size and the old safe area.
    m_safeArea = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    Changed();
}

void Screen::SetSafeArea(Rect area) {
    // The finite tests are needed besides the sign tests, since NaN < 0 is false.
    if (!std::isfinite(area.x) || !std::isfinite(area.y) || !std::isfinite(area.width) ||
        !std::isfinite(area.height) || area.width < 0 || area.height < 0)
        throw ArgumentError(
            Format("A safe area needs a finite position and a size of zero or more, not ({0}, {1}, {2}, {3})",
                   area.x, area.y, area.width, area.height));
    m_safeArea = area;
    Changed();
}

void Screen::Changed() {
    // The registry is that of the current world, so change a screen while its own world is
    // current. Without a registry there is nothing to update.
    if (auto* canvases = World::Current().FindService<CanvasRegistry>()) canvases->UpdateRootCanvases();
}

KAVO_ENUM(ScreenOrientation, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation);

}  // namespace kavo::platform::ui
