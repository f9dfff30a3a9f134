// The screen of one world: its size in pixels, its safe area and its orientation. Nothing reads a device;
// tests and the runner set it (kavo-runner --screen 1080x2400 --safe-area 0,0,1080,2300 --orientation
// portrait). A fresh world has a phone in portrait: 1080 × 2400 pixels, all of it safe.
//
// Setting the size resets the safe area to the whole screen (a device reports both together; set the safe
// area after the size). The root canvases follow a change at once (see canvas.h).
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "platform/engine/rect.h"
#include "platform/runtime/world.h"

namespace kavo::platform::ui {

// The engine's orientations and their numbers.
enum class ScreenOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};

// "portrait", "portrait-upside-down", "landscape-left", "landscape-right", "auto-rotation".
std::optional<ScreenOrientation> ParseScreenOrientation(std::string_view text);
// "1080x2400": two whole numbers above zero.
std::optional<std::pair<int, int>> ParseScreenSize(std::string_view text);
// "0,100,1080,2300": x, y, width and height, finite, the size not negative.
std::optional<Rect> ParseSafeArea(std::string_view text);

class Screen final : public WorldService {
  public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 2400;

    static Screen& Current() { return World::Current().Service<Screen>(); }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Both above zero, else ArgumentError (and nothing changes).
    void SetSize(int width, int height);
    // In pixels, origin bottom-left. Finite, with no negative size, else ArgumentError; it may reach beyond
    // the screen, as a device's report is taken as it is.
    Rect SafeArea() const { return m_safeArea; }
    void SetSafeArea(Rect area);
    ScreenOrientation Orientation() const { return m_orientation; }
    void SetOrientation(ScreenOrientation orientation) { m_orientation = orientation; }

  private:
    void Changed();

    int m_width = kDefaultWidth;
    int m_height = kDefaultHeight;
    Rect m_safeArea{0, 0, kDefaultWidth, kDefaultHeight};
    ScreenOrientation m_orientation = ScreenOrientation::Portrait;
};

}  // namespace kavo::platform::ui
