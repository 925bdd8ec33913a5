// Draxo: tuning by difficulty, memory of sightings, choice of pubs, the hours
// that pass at once, fire, hits, evasion and the states of the hunt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/AIDraxo.h"
#include "ai/AIPoliceman.h"
#include "ai/AIPopulation.h"
#include "core/DRZipFile.h"
#include "platform/Headless.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "tests/gamekit/GameTest.h"
#include "tests/gamekit/TownChecks.h"
#include "tests/support/Offscreen.h"
#include "tests/world/BspFixture.h"
#include "tools/level/LevelBuilder.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/PubRecord.h"
#include "town/TownGraph.h"
#include "town/WorldEvents.h"
#include "world/GLBot.h"
#include "world/GLBspLoader.h"

namespace {

// Every Draxo test builds the graph afresh: the pubs add their places to it.
class DraxoTest : public gamekit::GameTest {
protected:
    static void TearDownTestSuite() { buildTownGraph(); }

    void SetUp() override {
        GameTest::SetUp();
        buildTownGraph();
        resetHunterState();
        resetWorldEvents();
        gDifficulty = 1;
        gRifleClipSize = 5;
        gDay = 1;
        gHour = 14;
        gDaylight = true;
        for (int d = 0; d < kDistrictCount; ++d)
            for (int p = 0; p < kPubsPerDistrict; ++p) {
                pf::scriptRandom({0, 0});
                pubRecords.push_back(
                    std::make_unique<PubRecord>(d, p, 1, gPubCells[d][p].column, gPubCells[d][p].row, 0));
                table[d][p] = pubRecords.back().get();
                table[d][p]->barmanBack();
            }
        pf::scriptRandom({});
    }
    void TearDown() override {
        lists.roaming().count = 0;
        draxo.reset();
        GameTest::TearDown();
    }

    // Rolls of the construction: the hunter's rounds, the house room, the two
    // stand-off draws and the money.
    AIDraxo& make(std::vector<int> rolls = {99, 0, 0, 0, 0}) {
        pf::scriptRandom(rolls);
        draxo =
            std::make_unique<AIDraxo>(nullptr, body.get(), "Draxo", 2, 6, 4, 0, nullptr, &registry, lists.all, table);
        pf::scriptRandom({});
        lists.roaming().add(draxo.get());
        gAntagonist = draxo.get();
        return *draxo;
    }
    // The player ahead of him (he faces +x) at the given distance.
    void playerAhead(float distance) { gPlayerPos = draxo->position + M3tVectorf(distance, 0, 0); }
    void playerBehind(float distance) { gPlayerPos = draxo->position - M3tVectorf(distance, 0, 0); }
    void frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) draxo->update(nullptr, dt);
    }

    std::unique_ptr<GLBot> body = gamekit::bareBody();
    AIPopulation registry{nullptr};
    std::vector<std::unique_ptr<PubRecord>> pubRecords;
    PubRecord* table[kDistrictCount][kPubsPerDistrict] = {};
    std::unique_ptr<AIDraxo> draxo;
};

// ---- creation and tuning -----------------------------------------------------------

struct Creation {
    int difficulty, health, skill, depth;
    float routeRun, chase;
    int firstMin, firstMax;
};

class DraxoCreation : public DraxoTest, public ::testing::WithParamInterface<Creation> {};

TEST_P(DraxoCreation, TakesTheDifficultysValues) {
    const Creation c = GetParam();
    gDifficulty = c.difficulty;
    const int firstRange = c.firstMax - c.firstMin;
    AIDraxo& d = make({99, 0, 0, firstRange, 0});
    EXPECT_EQ(d.health, c.health);
    EXPECT_EQ(d.skill, c.skill);
    EXPECT_EQ(d.searchDepth, c.depth);
    EXPECT_FLOAT_EQ(d.baseRunSpeed, c.routeRun);
    EXPECT_FLOAT_EQ(d.runSpeed, c.chase);
    EXPECT_FLOAT_EQ(d.standoffDelay, c.firstMin / 10.0f);
    EXPECT_FLOAT_EQ(d.standoffTimer, c.firstMin / 10.0f);
    EXPECT_FLOAT_EQ(d.sidestepDelay, c.firstMax / 10.0f);
    EXPECT_EQ(d.money, 500);
    EXPECT_EQ(d.rounds, 0);
    EXPECT_EQ(d.reserveRounds, 0);
    EXPECT_EQ(d.state, AIDraxo::STATE_HOME);
    EXPECT_EQ(d.active, 1);
    EXPECT_EQ(d.lastEventPub, -1);
    EXPECT_FLOAT_EQ(gDraxoTuning.currentSight, gDraxoTuning.sightDayCalm);
    EXPECT_EQ(registry.hunters.count(), 1);
    EXPECT_FALSE(d.homeRouteA.empty());
    EXPECT_FALSE(d.homeRouteB.empty());
    EXPECT_EQ(d.homeRouteA.back(), gGates21[6]);
    EXPECT_EQ(d.homeRouteB.back(), gGates23[8]);
}

INSTANTIATE_TEST_SUITE_P(Difficulties, DraxoCreation,
                         ::testing::Values(Creation{0, 300, 100, 3, 260, 230, 30, 50},
                                           Creation{1, 450, 120, 5, 280, 250, 20, 40},
                                           Creation{2, 600, 140, 7, 300, 270, 10, 30}));

TEST_F(DraxoTest, HouseRoomAndMoneyFollowTheRolls) {
    AIDraxo& first = make({99, 48, 0, 0, 50});
    EXPECT_EQ(first.houseRoom, gAntagonistStartPlaces[0][0]);
    EXPECT_EQ(first.money, 1000);
    EXPECT_FLOAT_EQ(first.position.x, gAntagonistStartPlaces[0][0]->x);
    EXPECT_FLOAT_EQ(first.position.y, 30.0f);
    lists.roaming().count = 0;
    AIDraxo& second = make({99, 49, 0, 0, 0});
    EXPECT_EQ(second.houseRoom, gAntagonistStartPlaces[0][1]);
}

// ---- memory of sightings -------------------------------------------------------------

TEST_F(DraxoTest, SightingsStayNewestFirstAndTheOldestFallsOut) {
    AIDraxo& d = make();
    Place* street = gCellGrid[2][4][6][1];
    const M3tVectorf at(street->x, 30, street->z);
    d.frustration = 80;
    d.rememberSighting(at, 2, 10, false, 0, -1);
    EXPECT_FLOAT_EQ(d.frustration, 30);
    d.rememberSighting(at, 2, 11, false, 0, -1);  // the hour after: dropped
    d.rememberSighting(at, 2, 9, false, 0, -1);   // same day, earlier: dropped too
    EXPECT_EQ(d.countSightings(), 1);
    d.rememberSighting(at, 2, 14, false, 0, -1);
    d.rememberSighting(at, 1, 20, true, 1, 2);
    d.rememberSighting(at, 3, 8, true, 3, 0);
    d.rememberSighting(at, 2, 12, true, 0, 1);
    ASSERT_EQ(d.countSightings(), 5);
    const int days[5] = {3, 2, 2, 2, 1}, hours[5] = {8, 14, 12, 10, 20};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(d.sightings[i].day, days[i]) << i;
        EXPECT_EQ(d.sightings[i].hour, hours[i]) << i;
    }
    EXPECT_EQ(d.sightings[1].place, street);
    d.rememberSighting(at, 1, 5, true, 2, 2);  // older than all five
    EXPECT_EQ(d.sightings[4].day, 1);
    EXPECT_EQ(d.sightings[4].hour, 20);
    // A newer tip from a pub already listed moves its record forward.
    d.rememberSighting(at, 4, 1, true, 1, 2);
    EXPECT_EQ(d.countSightings(), 5);
    EXPECT_EQ(d.sightings[0].day, 4);
    EXPECT_EQ(d.sightings[0].pub, 2);
    EXPECT_EQ(d.sightings[1].day, 3);
}

