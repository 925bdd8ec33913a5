// A glyph texture of 16 x 16 cells of 16 pixels, cell 0 at the top left, each
// cell one colour.
#pragma once
#include <cstdlib>
#include <functional>

#include "core/DRImage.h"
#include "core/GLTexture.h"
#include "tests/support/Offscreen.h"

namespace test {

inline GLTexture* makeGlyphGrid(const std::function<Rgba(int cell)>& colourOf) {
    const int side = 256;
    auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(side) * side * 4));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Image rows run bottom first; cell rows count from the top.
            Rgba c = colourOf((15 - y / 16) * 16 + x / 16);
            uint8_t* p = pixels + (size_t(y) * side + size_t(x)) * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    DRImage image(side, side, pixels, true, false, true);
    return new GLTexture(image, false, false, GL_TEXTURE_2D);
}

}  // namespace test
