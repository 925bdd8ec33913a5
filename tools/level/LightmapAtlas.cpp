/*
 * Sorts the rectangles and lays them left to right in rows, opening a new row or page when the
 * next one does not fit. Spots are written back by original index, so the caller's order survives
 * the sort.
 */
#include "tools/level/LightmapAtlas.h"

#include <algorithm>
#include <numeric>

#include "tools/level/LevelFile.h"

namespace level {

std::vector<AtlasSpot> packLightmaps(const std::vector<AtlasSize>& sizes, int& pages) {
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const AtlasSize &x = sizes[a], &y = sizes[b];
        if (x.key != y.key) return x.key < y.key;
        if (x.group != y.group) return x.group < y.group;
        if (x.height != y.height) return x.height > y.height;
        return x.width > y.width;
    });
    std::vector<AtlasSpot> spots(sizes.size());
    pages = 0;
    int rowY = 0, rowHeight = 0, cursor = 0;
    const AtlasSize* last = nullptr;
    for (size_t i : order) {
        const AtlasSize& s = sizes[i];
        if (!last || s.key != last->key) {
            ++pages, rowY = 0, cursor = 0;
            // The first rectangle sets the row's height; a taller one, as a new group may bring,
            // needs a new row.
            rowHeight = s.height;
        } else if (s.height > rowHeight || cursor + s.width > kLightmapSide) {
            rowY += rowHeight;
            // A row at 100 cannot take height 30, since 130 passes 128.
            if (rowY + s.height > kLightmapSide) ++pages, rowY = 0;
            rowHeight = s.height;
            cursor = 0;
        }
        spots[i] = {pages - 1, cursor, rowY};
        cursor += s.width;
        last = &s;
    }
    return spots;
}

}  // namespace level
