#include "tools/level/LightmapAtlas.h"

#include <algorithm>
#include <numeric>

#include "tools/level/LevelFile.h"

namespace level {

std::vector<AtlasSpot> packLightmaps(const std::vector<AtlasSize>& sizes, int& pages) {
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (sizes[a].height != sizes[b].height) return sizes[a].height > sizes[b].height;
        return sizes[a].width > sizes[b].width;
    });
    std::vector<AtlasSpot> spots(sizes.size());
    pages = 0;
    int rowY = 0, rowHeight = 0, cursor = kLightmapSide;  // no row open yet
    for (size_t i : order) {
        const AtlasSize& s = sizes[i];
        if (cursor + s.width > kLightmapSide) {
            rowY += rowHeight;
            if (pages == 0 || rowY + s.height > kLightmapSide) ++pages, rowY = 0;
            rowHeight = s.height;
            cursor = 0;
        }
        spots[i] = {pages - 1, cursor, rowY};
        cursor += s.width;
    }
    return spots;
}

}  // namespace level
