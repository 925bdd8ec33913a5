#include <gtest/gtest.h>

#include "tests/world/BspFixture.h"
#include "town/SpotGroup.h"

namespace {

class SpotGroupLevel : public test::BspTest {};

// A room 0..1000 wide with a wall across x 480..520 that leaves z 800..1000 open.
TEST_F(SpotGroupLevel, LinesThroughARealLevel) {
    level::LevelBuilder b;
    test::addRoom(b, {0, 0, 0}, {1000, 200, 1000});
    b.addBox({480, 0, 0}, {520, 200, 800}, {});
    test::BspPtr bsp = load(build(b), "maps/spot.bsp");
    ASSERT_TRUE(bsp) << failure;
    SpotGroup group;
    group.level = bsp.get();
    EXPECT_FALSE(group.isLineClear(100, 30, 400, 900, 30, 400));   // through the wall
    EXPECT_FALSE(group.isLineClear(900, 30, 400, 100, 30, 400));   // and back
    EXPECT_TRUE(group.isLineClear(100, 30, 400, 400, 30, 400));    // short of it
    EXPECT_TRUE(group.isLineClear(100, 30, 900, 900, 30, 900));    // past its end
    EXPECT_TRUE(group.isLineClear(100, 30, 400, 400, 5000, 600));  // the target's height plays no part
}

}  // namespace