TEST_F(DraxoTest, SightingToCheckByCountAndRoll) {
    AIDraxo& d = make();
    struct Case {
        int count, roll, index;
    };
    const Case cases[] = {{5, 39, 0}, {5, 40, 1}, {5, 79, 2}, {5, 91, 3}, {5, 92, 4}, {4, 49, 0}, {4, 89, 2},
                          {4, 90, 3}, {3, 60, 1}, {3, 90, 2}, {2, 69, 0}, {2, 70, 1}, {1, 99, 0}};
    for (const Case& c : cases) {
        for (int i = 0; i < AIDraxo::kSightings; ++i) d.sightings[i].day = i < c.count ? 1 : 0;
        pf::scriptRandom({c.roll - 1});
        EXPECT_EQ(d.chooseSightingToCheck(), c.index) << c.count << " " << c.roll;
    }
}

// ---- pubs --------------------------------------------------------------------------------

TEST_F(DraxoTest, PubHoursByDistrict) {
    struct Case {
        int district, hour, minute;
        bool open;
    };
    const Case cases[] = {{2, 12, 0, true},   {2, 3, 59, true},  {2, 4, 0, false},  {2, 11, 59, false},
                          {1, 11, 29, false}, {1, 11, 30, true}, {3, 11, 30, true}, {0, 11, 0, true},
                          {0, 2, 0, true},    {0, 3, 0, false},  {4, 14, 0, false}};
    for (const Case& c : cases) {
        gMinute = c.minute;
        EXPECT_EQ(AIDraxo::isOpenAt(c.district, c.hour), c.open) << c.district << " " << c.hour;
    }
}

TEST_F(DraxoTest, DistrictWeightsGrowWithTheDaysUpToTheCap) {
    gDifficulty = 0;
    AIDraxo& d = make();
    d.goalDistrict = -1;
    // Day 1: every draw without the stay flag is in district 2.
    pf::scriptRandom({0, 0});
    ASSERT_TRUE(d.choosePubToVisit(1, 14, 0, false));
    EXPECT_EQ(d.nextPubDistrict, 2);
    // Easy, day 17: home weight 24; day 18: 25, and so on capped at 25.
    struct Case {
        int day, roll, district;
    };
    const Case cases[] = {{17, 24, 1}, {17, 23, 0}, {18, 24, 0}, {40, 25, 1}, {40, 49, 1}, {40, 50, 3}, {40, 75, 2}};
    for (const Case& c : cases) {
        pf::scriptRandom({c.roll - 1, 0});
        ASSERT_TRUE(d.choosePubToVisit(c.day, 14, 0, false)) << c.day << " " << c.roll;
        EXPECT_EQ(d.nextPubDistrict, c.district) << c.day << " " << c.roll;
        EXPECT_EQ(d.nextPub, 0);
    }
}

// Draws that keep landing on the goal pub (the one every draw falls through
// to) are redrawn a bounded number of times, then the try fails; the other
// pub drawn only after a thousand of them is never reached.
TEST_F(DraxoTest, PubChoiceEndsWhenOnlyTheGoalPubCanBeDrawn) {
    AIDraxo& d = make();
    d.goalDistrict = 2;
    d.goalPub = 2;
    for (uint8_t& preferred : d.pubPreferred[2]) preferred = 1;  // no roll for the wish
    table[2][0]->closed = 1;
    std::vector<int> rolls(1000, 99);  // each a pub roll of 100: the goal pub
    rolls.push_back(39);               // 40: pub 1
    pf::scriptRandom(rolls);
    EXPECT_FALSE(d.choosePubToVisit(1, 14, 0, true));
    pf::scriptRandom({});
    // A closed district by his timetable ends the choice.
    EXPECT_FALSE(d.choosePubToVisit(1, 8, 0, false));
}

TEST_F(DraxoTest, ReadyToHuntUnlessAPolicemanStandsNearHome) {
    AIDraxo& d = make();
    gamekit::RecordingHuman& cop = add("Cop", kRoamingList, 0, 0);
    cop.isPoliceman = 1;
    cop.at(d.position.x + 2999, d.position.z + 2999);
    EXPECT_FALSE(d.isReadyToHunt(0.5f));  // the timer first
    EXPECT_FALSE(d.isReadyToHunt(0.6f));
    cop.at(d.position.x + 3000, d.position.z + 3000);
    EXPECT_FALSE(d.isReadyToHunt(0.5f));
    EXPECT_TRUE(d.isReadyToHunt(0.6f));
    d.health = gDraxoTuning.huntHealth - 1;
    EXPECT_FALSE(d.isReadyToHunt(2.0f));
}

// ---- hours that pass at once -----------------------------------------------------------

TEST_F(DraxoTest, KeepHimServiceHoldsAVisitForThreeHours) {
    AIDraxo& d = make();
    gHour = 13;
    table[2][1]->keepHimService = 1;
    // District roll, pub roll (pub 1); the visit takes three hours: he is in the pub at the end.
    pf::scriptRandom({0, 40});
    d.simulateHours(3);
    EXPECT_EQ(d.state, AIDraxo::STATE_PUB);
    EXPECT_EQ(d.step, 1);
    EXPECT_EQ(d.goalPub, 1);
    EXPECT_EQ(d.leaveTime, pf::wallClockSeconds() + 60);
    EXPECT_EQ(table[2][1]->antagonistPresent, 1);

    // Without the service the visit takes two and he goes home in the third.
    table[2][1]->keepHimService = 0;
    d.placeAtHome();
    EXPECT_EQ(table[2][1]->antagonistPresent, 0);
    d.goalPub = 2;
    pf::scriptRandom({0, 40, 99});
    d.simulateHours(3);
    EXPECT_EQ(d.state, AIDraxo::STATE_HOME);
    EXPECT_EQ(table[2][1]->lastVisitHour, 13);
}

TEST_F(DraxoTest, SimulatedNightCrossesMidnight) {
    AIDraxo& d = make();
    gHour = 23;
    d.setState(AIDraxo::STATE_WALK_ROUTE);
    d.moveMode = AIDraxo::MOVE_PUB;
    d.goalDistrict = 2;
    d.goalPub = 2;
    // 23:00: roll, district, pub 1; 01:00 of the next day: roll, district 2, pub 0; 03:00: home.
    pf::scriptRandom({0, 0, 40, 0, 99, 0, 99});
    d.simulateHours(6);
    EXPECT_EQ(table[2][2]->lastVisitDay, 1);
    EXPECT_EQ(table[2][2]->lastVisitHour, 23);
    EXPECT_EQ(table[2][1]->lastVisitDay, 1);
    EXPECT_EQ(table[2][1]->lastVisitHour, 23);
    EXPECT_EQ(table[2][0]->lastVisitDay, 2);
    EXPECT_EQ(table[2][0]->lastVisitHour, 1);
    EXPECT_EQ(d.state, AIDraxo::STATE_HOME);
}

TEST_F(DraxoTest, SimulatedKillLeavesTheVictimDeadAndReportsAPoliceman) {
    AIDraxo& d = make();
    d.setState(AIDraxo::STATE_WALK_ROUTE);
    d.moveMode = AIDraxo::MOVE_INVESTIGATE;
    d.frustration = 500;
    gamekit::RecordingHuman& cop = add("Cop", kRoamingList, d.position.x + 100, d.position.z + 100);
    cop.isPoliceman = 1;
    cop.district = 2;
    d.simulateHours(1);
    EXPECT_EQ(cop.dead, 1);
    EXPECT_EQ(cop.health, 0);
    EXPECT_EQ(gPolicemenAlive[2], 2);
    EXPECT_EQ(gPoliceKilledReports[2].pending, 1);
    EXPECT_EQ(gAntagonistKills[2], 1);
    EXPECT_EQ(d.state, AIDraxo::STATE_HOME);
}

