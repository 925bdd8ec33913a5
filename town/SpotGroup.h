// A square where three people can stand about; its places join the town graph
// only where the level leaves a clear line to the neighbouring street places.
#pragma once

#include "core/M3tMath.h"
#include "town/VenueLayout.h"

class AIHuman;
class GLBsp;
struct Place;

// The ground line test: a ray from p1 at p1's height, sent along the ground
// direction to p2 and far past it; the line is clear when the level stops the
// ray beyond p2. Level is anything with moveRay(point, move) that moves the
// point as far as the level lets it.
template <class Level>
bool isGroundLineClear(Level& level, float x1, float y1, float z1, float x2, float z2) {
    M3tVectorf point(x1, y1, z1);
    const M3tVectorf move((x2 - x1) * 10000.0f, 0.0f, (z2 - z1) * 10000.0f);
    level.moveRay(point, move);
    const float rx = point.x - x1, rz = point.z - z1;
    const float tx = x2 - x1, tz = z2 - z1;
    return rx * rx + rz * rz > tx * tx + tz * tz;
}

inline constexpr int gSpotGroupSlots = kSpotGroupSlotCount;

struct SpotSlot {
    Place* place;
    float facing[3];
    AIHuman* occupant;  // null: free
};

class SpotGroup {
public:
    GLBsp* level = nullptr;
    int district = 0;
    SpotSlot slots[gSpotGroupSlots] = {};
    int nextFreeSlot = 0;  // -1: none known

    // A group without places or level, all slots free.
    SpotGroup() = default;
    // Anchored at the cell's north crossing; without it the group has no places.
    // A column or row of 11 stands for 10.
    SpotGroup(GLBsp* level, int district, int column, int row);

    // Null when every slot is taken.
    SpotSlot* reserveSlot(AIHuman* human);
    void releaseSlot(AIHuman* human);

    // isGroundLineClear through this group's level; y2 plays no part. Without a
    // level nothing stands in the way.
    bool isLineClear(float x1, float y1, float z1, float x2, float y2, float z2);
};
