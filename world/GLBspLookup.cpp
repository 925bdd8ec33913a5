// What the level answers about points: cluster visibility and the light-grid
// cell. Real levels are not always consistent here (points in no cluster,
// clusters past the visibility rows, light volumes short of the grid), so
// every lookup is bounded and the gaps have a fixed answer.
#include <cmath>

#include "core/GLCamera.h"
#include "world/GLBsp.h"

namespace {
// Grey ambient and directed light from straight above (direction bytes 0, 0).
const GLBspLightCell kNeutralCell = {{128, 128, 128}, {128, 128, 128}, {0, 0}};

// Cell number along one axis: the position clamped into the bounds as the
// grid expects (at or past the top: one unit under it), then scaled.
int32_t cellAlong(float v, float mins, float maxs, float scale, int32_t count) {
    if (v < mins)
        v = mins;
    else if (v >= maxs)
        v = maxs - 1;
    const float t = (v - mins) * scale;
    if (!(t > 0)) return 0;  // also NaN
    return t < float(count) ? int32_t(t) : count - 1;
}
}  // namespace

bool GLBsp::clusterVisible(int32_t viewerCluster, int32_t cluster) const {
    if (!visBits || viewerCluster < 0 || viewerCluster >= visVectorCount) return true;
    if (cluster < 0 || int64_t(cluster) >= int64_t(visVectorSize) * 8) return true;
    const uint8_t row = visBits[size_t(viewerCluster) * size_t(visVectorSize) + size_t(cluster) / 8];
    return (row >> (cluster % 8)) & 1;
}

bool GLBsp::leafVisible(int32_t viewerCluster, int32_t leaf) const {
    if (!leaves.inRange(leaf) || leaves[leaf].cluster < 0) return false;
    return clusterVisible(viewerCluster, leaves[leaf].cluster);
}

bool GLBsp::isPointVisible(GLCamera* camera, float x, float y, float z) {
    const int leaf = findLeaf(x, y, z);
    if (leaf < 0) return true;
    return clusterVisible(camera ? camera->viewerCluster : -1, leaves[leaf].cluster);
}

const GLBspLightCell& GLBsp::lookupLightCell(float x, float y, float z) const {
    if (gridCount[0] <= 0 || gridCount[1] <= 0 || gridCount[2] <= 0) return kNeutralCell;
    const GLBspModel& b = gridBounds;
    const int64_t ix = cellAlong(x, b.mins[0], b.maxs[0], gridScale[0], gridCount[0]);
    const int64_t iu = cellAlong(y, b.mins[2], b.maxs[2], gridScale[1], gridCount[1]);
    const int64_t iy = cellAlong(-z, b.mins[1], b.maxs[1], gridScale[2], gridCount[2]);
    const int64_t cell = (iu * gridCount[2] + iy) * gridCount[0] + ix;
    return gridCells.inRange(cell) ? gridCells[int32_t(cell)] : kNeutralCell;
}