// The policeman killed while the hours pass at once leaves a partner who
// knows it, as one shot dead in the street does.
TEST_F(DraxoTest, SimulatedKillOfAPolicemanTellsHisPartner) {
    AIDraxo& d = make();
    d.setState(AIDraxo::STATE_WALK_ROUTE);
    d.moveMode = AIDraxo::MOVE_INVESTIGATE;
    d.frustration = 500;
    std::unique_ptr<GLBot> bodies[2] = {gamekit::bareBody(), gamekit::bareBody()};
    std::unique_ptr<AIPoliceman> cops[2];
    for (int i = 0; i < 2; ++i)
        cops[i] = std::make_unique<AIPoliceman>(nullptr, bodies[i].get(), "Cop", 2, 6, 4, nullptr, &registry, lists.all,
                                                false, 0.0f);
    AIPoliceman& victim = *cops[0];
    AIPoliceman& partner = *cops[1];
    victim.setPartner(&partner);
    partner.setPartner(&victim);
    victim.moveTo(d.position.x + 100, d.position.z + 100);
    victim.active = 1;
    victim.district = 2;
    lists.roaming().add(&victim);
    lists.roaming().add(&partner);  // inside at his post: not a victim
    d.simulateHours(1);
    EXPECT_EQ(victim.dead, 1);
    EXPECT_EQ(gPoliceKilledReports[2].pending, 1);
    EXPECT_EQ(partner.getPartner(), nullptr);
    EXPECT_EQ(partner.provoked, 1);
    EXPECT_EQ(partner.standsGround, 1);
    lists.roaming().count = 0;
}

TEST_F(DraxoTest, SkipDaysPutsHimHomeAtFullHealth) {
    AIDraxo& d = make();
    d.health = 10;
    d.skill = 0;
    d.moveTo(0, 0);
    d.setState(AIDraxo::STATE_LOST);
    for (auto& row : table)
        for (PubRecord* pub : row) pub->closed = 1;  // nowhere to go: home the whole time
    d.skipDays(5);
    EXPECT_EQ(d.state, AIDraxo::STATE_HOME);
    EXPECT_EQ(d.health, gDraxoTuning.maxHealth);
    EXPECT_EQ(d.skill, gDraxoTuning.maxSkill);
    EXPECT_FLOAT_EQ(d.position.x, d.houseRoom->x);
}

// ---- fire --------------------------------------------------------------------------------

struct Interval {
    int difficulty;
    bool close;
    int lo, hi;
};
class DraxoFire : public DraxoTest, public ::testing::WithParamInterface<Interval> {};

