#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIHuman.h"
#include "game/GameState.h"
#include "game/ProgramState.h"
#include "game/TownGraph.h"
#include "tests/gamekit/Humans.h"
#include "tests/gamekit/Town.h"
#include "world/GLBot.h"

namespace {

class HumanState : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        gamekit::useTownGraph();
    }
    gamekit::TownLists lists;
    gamekit::Journal journal;
};

TEST_F(HumanState, FullConstructorStandsOnTheHomePlaceFacingX) {
    std::unique_ptr<GLBot> body = gamekit::bareBody();
    AIHuman h(nullptr, body.get(), "Policeman0123456789", 2, 6, 4, lists.all);
    Place* home = gCellGrid[2][4][6][0];
    ASSERT_NE(home, nullptr);
    EXPECT_STREQ(h.name, "Policeman01234");  // at most 14 characters
    EXPECT_FLOAT_EQ(h.position.x, home->x);
    EXPECT_FLOAT_EQ(h.position.y, 30.0f);
    EXPECT_FLOAT_EQ(h.position.z, home->z);
    EXPECT_EQ(h.currentPlace, home);
    EXPECT_EQ(h.previousPlace, home);
    EXPECT_EQ(h.districtLists[2], &lists.lists[2]);
    EXPECT_EQ(h.roamingList, &lists.roaming());
    EXPECT_EQ(h.state, 0);
    EXPECT_EQ(h.savedState, 0);
    EXPECT_EQ(h.needsWaypoint, 1);
    EXPECT_FLOAT_EQ(body->m[12], home->x);
    EXPECT_FLOAT_EQ(body->m[14], home->z);
    // Model z up turned to world y up; facing along x.
    EXPECT_NEAR(body->m[0], 1.0f, 1e-6);
    EXPECT_NEAR(body->m[6], -1.0f, 1e-6);
}

}  // namespace
