// Places rectangles of lightmap texels on 128 x 128 pages, in rows.
#pragma once
#include <vector>

namespace level {

struct AtlasSpot {
    int page = 0, x = 0, y = 0;
};

struct AtlasSize {
    int width = 0, height = 0;  // 1 to 128 each
};

// Where each rectangle goes, in the order given; the tallest are placed
// first so that the rows stay full. `pages` is set to the pages used.
std::vector<AtlasSpot> packLightmaps(const std::vector<AtlasSize>& sizes, int& pages);

}  // namespace level
