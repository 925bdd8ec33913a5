// The pictures of the archive, painted in code: the font grid, the title
// screens, the sky, the asphalt, the muzzle flash, the weapons' metal and the
// crosshairs with their alpha pictures, and the signs of the town.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/standin/Canvas.h"
#include "tools/standin/Lettering.h"

namespace standin {

std::vector<uint8_t> jpegOf(const Canvas& picture, int quality = 92);
std::vector<uint8_t> pngOf(const Canvas& picture);

// The textured font's grid: 16 x 16 cells of 16 pixels, white ink on black;
// cell i holds code i + 32 (the font draws code c from cell c - 32), so codes
// 32 to 255 fill the first 14 rows and the last two rows stay empty.
constexpr int kFontCell = 16;
constexpr int kFontGlyphHeight = 14;  // ascent + descent of the grid's glyphs
Canvas fontGrid(const Lettering& glyphs);

// Five title screens, each a town scene with the title over it.
constexpr int kTitleScreens = 5;
constexpr int kTitleWidth = 600, kTitleHeight = 450;  // inside the 640 x 480 window
constexpr int kTitleGlyphHeight = 96;
Canvas titleScreen(int index, const Lettering& title);

// The half sky box shows this one picture on its top and on its four sides,
// the sides with the picture's bottom row on the horizon; it wraps left to
// right, as the sides go round.
Canvas skyPicture();
// Road surface that tiles both ways.
Canvas asphaltPicture();
// A soft grey flame whose edges are black: the flash takes its alpha from it.
Canvas firePicture();
Canvas blackMetalPicture();

// The red crosshair picture of a size, and the alpha picture that cuts the
// cross out of it: level 0 is the widest, least accurate cross, 100 the
// tightest.
Canvas crosshairPicture(int size);
Canvas crosshairMask(int level, int size);

// A sign's board: the words in light capitals, centred on a dark board in a
// light frame, readable from across a street.
constexpr int kSignPictureWidth = 256, kSignPictureHeight = 128;
constexpr int kSignGlyphHeight = 72;
Canvas signPicture(const std::string& words, const Lettering& glyphs);

}  // namespace standin