TEST_P(DraxoFire, ShotIntervalsByRange) {
    const Interval c = GetParam();
    gDifficulty = c.difficulty;
    AIDraxo& d = make();
    for (int draw : {0, c.hi - c.lo}) {
        d.rounds = 5;
        gPlayerDead = 0;
        d.setTarget(nullptr);
        playerAhead(c.close ? gDraxoTuning.closeRange - 10 : gDraxoTuning.closeRange + 10);
        d.updateTargetPosition();
        gPlayerDead = 1;  // the shot misses: no damage rolls
        d.shotClock = 0;
        d.nextShotTime = 0;
        // Far: the clear-shot roll first; then the two spreads and the interval.
        std::vector<int> rolls = {10, 10, draw};
        if (!c.close) rolls.insert(rolls.begin(), 0);
        pf::scriptRandom(rolls);
        d.fireStep(0.1f);
        EXPECT_EQ(d.rounds, 4);
        EXPECT_EQ(d.firedFlag, 1);
        EXPECT_EQ(d.torsoAnimation, c.close ? AIDraxo::TORSO_FIRE_CLOSE : AIDraxo::TORSO_FIRE_FAR);
        EXPECT_FLOAT_EQ(d.nextShotTime, (c.lo + draw) / 10.0f);
        EXPECT_FLOAT_EQ(d.shotClock, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Difficulties, DraxoFire,
                         ::testing::Values(Interval{0, true, 11, 15}, Interval{1, true, 7, 12}, Interval{2, true, 5, 8},
                                           Interval{0, false, 21, 28}, Interval{1, false, 18, 25},
                                           Interval{2, false, 15, 22}));

TEST_F(DraxoTest, EmptyClipReloadsFromTheReserve) {
    AIDraxo& d = make();
    d.setTarget(nullptr);
    playerAhead(100);
    d.updateTargetPosition();
    d.rounds = 0;
    d.reserveRounds = 7;
    d.nextShotTime = 0.2f;
    d.fireStep(0.1f);
    EXPECT_EQ(d.reloading, 1);
    EXPECT_EQ(d.rounds, 5);
    EXPECT_EQ(d.reserveRounds, 2);
    EXPECT_EQ(d.torsoAnimation, AIDraxo::TORSO_RELOAD);
    d.fireStep(1.5f);
    EXPECT_EQ(d.reloading, 0);
    EXPECT_EQ(d.torsoAnimation, AIDraxo::TORSO_AIM);
}

TEST_F(DraxoTest, RifleWarningOnlyFromBehindThePlayer) {
    AIDraxo& d = make();
    d.setTarget(nullptr);
    gPlayerModel = nullptr;  // the player faces +x
    struct Case {
        float dx, dz;
        bool warned;
    };
    // Behind on either side of -x (the unwrapped bearing is near +pi or -pi), and in front.
    const Case cases[] = {{1000, 100, true}, {1000, -100, true}, {-1000, 0, false}};
    for (const Case& c : cases) {
        resetHudMessages();
        // The player on the move and the spread rolls at their lowest: the shot
        // misses him, so no line of his own hit stands in the warning's way.
        gPlayerMoving = 1;
        gPlayerHealth = 100;
        gPlayerPos = d.position + M3tVectorf(c.dx, 0, c.dz);
        d.updateTargetPosition();
        d.turnTowards(gPlayerPos);
        d.rounds = 5;
        d.shotClock = 0;
        d.nextShotTime = 0;
        pf::scriptRandom({0, 0, 0, 0});
        d.fireStep(0.1f);
        ASSERT_EQ(d.firedFlag, 1);
        EXPECT_EQ(gPlayerHealth, 100);
        EXPECT_EQ(std::string(gStatusText).find("YOU HEAR A RIFLE SHOT!") != std::string::npos, c.warned)
            << c.dx << " " << c.dz << ": " << gStatusText;
    }
}

// ---- evasion --------------------------------------------------------------------------------

TEST_F(DraxoTest, EvadesOnWoundsAmmunitionOrSkillWhileTheTargetIsNear) {
    AIDraxo& d = make();
    d.setTarget(nullptr);
    struct Case {
        int health, rounds, reserve, skill;
        bool seen, near, evade;
    };
    const Case cases[] = {
        {150, 10, 0, 50, true, true, true},  {151, 10, 0, 50, true, true, false}, {151, 3, 2, 50, false, true, true},
        {151, 3, 3, 50, true, false, false}, {151, 10, 0, 0, false, true, true},  {100, 3, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        d.health = c.health;
        d.rounds = c.rounds;
        d.reserveRounds = c.reserve;
        d.skill = c.skill;
        d.seesTarget = c.seen;
        d.targetPosition = d.position + M3tVectorf(c.near ? 1999.0f : 2000.0f, 0, 0);
        EXPECT_EQ(d.shouldEvade(), c.evade) << c.health << " " << c.rounds << " " << c.skill;
    }
}

TEST_F(DraxoTest, EvasionChoosesToFightToRetreatOrToEscape) {
    AIDraxo& d = make();
    Place* away = gCellGrid[2][6][4][kPlaceCrossingSouth];
    ASSERT_NE(away, nullptr);
    d.moveTo(away->x, away->z);
    d.district = 2;
    d.setTarget(nullptr);
    struct Case {
        int health, rounds;
        bool nearHome;
        bool evades;
        int moveMode;
    };
    // Without walls the target is never hidden and no cover is found.
    const Case cases[] = {
        {300, 10, false, false, -1},                    // healthy and armed: fights on
        {100, 10, false, true, AIDraxo::MOVE_RETREAT},  // wounded: no cover, home
        {50, 10, false, true, AIDraxo::MOVE_RETREAT},
        {300, 0, false, true, AIDraxo::MOVE_RETREAT},  // no rounds at all
        {50, 10, true, true, AIDraxo::MOVE_ESCAPE},    // already at home: away from the target
    };
    for (const Case& c : cases) {
        if (c.nearHome) d.moveTo(d.houseRoomPosition.x + 50, d.houseRoomPosition.z);
        d.health = c.health;
        d.rounds = c.rounds;
        d.reserveRounds = 0;
        d.seesTarget = 0;
        gPlayerPos = d.position + M3tVectorf(5000, 0, 0);
        d.updateTargetPosition();
        d.moveMode = -1;
        EXPECT_EQ(d.chooseEvasion(), c.evades) << c.health << " " << c.rounds;
        EXPECT_EQ(d.moveMode, c.moveMode) << c.health << " " << c.rounds;
    }
}

// ---- hits and the end of the game ---------------------------------------------------------

struct Killer {
    int kind;  // 0 the player, 1 a skinhead, 2 a policeman
    uint8_t bySkinhead, byPolice;
};
class DraxoKilled : public DraxoTest, public ::testing::WithParamInterface<Killer> {};

TEST_P(DraxoKilled, FlagsNewsAndTheEndOfTheGame) {
    const Killer k = GetParam();
    AIDraxo& d = make();
    gamekit::RecordingHuman& other = add("Shooter", kRoamingList, d.position.x + 100, d.position.z);
    other.isPoliceman = k.kind == 2;
    AIHuman* shooter = k.kind == 0 ? nullptr : &other;
    d.health = 1;
    d.onHit(d.position + M3tVectorf(100, 0, 0), false, shooter);
    EXPECT_EQ(gAntagonistDead, 1);
    EXPECT_EQ(d.dead, 1);
    EXPECT_EQ(gAntagonistKilledBySkinhead, k.bySkinhead);
    EXPECT_EQ(gAntagonistKilledByPolice, k.byPolice);
    EXPECT_EQ(gNewsLevel, k.kind);
    // A second hit in the same frame changes nothing.
    gAntagonistKilledBySkinhead = gAntagonistKilledByPolice = 0;
    gNewsLevel = 9;
    d.onHit(d.position, false, &other);
    EXPECT_EQ(gAntagonistKilledBySkinhead + gAntagonistKilledByPolice, 0);
    EXPECT_EQ(gNewsLevel, 9);
    // Dying ends the game, and the showdown with it; a report after his death does not raise him.
    gShowdownStarted = 1;
    frames(1);
    EXPECT_EQ(d.active, 0);
    EXPECT_EQ(registry.hunters.count(), 0);
    d.onPoliceDispatched();
    d.onThreatened(&other);
    d.attackPlayer();
    EXPECT_EQ(d.state, AIHuman::STATE_DYING);
    frames(2);
    EXPECT_EQ(gGameEnded, 1);
    EXPECT_EQ(gShowdownStarted, 0);
    EXPECT_EQ(d.state, AIHuman::STATE_DEAD);
}

INSTANTIATE_TEST_SUITE_P(Killers, DraxoKilled, ::testing::Values(Killer{0, 0, 0}, Killer{1, 1, 0}, Killer{2, 0, 1}));

TEST_F(DraxoTest, HeavyAndMiddleHitsSayTheirLines) {
    AIDraxo& d = make();
    struct Case {
        bool isPistol;
        float distance;
        const char* line;
    };
    // Point-blank rifle damage is 140 or more, a pistol at 600 gives 40 to 60; roll 1 picks the first line.
    const Case cases[] = {{false, 10, "You're already dead!"}, {true, 600, "Aaaah...  Damn!"}};
    playerBehind(10);
    for (const Case& c : cases) {
        resetHudMessages();
        d.health = gDraxoTuning.maxHealth;
        pf::scriptRandom({0, 0});
        d.onHit(d.position + M3tVectorf(c.distance, 0, 0), c.isPistol, nullptr);
        EXPECT_NE(std::string(gSpeechLine1).find(c.line), std::string::npos) << gSpeechLine1;
        EXPECT_EQ(gSpeakerKind, 1);
        EXPECT_LT(d.health, gDraxoTuning.maxHealth);
    }
}

TEST_F(DraxoTest, ShotsOfOthersHuntingSomeoneElseAreIgnored) {
    AIDraxo& d = make();
    gamekit::RecordingHuman& other = add("Other", kRoamingList, d.position.x + 100, d.position.z);
    gamekit::RecordingHuman& victim = add("Victim", kRoamingList, d.position.x + 200, d.position.z);
    other.target = &victim;
    d.setState(AIDraxo::STATE_LOST);
    d.onShotHeard(other.position, &other);
    EXPECT_EQ(d.state, AIDraxo::STATE_LOST);
    EXPECT_EQ(d.getTarget(), nullptr);
    // One that shoots at him is taken on.
    other.target = &d;
    d.onShotHeard(other.position, &other);
    EXPECT_EQ(d.getTarget(), &other);
    EXPECT_EQ(d.state, AIDraxo::STATE_ATTACK);
}

// ---- his target dies ---------------------------------------------------------------------------

TEST_F(DraxoTest, FallenTargetsPartnerIsTakenOnUnlessDead) {
    AIDraxo& d = make();
    gamekit::RecordingHuman& cop = add("Cop", kRoamingList, d.position.x + 100, d.position.z);
    gamekit::RecordingHuman& partner = add("Partner", kRoamingList, d.position.x + 300, d.position.z);
    cop.isPoliceman = partner.isPoliceman = 1;
    cop.partner = &partner;
    d.setTarget(&cop);
    d.setState(AIDraxo::STATE_ATTACK);
    d.step = 1;
    cop.dead = 1;
    frames(1);
    EXPECT_EQ(d.getTarget(), &partner);
    EXPECT_EQ(d.state, AIDraxo::STATE_CHASE);

    // A dead partner is no partner: home, with the target before (the living
    // partner above) restored, and once only.
    gamekit::RecordingHuman& second = add("Second", kRoamingList, d.position.x + 200, d.position.z);
    gamekit::RecordingHuman& fallenPartner = add("FallenPartner", kRoamingList, d.position.x + 400, d.position.z);
    second.isPoliceman = fallenPartner.isPoliceman = 1;
    second.partner = &fallenPartner;
    fallenPartner.dead = 1;
    d.setTarget(&second);
    second.dead = 1;
    const float rate = d.frustrationRate;
    d.setState(AIDraxo::STATE_ATTACK);
    d.step = 1;
    frames(3);
    EXPECT_EQ(d.state, AIHuman::STATE_FLEE);
    EXPECT_FLOAT_EQ(d.frustrationRate, rate + gDraxoTuning.frustrationRateRise);
    EXPECT_EQ(d.getTarget(), &partner);
    EXPECT_FALSE(d.isTargetDead());
}

TEST_F(DraxoTest, VictoryOverTheFallenPlayerEndsTheGameOnce) {
    AIDraxo& d = make();
    d.setTarget(nullptr);
    playerAhead(30);
    d.setState(AIDraxo::STATE_ATTACK);
    d.step = 1;
    gPlayerDead = 1;
    frames(1);
    EXPECT_EQ(d.state, AIDraxo::STATE_WALK_TO_FALLEN);
    frames(3);
    EXPECT_EQ(d.state, AIDraxo::STATE_VICTORY);
    frames(120, 0.05f);
    EXPECT_EQ(gGameEnded, 1);
    EXPECT_EQ(gGameEndReported, 1);
    EXPECT_EQ(d.state, AIDraxo::STATE_WALK_HOME);
    // A second victory raises nothing.
    gGameEnded = 0;
    d.huntingPlayer = 1;
    d.setState(AIDraxo::STATE_VICTORY);
    frames(120, 0.05f);
    EXPECT_EQ(gGameEnded, 0);
}

// ---- the hunt's states ------------------------------------------------------------------------

TEST_F(DraxoTest, BlockedByThePlayerWalkingResumesRunningAttacks) {
    AIDraxo& d = make();
    playerBehind(20);  // out of his sight
    d.savedState = AIDraxo::STATE_WALK_ROUTE;
    d.setState(AIHuman::STATE_BLOCKED);
    d.obstacle = nullptr;
    d.obstacleIsPlayer = 1;
    d.blockedTime = 0;
    pf::scriptRandom({3});  // a wait of 5 s
    for (int i = 0; i < 200; ++i) {
        frames(1, 0.05f);
        if (i % 20 == 19) pf::headless::advanceWallClock(1);
        if (d.state != AIHuman::STATE_BLOCKED) break;
    }
    EXPECT_GT(d.blockedTime, 3.0f);
    EXPECT_EQ(d.state, AIDraxo::STATE_WALK_ROUTE);

    d.savedState = AIDraxo::STATE_RUN_ROUTE;
    d.setState(AIHuman::STATE_FLEE_BLOCKED);
    d.blockedTime = 0;
    d.huntingPlayer = 0;
    for (int i = 0; i < 100 && d.state == AIHuman::STATE_FLEE_BLOCKED; ++i) {
        frames(1, 0.05f);
        if (i % 20 == 19) pf::headless::advanceWallClock(1);
    }
    EXPECT_EQ(d.state, AIDraxo::STATE_ATTACK);
    EXPECT_EQ(d.huntingPlayer, 1);
}

// The chase from its entry: the found-you line however far, the stand-off, the lowered weapon.
class DraxoChase : public DraxoTest {
protected:
    AIDraxo& chasing(float distance) {
        AIDraxo& d = make();
        d.setTarget(nullptr);
        playerAhead(distance);
        d.updateTargetPosition();
        d.rounds = 10;
        d.setState(AIDraxo::STATE_CHASE);
        return d;
    }
};

TEST_F(DraxoChase, FirstSightingSaysTheFoundYouLineFromAfar) {
    AIDraxo& d = chasing(5000);
    pf::scriptRandom({0});
    frames(1);
    EXPECT_NE(std::string(gSpeechLine1).find("I finally found you!"), std::string::npos);
    EXPECT_EQ(gSpeakerKind, 1);
    EXPECT_EQ(d.greeted, 1);
    EXPECT_FLOAT_EQ(gDraxoTuning.currentSight, gDraxoTuning.sightDayAlert);
}

TEST_F(DraxoChase, FarSightingAfterTheStandOffIntervalAttacksInThatFrame) {
    AIDraxo& d = chasing(5000);
    frames(1);
    d.standoffTimer = d.standoffDelay;
    frames(1);
    EXPECT_EQ(d.state, AIDraxo::STATE_ATTACK);
    EXPECT_FLOAT_EQ(d.standoffTimer, 0.0f);
}

TEST_F(DraxoChase, NoSideStepWhileThePlayersWeaponIsLowered) {
    AIDraxo& d = chasing(1000);
    frames(1);
    d.standoffDelay = 100;
    d.sidestepTimer = 10;
    d.sidestepDelay = 1;
    gWeaponRaised = 0;
    frames(1);
    EXPECT_EQ(d.state, AIDraxo::STATE_CHASE);
    gWeaponRaised = 1;
    frames(1);
    EXPECT_EQ(d.state, AIDraxo::STATE_RUN_SIDESTEP);
    EXPECT_FLOAT_EQ(d.sidestepTimer, 0.0f);
}

TEST_F(DraxoTest, RouteEndNearTheTargetOnHisOwnPlaceLooksAround) {
    AIDraxo& d = make();
    d.setTarget(nullptr);
    playerBehind(1);
    d.moveMode = AIDraxo::MOVE_INVESTIGATE;
    d.setState(AIDraxo::STATE_RUN_ROUTE);
    d.step = 2;
    frames(1);
    EXPECT_EQ(d.state, AIDraxo::STATE_LOST);
}

TEST_F(DraxoTest, LeavingThePubBySightGivesSeatAndVisitBack) {
    AIDraxo& d = make();
    PubRecord& pub = *table[2][0];
    d.goalDistrict = 2;
    d.goalPub = 0;
    ASSERT_TRUE(d.planRouteToPubSeat(2, 0));
    d.setTarget(nullptr);
    d.setState(AIDraxo::STATE_PUB);
    playerBehind(200);
    frames(1);
    ASSERT_EQ(d.step, 1);
    EXPECT_EQ(pub.antagonistPresent, 1);
    EXPECT_NE(pub.seats[0].occupant, nullptr);
    // Ahead of him as he sits.
    gPlayerPos = d.position + d.heading * 200.0f;
    frames(1);
    EXPECT_EQ(d.state, AIDraxo::STATE_ATTACK);
    EXPECT_EQ(pub.antagonistPresent, 0);
    for (const PubSeat& seat : pub.seats) EXPECT_NE(seat.occupant, &d);
}

// On his run to the pub the seat stays his only while the route ends at it.
TEST_F(DraxoTest, TheSeatStaysHisOnlyWhileHisRouteLeadsToIt) {
    AIDraxo& d = make();
    PubRecord& pub = *table[2][0];
    d.goalDistrict = 2;
    d.goalPub = 0;
    ASSERT_TRUE(d.planRouteToPubSeat(2, 0));
    ASSERT_GE(d.route.size(), 3u);
    d.moveMode = AIDraxo::MOVE_PUB;
    d.setState(AIDraxo::STATE_RUN_ROUTE);
    playerBehind(200);
    auto holds = [&] {
        bool held = false;
        for (const PubSeat& seat : pub.seats) held = held || seat.occupant == &d;
        return held;
    };
    frames(1);
    EXPECT_TRUE(holds());
    EXPECT_EQ(d.seatDistrict, 2);
    d.route.pop_back();
    frames(1);
    EXPECT_FALSE(holds());
    EXPECT_EQ(d.seatDistrict, -1);
}

// His run to the seat ended a step past it, in the bar counter.
TEST_F(DraxoTest, InThePubHeSitsOnHisSeat) {
    AIDraxo& d = make();
    d.goalDistrict = 2;
    d.goalPub = 0;
    ASSERT_TRUE(d.planRouteToPubSeat(2, 0));
    const Place* seat = d.seatPlace;
    d.moveTo(seat->x + 13, seat->z - 8);
    d.setState(AIDraxo::STATE_PUB);
    playerBehind(200);
    frames(1);
    ASSERT_EQ(d.step, 1);
    EXPECT_FLOAT_EQ(d.position.x, seat->x);
    EXPECT_FLOAT_EQ(d.position.z, seat->z);
}

// Somebody standing on the way ends the side-step at its first refused step.
TEST_F(DraxoTest, SideStepIntoSomebodyEnds) {
    AIDraxo& d = make();
    d.savedState = AIDraxo::STATE_CHASE;
    d.setState(AIDraxo::STATE_RUN_SIDESTEP);
    d.subGoal = d.position + M3tVectorf(100, 0, 0);
    add("Wall", kRoamingList, d.position.x + 5, d.position.z);
    frames(1);
    for (int i = 0; i < 25 && d.state == AIDraxo::STATE_RUN_SIDESTEP; ++i) frames(1, 0.05f);
    EXPECT_EQ(d.state, AIDraxo::STATE_CHASE);
}

// Draxo on a level of his own: a room with a wall across it.
class DraxoLevel : public test::BspTest {
protected:
    void SetUp() override {
        test::BspTest::SetUp();
        resetProgramState();
        gamekit::useTownGraph();
        resetHunterState();
        gDifficulty = 1;
        gPlayerPos.set(-100000, 30, 100000);
    }
    void TearDown() override { pf::scriptRandom({}); }

    // The room with a wall from x 480 to 520 across it, and Draxo in it.
    bool makeBesideTheWall() {
        level::LevelBuilder b;
        test::addRoom(b, {0, 0, 0}, {1000, 200, 1000});
        b.addBox({480, 0, 0}, {520, 200, 1000}, {});
        bsp = load(build(b), "maps/draxo.bsp");
        if (!bsp) return false;
        body = gamekit::bareBody();
        pf::scriptRandom({99, 0, 0, 0, 0});
        draxo =
            std::make_unique<AIDraxo>(bsp.get(), body.get(), "Draxo", 2, 6, 4, 0, nullptr, &registry, lists.all, table);
        pf::scriptRandom({});
        return true;
    }

    gamekit::TownLists lists;
    AIPopulation registry{nullptr};
    PubRecord* table[kDistrictCount][kPubsPerDistrict] = {};
    test::BspPtr bsp;
    std::unique_ptr<GLBot> body;
    std::unique_ptr<AIDraxo> draxo;
};

// A side-step that only slides along a wall makes no headway: it ends after
// a second, where it stands.
TEST_F(DraxoLevel, ASideStepIntoAWallEndsAfterASecond) {
    ASSERT_TRUE(makeBesideTheWall()) << failure;
    AIDraxo& d = *draxo;
    d.moveTo(468, 500);  // against the wall
    d.subGoal.set(700, 30, 500);
    d.savedState = AIDraxo::STATE_CHASE;
    d.setState(AIDraxo::STATE_RUN_SIDESTEP);
    int frame = 0;
    for (; frame < 100 && d.state == AIDraxo::STATE_RUN_SIDESTEP; ++frame) d.update(nullptr, 0.05f);
    EXPECT_EQ(d.state, AIDraxo::STATE_CHASE);
    EXPECT_GE(frame * 0.05f, 1.0f);
    EXPECT_LT(frame * 0.05f, 2.0f);
    EXPECT_LT(d.position.x, 480.0f);
}

// A run's detour side-step moves his body by the level's slide: a side-step
// point past a wall face leaves him before the wall, and the detour ends.
TEST_F(DraxoLevel, ARunsDetourStopsAtTheWall) {
    ASSERT_TRUE(makeBesideTheWall()) << failure;
    AIDraxo& d = *draxo;
    d.moveTo(450, 500);
    d.waypoint.set(450, 30, 300);
    d.subGoal.set(495, 30, 500);  // inside the wall
    d.markSubGoalSide();
    d.savedState = AIDraxo::STATE_RUN_ROUTE;
    d.setState(AIHuman::STATE_FLEE_DETOUR);
    d.blockedTime = 0.0f;
    int frame = 0;
    for (; frame < 100 && d.state == AIHuman::STATE_FLEE_DETOUR; ++frame) {
        d.update(nullptr, 0.05f);
        ASSERT_LT(d.position.x, 480.0f) << "frame " << frame;
    }
    EXPECT_NE(d.state, AIHuman::STATE_FLEE_DETOUR);
    EXPECT_LT(frame * 0.05f, 2.0f);
    bsp->traceRay(d.position, d.position + M3tVectorf(0, 1, 0));
    EXPECT_FALSE(bsp->trace.allSolid);
}

// A shot he hears (or a hit he takes) from a player he can neither see nor
// route to turns him toward it and leaves him on his route: the route goes
// on toward its waypoint, not along the turn through the wall beside him.
struct UnfollowedShot {
    const char* name;
    int state;
    bool hit;
};
class DraxoLevelShot : public DraxoLevel, public ::testing::WithParamInterface<UnfollowedShot> {};

TEST_P(DraxoLevelShot, LeavesHisRouteHeadingForItsWaypoint) {
    ASSERT_TRUE(makeBesideTheWall()) << failure;
    AIDraxo& d = *draxo;
    // East of the wall, walking north along it; the player far off west, off the town.
    d.moveTo(550, 500);
    d.route.clear();
    d.waypoint.set(550, 30, 100);
    d.markWaypointSide();
    d.turnTowards(d.waypoint);
    d.needsWaypoint = 0;
    d.setTarget(nullptr);
    Place* there = nullptr;
    int district = 0;
    ASSERT_FALSE(placeAt(int(gPlayerPos.x), int(gPlayerPos.z), there, district) && there);
    d.setState(GetParam().state);
    d.update(nullptr, 0.05f);
    if (GetParam().hit)
        d.onHit(gPlayerPos, true, nullptr);
    else
        d.onShotHeard(gPlayerPos, nullptr);
    ASSERT_TRUE(d.state == AIDraxo::STATE_WALK_ROUTE || d.state == AIDraxo::STATE_RUN_ROUTE) << describeState(d);
    float nearest = 1e9f;
    for (int frame = 0; frame < 160 && d.state != AIDraxo::STATE_LOST && d.state != AIDraxo::STATE_PUB; ++frame) {
        d.update(nullptr, 0.05f);
        ASSERT_GT(d.position.x, 520.0f) << "frame " << frame << " state " << describeState(d);
        nearest = std::min(nearest, std::sqrt(AIHuman::groundDistanceSquared(d.position, d.waypoint)));
    }
    EXPECT_LT(nearest, AIHuman::kArrival);
}

INSTANTIATE_TEST_SUITE_P(Draxo, DraxoLevelShot,
                         ::testing::Values(UnfollowedShot{"ShotHeardWalking", AIDraxo::STATE_WALK_ROUTE, false},
                                           UnfollowedShot{"ShotHeardRunning", AIDraxo::STATE_RUN_ROUTE, false},
                                           UnfollowedShot{"HitWalking", AIDraxo::STATE_WALK_ROUTE, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DraxoTest, DaylightSwitchesHisRangeAndTheHuntersOnes) {
    AIDraxo& d = make();
    d.chooseSightRange(true);
    d.setDaylight(false);
    EXPECT_FLOAT_EQ(gDraxoTuning.currentSight, gDraxoTuning.sightNightAlert);
    EXPECT_FLOAT_EQ(gHunterSightRange, gHunterNightSight);
    EXPECT_EQ(gHuntersDaylight, 0);
    d.setDaylight(true);
    EXPECT_FLOAT_EQ(gDraxoTuning.currentSight, gDraxoTuning.sightDayAlert);
    EXPECT_FLOAT_EQ(gHunterSightRange, gHunterDaySight);
}

TEST_F(DraxoTest, HisSightUsesHisOwnRange) {
    AIDraxo& d = make();
    d.setTarget(nullptr);
    playerAhead(3500);
    d.chooseSightRange(false);
    gHunterSightRange = 100;
    EXPECT_TRUE(d.canSeeTarget());
    EXPECT_FLOAT_EQ(gHunterSightRange, 100);
    playerAhead(4500);
    EXPECT_FALSE(d.canSeeTarget());
    d.chooseSightRange(true);
    EXPECT_TRUE(d.canSeeTarget());
}

TEST_F(DraxoTest, StreetEventInHisDistrictSendsHimToLook) {
    AIDraxo& d = make();
    Place* place = gCellGrid[2][6][4][kPlaceCrossingSouth];
    ASSERT_NE(place, nullptr);
    d.onShotEvent(2, 0, 0, place->x, 30, place->z);
    EXPECT_EQ(d.state, AIDraxo::STATE_RUN_ROUTE);
    EXPECT_EQ(d.moveMode, AIDraxo::MOVE_INVESTIGATE);
    EXPECT_EQ(d.countSightings(), 0);
    // Elsewhere it is remembered.
    d.placeAtHome();
    d.onShotEvent(0, 1, 1, 0, 30, 0);
    EXPECT_EQ(d.countSightings(), 1);
    EXPECT_EQ(d.sightings[0].atPub, 1);
    EXPECT_EQ(d.lastEventPub, 1);
}

TEST_F(DraxoTest, AnotherPubsCallInHisDistrictSendsHimToItsSquare) {
    AIDraxo& d = make();
    d.setTarget(nullptr);
    d.lastEventPub = 0;
    d.onShotEvent(2, 1, 1, 0, 30, 0);
    EXPECT_EQ(d.state, AIDraxo::STATE_RUN_ROUTE);
    EXPECT_EQ(d.moveMode, AIDraxo::MOVE_INVESTIGATE);
    EXPECT_EQ(d.lastEventPub, 1);
    ASSERT_FALSE(d.route.empty());
    EXPECT_EQ(d.route.back(), gCellGrid[2][6][4][kPlaceCrossingSouth]);
    // Running there he engages a player within 3000, not one farther off.
    playerBehind(2999);
    EXPECT_TRUE(d.isEngagingPlayer());
    playerBehind(3000);
    EXPECT_FALSE(d.isEngagingPlayer());
    // In the chase and the attack events pass him by.
    d.setState(AIDraxo::STATE_ATTACK);
    d.onShotEvent(2, 2, 1, 0, 30, 0);
    EXPECT_EQ(d.lastEventPub, 1);
}

// ---- behind a wall ----------------------------------------------------------------------------------

// A closed room about a point with walls in it, loaded as his level.
class DraxoAmongWalls : public DraxoTest {
protected:
    struct Wall {
        float x0, z0, x1, z1;
    };
    void SetUp() override {
        DraxoTest::SetUp();
        ASSERT_TRUE(context.ok());
        ASSERT_TRUE(folder.ok());
    }
    void TearDown() override {
        if (draxo) draxo->level = nullptr;
        DraxoTest::TearDown();
    }
    void buildLevel(const M3tVectorf& p, const std::vector<Wall>& walls) {
        level::LevelBuilder b;
        test::addRoom(b, {p.x - 3000, 0, p.z - 3000}, {p.x + 3000, 200, p.z + 3000});
        for (const Wall& w : walls) b.addBox({w.x0, 0, w.z0}, {w.x1, 200, w.z1}, {});
        level::LevelFile file;
        ASSERT_TRUE(b.build(file)) << b.error();
        const std::string path = folder.file("walls.pk3");
        ASSERT_TRUE(fixtures::writeFile(path, fixtures::makeZip(test::levelEntries(file, "maps/walls.bsp"))));
        zip = std::make_unique<DRZipFile>(path.c_str());
        GLBspLoader loader(*zip, 1.0f, nullptr);
        bsp.reset(loader.load("maps/walls.bsp"));
        ASSERT_TRUE(bsp);
        draxo->level = bsp.get();
    }

    test::OffscreenContext context{16, 16};
    test::TempFolder folder;
    std::unique_ptr<DRZipFile> zip;
    test::BspPtr bsp;
};

// A wall across between him and the player.
class DraxoBehindAWall : public DraxoAmongWalls {
protected:
    void SetUp() override {
        DraxoAmongWalls::SetUp();
        make();
        const M3tVectorf& p = draxo->position;
        ASSERT_NO_FATAL_FAILURE(buildLevel(p, {{p.x + 400, p.z - 2000, p.x + 450, p.z + 2000}}));
        draxo->setTarget(nullptr);
        playerAhead(1000);
    }
};

TEST_F(DraxoBehindAWall, WoundedHeTakesCoverWhereTheTargetCannotSeeHim) {
    AIDraxo& d = *draxo;
    ASSERT_FALSE(d.canSeeTarget());
    d.health = 100;  // wounded, not yet at the floor
    d.rounds = 5;
    EXPECT_TRUE(d.chooseEvasion());
    EXPECT_EQ(d.moveMode, AIDraxo::MOVE_COVER);
    ASSERT_NE(d.coverPlace, nullptr);
    // At the floor with rounds left, a hidden target is waited for in cover too.
    d.health = 50;
    d.moveMode = -1;
    EXPECT_TRUE(d.chooseEvasion());
    EXPECT_EQ(d.moveMode, AIDraxo::MOVE_COVER);
}

TEST_F(DraxoBehindAWall, FallenPlayerOutOfSightStillEndsTheGame) {
    AIDraxo& d = *draxo;
    gPlayerDead = 1;
    d.setState(AIDraxo::STATE_WALK_TO_FALLEN);
    frames(1);
    EXPECT_EQ(d.state, AIDraxo::STATE_WALK_HOME);
    EXPECT_EQ(gGameEnded, 1);
    EXPECT_EQ(gGameEndReported, 1);
}

// Where a route planned from where he stands begins, by each of his ways of
// planning one.
struct Planner {
    const char* name;
    void (*plan)(AIDraxo&);
    int state;  // the state that walks it
};
const Planner kPlanners[] = {
    {"walk home",
     [](AIDraxo& d) {
         d.moveMode = AIDraxo::MOVE_HOME;
         d.planRouteToHouse();
     },
     AIDraxo::STATE_WALK_HOME},
    {"run to a pub",
     [](AIDraxo& d) {
         d.moveMode = AIDraxo::MOVE_PUB;
         d.planRouteToPub(1, 0);
     },
     AIDraxo::STATE_RUN_ROUTE},
    {"escape", [](AIDraxo& d) { d.planEscapeRoute(); }, AIHuman::STATE_FLEE},
    {"retreat home", [](AIDraxo& d) { d.retreatHome(); }, AIHuman::STATE_FLEE},
};

bool linked(const Place* a, const Place* b) {
    for (const PlaceLink* l = a->links.first; l; l = l->next)
        if (l->place == b) return true;
    return false;
}

TEST_F(DraxoTest, RoutesPlannedOffTheGraphStartWhereHeStands) {
    // He took a place as his last (arrived, or still walking to it), then a
    // chase or a walk to a body took him a cell east, off the graph.
    Place* left = gCellGrid[2][6][4][kPlaceCrossingSouth];
    ASSERT_NE(left, nullptr);
    for (const Planner& planner : kPlanners)
        for (const uint8_t arrived : {0, 1}) {
            SCOPED_TRACE(std::string(planner.name) + (arrived ? ", arrived" : ", on the way"));
            lists.roaming().count = 0;
            AIDraxo& d = make();
            d.setTarget(nullptr);
            gPlayerPos.set(left->x - 5000, 30, left->z);  // out of his sight, away to the west
            d.state = AIDraxo::STATE_LOST;
            d.previousPlace = d.currentPlace = left;
            d.needsWaypoint = arrived;
            d.moveTo(left->x + 700, left->z);
            d.districtFromPosition();
            Place* standing = nullptr;
            int district = 0;
            ASSERT_TRUE(placeAt(int(d.position.x), int(d.position.z), standing, district));
            gamekit::TownChecks checks(lists.all);
            checks.checkLinks();
            planner.plan(d);
            ASSERT_FALSE(d.route.empty());
            EXPECT_EQ(d.previousPlace, d.currentPlace);
            const bool fromStanding =
                d.currentPlace == standing || (d.currentPlace == d.route.front() && linked(standing, d.currentPlace));
            EXPECT_TRUE(fromStanding) << "walks back to place " << d.currentPlace->index;
            // Every step after the start follows a link.
            d.setState(planner.state);
            for (int i = 0; i < 4000 && d.state == planner.state; ++i) {
                frames(1, 0.099f);
                checks.checkLinks();
            }
            for (const std::string& f : checks.faults) ADD_FAILURE() << f;
        }
}

// The place at his position lies behind a wall: the route starts at one he
// can walk to in a straight line.
TEST_F(DraxoAmongWalls, RoutesStartAtAPlaceInSight) {
    Place* behind = gCellGrid[2][6][4][kPlaceCrossingSouth];
    ASSERT_NE(behind, nullptr);
    const M3tVectorf at(behind->x - 60, 30, behind->z);
    for (const Planner& planner : kPlanners) {
        SCOPED_TRACE(planner.name);
        lists.roaming().count = 0;
        AIDraxo& d = make();
        ASSERT_NO_FATAL_FAILURE(buildLevel(at, {{behind->x - 45, behind->z - 300, behind->x - 15, behind->z + 300}}));
        d.setTarget(nullptr);
        gPlayerPos.set(at.x - 5000, 30, at.z);
        d.state = AIDraxo::STATE_LOST;
        d.moveTo(at.x, at.z);
        d.districtFromPosition();
        d.previousPlace = d.currentPlace = behind;
        Place* here = nullptr;
        int district = 0;
        ASSERT_TRUE(placeAt(int(at.x), int(at.z), here, district));
        ASSERT_EQ(here, behind);
        ASSERT_FALSE(d.hasLineOfSight(behind->x, behind->y, behind->z));
        planner.plan(d);
        ASSERT_NE(d.currentPlace, nullptr);
        EXPECT_NE(d.currentPlace, behind);
        EXPECT_TRUE(d.hasLineOfSight(d.currentPlace->x, d.currentPlace->y, d.currentPlace->z));
    }
}

// ---- on the stand-in town -------------------------------------------------------------------------

// The town level the game plays on, his runs at the hard game's speeds in
// slow frames, nobody in his way and the player out of his sight.
class DraxoOnTheTown : public DraxoTest {
protected:
    void SetUp() override {
        DraxoTest::SetUp();
        ASSERT_TRUE(context.ok());
        DRZipFile zip(SALLOWMERE_STANDIN_ARCHIVE);
        town.reset(loadBsp(zip, "maps/kob_full_map.bsp", 2.5f, nullptr));
        ASSERT_TRUE(town);
        gDifficulty = 2;
        make();
        draxo->level = town.get();
        gPlayerPos.set(-90000, 30, -90000);
    }
    void TearDown() override {
        if (draxo) draxo->level = nullptr;
        DraxoTest::TearDown();
    }
    // From the district 2 gate toward district 1, in the state given, until he reaches the state ending it.
    void run(int state, int until) {
        AIDraxo& d = *draxo;
        d.setState(state);
        for (int i = 0; i < 3000 && d.state != until; ++i) frames(1, 0.099f);
        ASSERT_EQ(d.state, until);
    }
    void startAtTheGate() {
        AIDraxo& d = *draxo;
        d.state = AIDraxo::STATE_LOST;
        d.moveTo(gHuntGate21->x, gHuntGate21->z);
        d.districtFromPosition();
        d.previousPlace = d.currentPlace = gHuntGate21;
    }
    bool inSolid() const {
        const M3tVectorf& p = draxo->position;
        town->traceRay(p, p + M3tVectorf(0, 1, 0));
        return town->trace.allSolid;
    }

    test::OffscreenContext context{16, 16};
    test::BspPtr town;
};

TEST_F(DraxoOnTheTown, RunsEndOnTheirLastPlace) {
    AIDraxo& d = *draxo;
    ASSERT_NE(gHuntGate21, nullptr);
    // Retreats into each house room.
    for (auto& house : gAntagonistStartPlaces)
        for (Place* room : house) {
            SCOPED_TRACE("house room " + std::to_string(room->index));
            startAtTheGate();
            d.houseRoom = room;
            d.houseRoomPosition.set(room->x, 30, room->z);
            ASSERT_TRUE(d.retreatHome());
            ASSERT_NO_FATAL_FAILURE(run(AIHuman::STATE_FLEE, AIDraxo::STATE_HOME));
            EXPECT_FLOAT_EQ(d.position.x, room->x);
            EXPECT_FLOAT_EQ(d.position.z, room->z);
            EXPECT_FALSE(inSolid());
        }
    // Pub visits without a seat, to each pub's entrance.
    for (int district = 0; district < kDistrictCount; ++district)
        for (int p = 0; p < kPubsPerDistrict; ++p) {
            SCOPED_TRACE("pub " + std::to_string(p) + " of district " + std::to_string(district));
            const Place* entrance = table[district][p]->building;
            ASSERT_NE(entrance, nullptr);
            startAtTheGate();
            d.moveMode = AIDraxo::MOVE_PUB;
            d.goalDistrict = district;
            d.goalPub = p;
            ASSERT_TRUE(d.planRouteToPlace(district, table[district][p]->building));
            ASSERT_NO_FATAL_FAILURE(run(AIDraxo::STATE_RUN_ROUTE, AIDraxo::STATE_PUB));
            EXPECT_FLOAT_EQ(d.position.x, entrance->x);
            EXPECT_FLOAT_EQ(d.position.z, entrance->z);
            EXPECT_FALSE(inSolid());
        }
}

// Run to a pub's inner place where the player stands at the bar out of his
// sight, he is done there: the route back to the place he stands on (by way
// of the place in sight that leads on to the street) is not run again and
// again; he looks around.
TEST_F(DraxoOnTheTown, ARouteToTheTargetsPlaceEndsWhereHeStands) {
    AIDraxo& d = *draxo;
    Place* inner = gPubPlaces[1][2][2];
    ASSERT_NE(inner, nullptr);
    gPlayerPos.set(13767.77f, 28, -2140.7f);
    Place* there = nullptr;
    int district = 0;
    ASSERT_TRUE(placeAt(int(gPlayerPos.x), int(gPlayerPos.z), there, district));
    ASSERT_EQ(there, inner);
    d.moveTo(inner->x, inner->z);
    d.districtFromPosition();
    d.previousPlace = d.currentPlace = inner;
    d.turnTowards(d.position + M3tVectorf(0, 0, -1));
    d.setTarget(nullptr);
    d.moveMode = AIDraxo::MOVE_INVESTIGATE;
    d.route.clear();
    d.needsWaypoint = 1;
    d.setState(AIDraxo::STATE_RUN_ROUTE);
    for (int i = 0; i < 50; ++i) frames(1, 0.099f);
    EXPECT_EQ(d.state, AIDraxo::STATE_LOST);
    EXPECT_TRUE(d.isWithinBox(M3tVectorf(inner->x, 0, inner->z), AIHuman::kArrival));
}

// On a seat of either section of each pub he plans his next run, to another
// district: it follows the links from its start on, which is not on the bar
// line behind him, whose places lead only to one another.
TEST_F(DraxoOnTheTown, ARunFromAPubSeatFollowsTheLinks) {
    AIDraxo& d = *draxo;
    for (int district = 0; district < kDistrictCount; ++district)
        for (int p = 0; p < kPubsPerDistrict; ++p)
            for (const int seat : {0, 5}) {
                SCOPED_TRACE("seat " + std::to_string(seat) + " of pub " + std::to_string(p) + " of district " +
                             std::to_string(district));
                Place* on = table[district][p]->seats[seat].place;
                ASSERT_NE(on, nullptr);
                d.state = AIDraxo::STATE_PUB;
                d.moveMode = AIDraxo::MOVE_PUB;
                d.moveTo(on->x, on->z);
                d.districtFromPosition();
                d.previousPlace = d.currentPlace = on;
                const int goal = (district + 1) % kDistrictCount;
                ASSERT_TRUE(d.planRouteToPlace(goal, gCellGrid[goal][5][5][kPlaceCrossingWest]));
                ASSERT_FALSE(d.route.empty());
                const Place* from = d.currentPlace;
                for (const Place* next : d.route) {
                    if (next == from) continue;
                    ASSERT_TRUE(linked(from, next)) << "from place " << from->index << " to " << next->index;
                    from = next;
                }
            }
}

}  // namespace
