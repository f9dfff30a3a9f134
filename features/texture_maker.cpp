/*
 * Builds small square textures by evaluating a colour function at each pixel. The public methods
 * differ only in size, filter and that function; Make does the allocation, filling and upload, and
 * checks the size for all of them.
 */
#include "features/texture_maker.h"

#include <cstdlib>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/format.h"

namespace kavo {

using platform::assets::FilterMode;
using platform::assets::Texture2D;
using platform::assets::TextureFormat;
using platform::assets::TextureWrapMode;

namespace {

// A size × size texture whose pixel (x, y) is `pick(x, y)`.
template <class Pick>
TextureMaker::Texture Make(int size, FilterMode filter, Pick pick) {
    // Has to come before the pixel buffer is sized, where a negative size would turn into a huge
    // unsigned count.
    if (size < 1) throw ArgumentError(Format("A texture needs a size of at least 1, not {0}", size));
    auto texture = std::make_shared<Texture2D>("TextureMaker", size, size, TextureFormat::ARGB32, false);
    texture->SetWrapMode(TextureWrapMode::Clamp);
    texture->SetFilterMode(filter);
    std::vector<Color> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
    // Fills row by row from y = 0; at size 4, pixel (1, 2) lands at index 2 * 4 + 1 = 9.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<size_t>(y) * size + x] = pick(x, y);
    texture->SetPixels(pixels);
    // SetPixels alone changes only the texture's pixel data; Apply uploads it.
    texture->Apply();
    return texture;
}

}  // namespace

TextureMaker::Texture TextureMaker::Monochromatic(Color color) {
    return Make(1, FilterMode::Point, [&](int, int) { return color; });
}

TextureMaker::Texture TextureMaker::Monochromatic(int size, Color color) {
    return Make(size, FilterMode::Bilinear, [&](int, int) { return color; });
}

TextureMaker::Texture TextureMaker::Gray(float gray) {
    return Monochromatic(Color(gray, gray, gray, 0.5f));
}

TextureMaker::Texture TextureMaker::Gray(int size, float gray) {
    return Monochromatic(size, Color(gray, gray, gray, 0.5f));
}

// At size 4, h is 2: pixel (1, 2) has squared distance 1 and is fg, while (0, 2) has 4, which is
// not below 4, and is bg. At size 1, h is 0 and the pixel is bg.
TextureMaker::Texture TextureMaker::Dot(int size, Color fg, Color bg) {
    const int h = size / 2;
    return Make(size, FilterMode::Bilinear,
                [&](int x, int y) { return (x - h) * (x - h) + (y - h) * (y - h) < h * h ? fg : bg; });
}

// Both comparisons are strict. At size 4 the fg covers x 0 to 1 but only y = 3, as row 2 is the
// middle.
TextureMaker::Texture TextureMaker::CornerTopLeft(int size, Color fg, Color bg) {
    const int h = size / 2;
    return Make(size, FilterMode::Bilinear, [&](int x, int y) { return x < h && y > h ? fg : bg; });
}

TextureMaker::Texture TextureMaker::CornerTopRight(int size, Color fg, Color bg) {
    const int h = size / 2;
    return Make(size, FilterMode::Bilinear, [&](int x, int y) { return x > h && y > h ? fg : bg; });
}

TextureMaker::Texture TextureMaker::CornerBottomLeft(int size, Color fg, Color bg) {
    const int h = size / 2;
    return Make(size, FilterMode::Bilinear, [&](int x, int y) { return x < h && y < h ? fg : bg; });
}

TextureMaker::Texture TextureMaker::CornerBottomRight(int size, Color fg, Color bg) {
    const int h = size / 2;
    return Make(size, FilterMode::Bilinear, [&](int x, int y) { return x > h && y < h ? fg : bg; });
}

TextureMaker::Texture TextureMaker::Cross(int size, int thickness, Color fg, Color bg) {
    return Make(size, FilterMode::Bilinear, [&](int x, int y) {
        // At size 8 and thickness 1, pixel (2, 3) is 1 off the main diagonal and stays fg, while
        // (0, 4) is 4 away from both diagonals and is bg.
        return std::abs(x - y) > thickness && std::abs(x + y - size) > thickness ? bg : fg;
    });
}

}  // namespace kavo
