/*
 * Answers whether the ground line between two points is clear; without a level it is.
 */
#include "game/SpotGroup.h"

#include "world/GLBsp.h"

bool SpotGroup::isLineClear(float x1, float y1, float z1, float x2, float, float z2) {
    if (!level) return true;
    return isGroundLineClear(*level, x1, y1, z1, x2, z2);
}
