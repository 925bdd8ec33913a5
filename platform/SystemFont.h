// Glyphs of a system font face named by the engine ("Arial" and so on),
// resolved through fontconfig and rendered with FreeType.
#pragma once
#include <cstdint>
#include <vector>

namespace pf {

struct SystemFontRecord;
using SystemFont = SystemFontRecord*;

// Character codes are Windows-1252 bytes, 0 to 255.
struct GlyphBitmap {
    int width = 0, height = 0;   // pixels of the bitmap
    int originX = 0;             // pen to the bitmap's left edge
    int originY = 0;             // pen to the bitmap's bottom edge (y up)
    int advance = 0;             // pen advance in pixels
    std::vector<uint8_t> rows;   // one bit per pixel, bottom row first, rows padded to 32 bits
};

struct GlyphOutline {
    // Closed contours flattened to points, in em units (1 = the em square), y up.
    std::vector<std::vector<float>> contours;  // x0, y0, x1, y1, ...
    float blackBoxX = 0, blackBoxY = 0, originX = 0, originY = 0, advanceX = 0, advanceY = 0;
};

// height in pixels (cell height), width 0 lets the face choose, weight 100..900.
SystemFont openSystemFont(const char* face, int height, int width, int weight, bool italic);
void closeSystemFont(SystemFont font);
const char* systemFontFile(SystemFont font);  // the file fontconfig chose
bool glyphBitmap(SystemFont font, int code, GlyphBitmap& out);
bool glyphOutline(SystemFont font, int code, float deviation, GlyphOutline& out);

}  // namespace pf
