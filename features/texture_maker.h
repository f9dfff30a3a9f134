// Tiny procedural textures: 32-bit ARGB, no mipmaps, clamped at the edges; pixel (x, y) counts from the
// bottom-left. Monochromatic(color) alone is point-filtered, every other one bilinear. A size below 1 is
// refused with ArgumentError. In the shaped ones h = size / 2 (integer division):
//   Dot      fg where (x − h)² + (y − h)² < h²
//   Corner*  fg in one quadrant (x < h or x > h, y < h or y > h): the middle row and column are bg
//   Cross    bg where both |x − y| and |x + y − size| exceed the thickness: two diagonal bars of fg
#pragma once

#include <memory>

#include "platform/assets/texture.h"
#include "platform/engine/color.h"

namespace kavo {

class TextureMaker {
  public:
    using Texture = std::shared_ptr<platform::assets::Texture2D>;

    TextureMaker() = delete;

    static Texture Monochromatic(Color color);
    static Texture Monochromatic(int size, Color color);
    // (gray, gray, gray, 0.5)
    static Texture Gray(float gray);
    static Texture Gray(int size, float gray);
    static Texture Dot(int size, Color fg, Color bg);
    static Texture CornerTopLeft(int size, Color fg, Color bg);
    static Texture CornerTopRight(int size, Color fg, Color bg);
    static Texture CornerBottomLeft(int size, Color fg, Color bg);
    static Texture CornerBottomRight(int size, Color fg, Color bg);
    static Texture Cross(int size, int thickness, Color fg, Color bg);
};

}  // namespace kavo
