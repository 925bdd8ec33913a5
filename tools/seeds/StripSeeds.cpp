// Seeds of the strip generator: four setting bytes, then the triangles.
#include "tools/seeds/Seeds.h"

namespace seeds {
namespace {

// Settings: cache size, flags (1 stitch, 2 restart, 4 lists only), minimum
// strip size, layout (bit 0: two bytes an index; above it the vertex range).
std::vector<uint8_t> header(uint8_t cache, uint8_t flags, uint8_t minSize, uint8_t layout) {
    return {cache, flags, minSize, layout};
}

// The low byte goes first: 65500 is written as 220 and then 255. Without wide only the low byte is
// kept, so the index must be below 256; the 12 by 12 grid ends at 143.
void put(std::vector<uint8_t>& out, int v, bool wide) {
    out.push_back(uint8_t(v));
    if (wide) out.push_back(uint8_t(v >> 8));
}

// The vector comes in with the setting bytes already in it, and the triangles are added after
// them.
std::vector<uint8_t> grid(int w, int h, std::vector<uint8_t> out, bool wide, int base = 0) {
    for (int r = 0; r + 1 < h; ++r)
        for (int c = 0; c + 1 < w; ++c) {
            // The corners of one cell: a and b in this row, d and e below them. The two triangles
            // share the edge from b to d; in a grid 12 wide the first cell gives 0, 12, 1 and 1,
            // 12, 13.
            const int a = base + r * w + c, b = a + 1, d = a + w, e = d + 1;
            for (int v : {a, d, b, b, d, e}) put(out, v, wide);
        }
    return out;
}

}  // namespace

Seeds stripSeeds() {
    Seeds s;
    s.push_back({"grid-stitched", grid(12, 12, header(16, 1, 0, 0xff), false)});
    s.push_back({"grid-separate", grid(10, 6, header(24, 0, 0, 0xff), false)});
    s.push_back({"grid-restart", grid(9, 9, header(16, 3, 0, 0xff), false)});
    s.push_back({"grid-lists", grid(7, 7, header(24, 5, 0, 0xff), false)});
    s.push_back({"grid-short", grid(8, 8, header(24, 1, 12, 0xff), false)});
    // The 36 vertices run from 65500 to 65535, the largest index that two bytes can hold.
    s.push_back({"grid-high", grid(6, 6, header(16, 0, 0, 1), true, 65500)});
    std::vector<uint8_t> fan = header(16, 1, 0, 0xff);
    // The remainder brings the rim back to its start: k = 12 gives the triangle 0, 12, 1, which
    // closes the fan.
    for (int k = 1; k <= 12; ++k) fan.insert(fan.end(), {0, uint8_t(k), uint8_t(k % 12 + 1)});
    s.push_back({"closed-fan", fan});
    std::vector<uint8_t> cube = header(16, 0, 0, 0xff);
    cube.insert(cube.end(), {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                             2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
    s.push_back({"cube", cube});
    std::vector<uint8_t> crowded = header(20, 1, 3, 14);
    for (int i = 0; i < 300; ++i) crowded.push_back(uint8_t(i * 37 + i / 7));
    s.push_back({"crowded", crowded});
    return s;
}

}  // namespace seeds
