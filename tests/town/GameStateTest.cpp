// The program's state put back between games in one process.
#include <gtest/gtest.h>

#include <cstring>

#include "game/ProgramState.h"
#include "town/GameState.h"
#include "town/HudMessages.h"

namespace {

// Dirties a wide spread of the program's globals, calls resetProgramState() once and checks that
// each is back at its start value. The values written first all differ from those start values, so
// a global the reset misses still holds its dirty value and fails its own line. Not every start
// value is zero: the map index goes back to -1, daylight to true and the run factors to 12 and 6.
TEST(ProgramState, ResetGivesBackTheProgramStartValues) {
    gPlayerHealth = 40;
    gPlayerPos.set(1, 2, 3);
    gDistrictKnown[3] = 1;
    gPolicemenAlive[1] = 2;
    gWitnessReports[2].pending = 1;
    gPendingEvent.position.set(4, 5, 6);
    // Any non-null pointer will do here; the test compares it with null and does not follow it.
    gBarmen[3][2] = reinterpret_cast<AIBarman*>(&gPlayerHealth);
    gSkinheadGangs[1].add(nullptr);
    gGameEnded = gGameEndReported = gShowdownStarted = 1;
    gStatusAlarm = 1;
    gSpeakerKind = 2;
    gMapNames[0] = strdup("maps/town.bsp");
    gMapCount = 1;
    gMapIndex = 0;
    gDaylight = false;
    gRunFactorForward = 7.0f;
    gRunFactorSide = 3.5f;
    gDifficulty = 2;
    std::strcpy(gStatusText, "text");
    gStatusShown = gStatusSticky = gPubOfferShown = gSpeechShown = 1;
    gStatusExpiry = gSpeechExpiry = 99;

    resetProgramState();

    EXPECT_EQ(gPlayerHealth, 0);
    EXPECT_EQ(gPlayerPos.x + gPlayerPos.y + gPlayerPos.z, 0);
    EXPECT_FALSE(gDistrictKnown[3]);
    EXPECT_EQ(gPolicemenAlive[1], 0);
    EXPECT_FALSE(gWitnessReports[2].pending);
    EXPECT_EQ(gPendingEvent.position.z, 0);
    EXPECT_EQ(gBarmen[3][2], nullptr);
    EXPECT_EQ(gSkinheadGangs[1].count, 0);
    EXPECT_FALSE(gGameEnded || gGameEndReported || gShowdownStarted);
    EXPECT_FALSE(gStatusAlarm);
    EXPECT_EQ(gSpeakerKind, 0);
    EXPECT_EQ(gMapNames[0], nullptr);
    EXPECT_EQ(gMapCount, 0);
    EXPECT_EQ(gMapIndex, -1);
    EXPECT_TRUE(gDaylight);
    // Not changed above, so this only pins the start value of 1.
    EXPECT_EQ(gGammaCopy, 1.0f);
    EXPECT_EQ(gRunFactorForward, 12.0f);
    EXPECT_EQ(gRunFactorSide, 6.0f);
    EXPECT_EQ(gDifficulty, 0);
    EXPECT_STREQ(gStatusText, "");
    EXPECT_FALSE(gStatusShown || gStatusSticky || gPubOfferShown || gSpeechShown);
    EXPECT_EQ(gStatusExpiry + gSpeechExpiry, 0);
}

}  // namespace
