#include <gtest/gtest.h>

#include "game/SpotGroup.h"

namespace {

// A level with one wall across x = wallX: a ray stops one unit before it.
struct WallLevel {
    float wallX;
    M3tVectorf lastStart, lastMove;

    void moveRay(M3tVectorf& point, const M3tVectorf& move) {
        lastStart = point;
        lastMove = move;
        const float endX = point.x + move.x;
        const bool crosses = (point.x < wallX) != (endX < wallX);
        if (!crosses) {
            point += move;
            return;
        }
        const float t = (wallX - 1 - point.x) / move.x;
        point += move * t;
    }
};

TEST(SpotGroupLine, ClearWhenTheRayStopsBeyondTheTarget) {
    WallLevel level{500, {}, {}};
    // Wall beyond the target: clear.
    EXPECT_TRUE(isGroundLineClear(level, 0, 40, 0, 300, 100));
    EXPECT_EQ(level.lastStart.y, 40.f);
    EXPECT_EQ(level.lastMove.x, 3000000.f);
    EXPECT_EQ(level.lastMove.y, 0.f);
    EXPECT_EQ(level.lastMove.z, 1000000.f);
    // Wall between: not clear, from either side.
    EXPECT_FALSE(isGroundLineClear(level, 0, 0, 0, 800, 0));
    EXPECT_FALSE(isGroundLineClear(level, 800, 0, 0, 0, 0));
    // Target just short of where the ray stops, and just past it.
    EXPECT_TRUE(isGroundLineClear(level, 0, 0, 0, 498, 0));
    EXPECT_FALSE(isGroundLineClear(level, 0, 0, 0, 499.5f, 0));
    // A point is never clear of itself: the ray goes nowhere.
    EXPECT_FALSE(isGroundLineClear(level, 10, 0, 10, 10, 10));
}

}  // namespace
