// Glyphs of a system font face named by the engine ("Arial" and so on),
// resolved through fontconfig and rendered with FreeType.
#pragma once
#include <cstdint>
#include <vector>

namespace pf {

struct SystemFontRecord;
using SystemFont = SystemFontRecord*;

// A glyph as glBitmap draws it: glBitmap(width, height, xorig, yorig, advance, 0, rows.data()).
// Rows are padded to 4 bytes, GL's default unpack alignment, most significant bit leftmost.
struct GlyphBitmap {
    int width = 0, height = 0;  // pixels; 0 x 0 for a glyph with no ink
    int xorig = 0;              // the pen is xorig pixels right of the bitmap's left edge
    int yorig = 0;              // the pen is yorig pixels above the bitmap's bottom edge
    int advance = 0;            // pen advance in pixels, to the right
    int stride = 0;             // bytes per row
    std::vector<uint8_t> rows;  // stride * height bytes, bottom row first
};

// A glyph outline in em units (1 = the em square), y up, pen at the origin.
struct GlyphOutline {
    // Closed polylines x0, y0, x1, y1, ...; the last point joins the first. Outer
    // contours and holes wind opposite ways.
    std::vector<std::vector<float>> contours;
    float blackBoxX = 0, blackBoxY = 0;  // size of the smallest box around the ink
    float originX = 0, originY = 0;      // that box's upper-left corner
    float advanceX = 0, advanceY = 0;    // pen advance
};

struct SystemFontMetrics {
    int ascent = 0, descent = 0;  // pixels above and below the baseline; their sum is the cell height
    float emPixels = 0;           // pixels per em: em units times this give the bitmap glyphs' scale
};

// A font as Windows creates one: height > 0 is the cell height in pixels, < 0 the
// em height, 0 a default; width is the average character width (0 lets the face
// choose); weight 1..1000 (0 normal, 700 bold); italic. A face fontconfig cannot
// match exactly gives its best match, with bold or slant synthesised when the
// family has none; null when no usable face exists or a size is beyond 4096.
SystemFont openSystemFont(const char* face, int height, int width, int weight, bool italic);
void closeSystemFont(SystemFont font);        // null is fine
const char* systemFontFile(SystemFont font);  // the file fontconfig chose
bool systemFontMetrics(SystemFont font, SystemFontMetrics& out);

// Codes are Windows-1252 bytes 0 to 255; control and undefined codes give glyphs
// with no ink but with their advance. False for a code outside 0..255 or a glyph
// the face cannot load.
bool glyphBitmap(SystemFont font, int code, GlyphBitmap& out);
// Curves are flattened to within deviation em units of the true outline; a
// deviation below 1/512 em, 0 included, means 1/512.
bool glyphOutline(SystemFont font, int code, float deviation, GlyphOutline& out);

}  // namespace pf
