// Places rectangles of lightmap texels on 128 x 128 pages, in rows.
#pragma once
#include <vector>

namespace level {

struct AtlasSpot {
    int page = 0, x = 0, y = 0;
};

struct AtlasSize {
    int width = 0, height = 0;  // 1 to 128 each
    // Rectangles of different keys never share a page, so that the faces of
    // one picture take few lightmaps and a lightmap few pictures; within a key
    // those of one group are placed together, in rows of their own.
    int key = 0, group = 0;
};

// Where each rectangle goes, in the order given: by key, then by group, the
// tallest first so that the rows stay full. `pages` is set to the pages used.
std::vector<AtlasSpot> packLightmaps(const std::vector<AtlasSize>& sizes, int& pages);

}  // namespace level
