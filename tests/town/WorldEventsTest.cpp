/*
 * Drives the town's event bookkeeping through its calls and reads the results back from globals.
 * Counted kills move the barmen's attitudes and, at set counts, raise district alarms, the pending
 * event or news; police deaths and witness reports fill per-district records marked by a pending
 * flag. News keeps the most important item, a lower level being more important, while the pending
 * event and a witness report simply keep the latest. As the state is global, each test starts from
 * a reset and clears pending flags by hand where it must tell a new report from an old one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ai/AIBarman.h"
#include "game/ProgramState.h"
#include "tests/gamekit/Humans.h"
#include "town/GameState.h"
#include "town/WorldEvents.h"

namespace {

class WorldEvents : public ::testing::Test {
protected:
    // The player's position is set before resetWorldEvents because the reset copies it into the
    // pending event's position.
    void SetUp() override {
        resetProgramState();
        gPlayerPos.set(100, 30, 200);
        resetWorldEvents();
    }
    void TearDown() override { resetProgramState(); }

    // The district's three barmen, all with one attitude.
    void staffPubs(int district, int attitude) {
        // gBarmen holds raw pointers while the fixture owns the barmen. Calling this again
        // destroys the previous barman in the assignment, so the gBarmen slot must be pointed at
        // the new one before any kill is counted.
        for (int p = 0; p < 3; ++p) {
            barmen[p] = std::make_unique<AIBarman>(lists.all);
            barmen[p]->district = district;
            barmen[p]->attitude = attitude;
            gBarmen[district][p] = barmen[p].get();
        }
    }
    // Needs staffPubs first: the three pointers are empty until then.
    void expectAttitudes(int attitude) {
        for (auto& barman : barmen) EXPECT_EQ(barman->attitude, attitude);
    }
    void expectEvent(int district, int id, int flag, const M3tVectorf& p) {
        EXPECT_TRUE(gPendingEvent.pending);
        EXPECT_EQ(gPendingEvent.district, district);
        EXPECT_EQ(gPendingEvent.id, id);
        EXPECT_EQ(gPendingEvent.flag, flag);
        EXPECT_EQ(gamekit::point(gPendingEvent.position), gamekit::point(p));
    }

    // Declared before the barmen, which are constructed with lists.all: members are destroyed in
    // reverse order, so the lists outlive them.
    gamekit::TownLists lists;
    std::unique_ptr<AIBarman> barmen[3];
};

TEST_F(WorldEvents, ResetGivesANewGame) {
    // Each value is first moved off what the reset should give, so a field the reset forgot would
    // show. The player is moved as well, to prove that the event position comes from where he
    // stands now and not from SetUp.
    gNewsLevel = 2;
    gPolicemenAlive[1] = 0;
    gPlayerKills[3] = gAntagonistKills[0] = gPoliceKilledByAntagonist[2] = 7;
    gDistrictAlarm[3] = gAntagonistAlarm[3] = gDistrictTurnsHostile[1] = 1;
    gWitnessReports[2].pending = gPoliceKilledReports[0].pending = gPoliceWipedOut.pending = 1;
    raiseEvent(1, 2, 1, 0, 0, 0);
    gPlayerPush.set(1, 0, 1);
    gPlayerPos.set(511, 30, -1279);
    resetWorldEvents();

    EXPECT_EQ(gNewsLevel, 9);
    EXPECT_EQ(gNewsDistrict, 0);
    // Three districts here but four in the next loop: police records are checked for districts 0
    // to 2, kill counts and alarms for 0 to 3.
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(gPolicemenAlive[d], 3);
        EXPECT_FALSE(gWitnessReports[d].pending);
        EXPECT_FALSE(gPoliceKilledReports[d].pending);
    }
    EXPECT_FALSE(gPoliceWipedOut.pending);
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(gPlayerKills[d] + gAntagonistKills[d] + gPoliceKilledByAntagonist[d], 0);
        EXPECT_FALSE(gDistrictAlarm[d] || gAntagonistAlarm[d]);
    }
    EXPECT_FALSE(gDistrictTurnsHostile[0] || gDistrictTurnsHostile[1]);
    EXPECT_FALSE(gPendingEvent.pending);
    EXPECT_EQ(gPendingEvent.flag, 0);
    EXPECT_EQ(gamekit::point(gPendingEvent.position), "511,30,-1279");
    EXPECT_EQ(gamekit::point(gPlayerPush), "0,0,0");
}

TEST_F(WorldEvents, EveryFifthPlayerKillSoursTheBarmenAndFromTheTenthAlarms) {
    staffPubs(1, AIBarman::FRIEND);
    for (int kill = 1; kill <= 15; ++kill) {
        SCOPED_TRACE(kill);
        // Cleared on each pass, so the check below sees only what this kill raised; otherwise the
        // event of kill 10 would still be pending at kill 11.
        gPendingEvent.pending = 0;
        countPlayerKill(1);
        EXPECT_EQ(gPlayerKills[1], kill);
        // Integer division gives the steps: kills 1 to 4 leave 0, kill 5 gives 1, kill 10 gives 2
        // and kill 15 gives 3.
        expectAttitudes(kill / 5);  // friend, neutral, hostile, Draxo's friend
        EXPECT_EQ(gDistrictAlarm[1] != 0, kill >= 10);
        // Kill 5 sours the barmen without an event; the event comes with the fifth kills from the
        // tenth on.
        if (kill == 10 || kill == 15)
            expectEvent(1, 0, 0, gPlayerPos);
        else
            EXPECT_FALSE(gPendingEvent.pending);
        EXPECT_FALSE(gDistrictTurnsHostile[0] || gDistrictTurnsHostile[1]);
    }
    // Neighbouring districts took nothing.
    EXPECT_EQ(gPlayerKills[0] + gPlayerKills[2], 0);
    EXPECT_FALSE(gDistrictAlarm[0] || gDistrictAlarm[2]);
    EXPECT_EQ(gNewsLevel, 9);
}

TEST_F(WorldEvents, TheTenthKillTurnsOnlyDistrictsTwoAndThreeHostile) {
    const struct {
        int district;
        bool hostile2, hostile3;
    } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.district);
        resetWorldEvents();
        for (int kill = 0; kill < 10; ++kill) countPlayerKill(c.district);
        // The array has two entries: index 0 belongs to district 2 and index 1 to district 3.
        EXPECT_EQ(gDistrictTurnsHostile[0] != 0, c.hostile2);
        EXPECT_EQ(gDistrictTurnsHostile[1] != 0, c.hostile3);
        EXPECT_TRUE(gDistrictAlarm[c.district]);
        expectEvent(c.district, 0, 0, gPlayerPos);
    }
}

TEST_F(WorldEvents, KillsOutsideTheTownAndEmptyPubsChangeNothing) {
    // No barmen yet: every fifth kill passes the empty pubs by.
    for (int kill = 0; kill < 10; ++kill) countPlayerKill(0);
    EXPECT_TRUE(gDistrictAlarm[0]);
    // Four is the largest kill step of any difficulty, so the alarm is due whatever the difficulty
    // is.
    for (int kill = 0; kill < 4; ++kill) countAntagonistKill(2);
    EXPECT_TRUE(gAntagonistAlarm[2]);

    resetWorldEvents();
    // Values just past both ends of 0..3 and far beyond them. Ten kills each would pass the
    // thresholds for alarms, events and news if they were counted.
    for (int d : {-1, 4, 1000, -1000}) {
        for (int kill = 0; kill < 10; ++kill) {
            countPlayerKill(d);
            countAntagonistKill(d);
        }
        reportPoliceKilled(d, nullptr, 1, 2, 3);
        reportToPolice(d, nullptr, 1, 2, 3, 1);
    }
    for (int d = 0; d < 4; ++d) EXPECT_EQ(gPlayerKills[d] + gAntagonistKills[d], 0);
    EXPECT_EQ(gNewsLevel, 9);
    EXPECT_FALSE(gPendingEvent.pending);
    EXPECT_FALSE(gPoliceWipedOut.pending);
}

TEST_F(WorldEvents, DraxosKillStepFollowsTheDifficulty) {
    // Difficulties outside 0..2 take the same step as 2.
    const struct { int difficulty, step; } cases[] = {{0, 2}, {1, 3}, {2, 4}, {7, 4}, {-1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        resetWorldEvents();
        gDifficulty = c.difficulty;
        staffPubs(3, AIBarman::ANTAGONIST_FRIEND);
        for (int kill = 1; kill <= c.step; ++kill) {
            // Checked before each kill, so the alarm has to come exactly at the step and not
            // earlier.
            EXPECT_FALSE(gAntagonistAlarm[3]);
            countAntagonistKill(3);
        }
        EXPECT_TRUE(gAntagonistAlarm[3]);
        expectAttitudes(AIBarman::HOSTILE);
        EXPECT_EQ(gNewsLevel, 4);
        EXPECT_EQ(gNewsDistrict, 3);
    }
}

TEST_F(WorldEvents, DraxosKillsOnNormalSweetenTheBarmenEveryThird) {
    gDifficulty = 1;
    staffPubs(1, AIBarman::ANTAGONIST_FRIEND);
    for (int kill = 1; kill <= 9; ++kill) {
        SCOPED_TRACE(kill);
        countAntagonistKill(1);
        expectAttitudes(3 - kill / 3);  // hostile at 3, neutral at 6, friend at 9
        EXPECT_EQ(gAntagonistAlarm[1] != 0, kill >= 3);
        // Every kill posts 7, which never covers the more important 4.
        EXPECT_EQ(gNewsLevel, kill >= 3 ? 4 : 7);
        EXPECT_EQ(gNewsDistrict, 1);
    }
    // This kill posts level 7 for district 0, which loses to the standing 4, so the district must
    // stay 1 along with the level.
    countAntagonistKill(0);
    EXPECT_EQ(gNewsLevel, 4);
    EXPECT_EQ(gNewsDistrict, 1);
    EXPECT_FALSE(gPendingEvent.pending);
}

TEST_F(WorldEvents, NewsOfEqualImportanceReplacesLesserNeverDoes) {
    // Level and district change together or not at all: 7 replaces 7, 8 is dropped, 0 replaces 7,
    // and 1 is dropped again.
    postNews(7, 1);
    postNews(7, 2);
    EXPECT_EQ(gNewsLevel, 7);
    EXPECT_EQ(gNewsDistrict, 2);
    postNews(8, 3);
    EXPECT_EQ(gNewsLevel, 7);
    EXPECT_EQ(gNewsDistrict, 2);
    postNews(0, 3);
    postNews(1, 0);
    EXPECT_EQ(gNewsLevel, 0);
    EXPECT_EQ(gNewsDistrict, 3);
}

TEST_F(WorldEvents, TheThirdDeadPoliceman) {
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(gPoliceWipedOut.pending);
        gPoliceKilledReports[2].pending = 0;
        // The x coordinate carries the number of the death, so the position in gPoliceWipedOut
        // shows that the third one filled it.
        reportPoliceKilled(2, nullptr, float(n), 30, -9000);
        EXPECT_TRUE(gPoliceKilledReports[2].pending);
        EXPECT_EQ(gPoliceKilledReports[2].killer, nullptr);
        EXPECT_EQ(gPoliceKilledReports[2].position.x, float(n));
        EXPECT_EQ(gPolicemenAlive[2], 3 - n);
    }
    EXPECT_TRUE(gPoliceWipedOut.pending);
    EXPECT_EQ(gPoliceWipedOut.killer, nullptr);
    EXPECT_EQ(gPoliceWipedOut.district, 2);
    EXPECT_EQ(gamekit::point(gPoliceWipedOut.position), "3,30,-9000");
    EXPECT_EQ(gNewsLevel, 9);  // the player's kills make no news
    EXPECT_EQ(gPoliceKilledByAntagonist[2], 0);
    EXPECT_EQ(gPolicemenAlive[0] + gPolicemenAlive[1], 6);

    // A second report of one death neither goes below none nor wipes out again.
    gPoliceWipedOut.pending = 0;
    reportPoliceKilled(2, nullptr, 4, 30, -9000);
    EXPECT_EQ(gPolicemenAlive[2], 0);
    EXPECT_FALSE(gPoliceWipedOut.pending);
    EXPECT_TRUE(gPoliceKilledReports[2].pending);

    // District 3 has no police.
    reportPoliceKilled(3, nullptr, 0, 0, 0);
    EXPECT_FALSE(gPoliceWipedOut.pending);
}

TEST_F(WorldEvents, PolicemenDraxoKilledMakeNews) {
    gamekit::Journal journal;
    gamekit::RecordingHuman draxo(journal, "Draxo", lists.all), skinhead(journal, "Skinhead", lists.all);
    // Only his address is compared: he stands in for Draxo.
    gAntagonist = reinterpret_cast<AIDraxo*>(&draxo);

    // One of district 1's three deaths is the skinhead's. Draxo makes the last kill and is named
    // as the killer, yet the news stays at 6, because level 3 takes all three deaths being his, as
    // in district 0 below.
    reportPoliceKilled(1, &skinhead, 0, 0, 0);
    EXPECT_EQ(gNewsLevel, 9);
    reportPoliceKilled(1, &draxo, 0, 0, 0);
    reportPoliceKilled(1, &draxo, 0, 0, 0);
    EXPECT_EQ(gPoliceWipedOut.killer, &draxo);
    EXPECT_EQ(gPoliceKilledByAntagonist[1], 2);
    EXPECT_EQ(gNewsLevel, 6);
    EXPECT_EQ(gNewsDistrict, 1);
    for (int n = 1; n <= 3; ++n) {
        reportPoliceKilled(0, &draxo, 0, 0, 0);
        EXPECT_EQ(gNewsLevel, n < 3 ? 6 : 3);
        // Already true at the first death: news of equal level 6 moves the district from 1 to 0.
        EXPECT_EQ(gNewsDistrict, 0);
    }
}

TEST_F(WorldEvents, WitnessReportsFillTheirDistrictOnly) {
    gamekit::Journal journal;
    gamekit::RecordingHuman shooter(journal, "Skinhead", lists.all);
    reportToPolice(1, &shooter, 5, 30, 6, 1);
    EXPECT_TRUE(gWitnessReports[1].pending);
    EXPECT_EQ(gWitnessReports[1].shooter, &shooter);
    EXPECT_EQ(gWitnessReports[1].arrest, 1);
    EXPECT_EQ(gamekit::point(gWitnessReports[1].position), "5,30,6");
    // A newer report overwrites the pending one.
    reportToPolice(1, nullptr, 7, 30, 8, 0);
    EXPECT_EQ(gWitnessReports[1].shooter, nullptr);
    EXPECT_EQ(gWitnessReports[1].arrest, 0);
    EXPECT_EQ(gamekit::point(gWitnessReports[1].position), "7,30,8");
    reportToPolice(3, nullptr, 0, 0, 0, 1);
    EXPECT_FALSE(gWitnessReports[0].pending || gWitnessReports[2].pending);

    // The event has a single slot without ranking, so the second call replaces the first while it
    // is still pending.
    raiseEvent(2, 1, 1, 1, 2, 3);
    raiseEvent(0, 0, 0, 4, 5, 6);
    expectEvent(0, 0, 0, M3tVectorf(4, 5, 6));
}

TEST_F(WorldEvents, PushPointsAlongTheGroundAwayFromTheCharacter) {
    // The player stands at (100, 30, 200). The push is the unit vector from the character to him
    // on the ground, times force and factor. In the last case z differs by 200 - 210 = -10, so the
    // unit is -1 and the push -1 x 1 x 0.5 = -0.5. In the first there is no direction, and the
    // push is zero.
    const struct {
        float x, y, z, force, factor;
        const char* push;
    } cases[] = {
        {100, 500, 200, 3, 2, "0,0,0"},  // on the player's ground point, any height
        {97, 30, 196, 2, 5, "6,0,8"},    // (3, 4) away: unit (0.6, 0.8) x 10
        {100, 0, 210, 1, 0.5f, "0,0,-0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.push);
        // Starting from nines shows that the push is overwritten, not added to, even when the
        // result is zero.
        gPlayerPush.set(9, 9, 9);
        pushPlayer(c.x, c.y, c.z, c.force, c.factor);
        EXPECT_EQ(gamekit::point(gPlayerPush), c.push);
    }
}

}  // namespace
