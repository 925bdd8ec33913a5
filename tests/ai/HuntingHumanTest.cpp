/*
 * Exercises the hunter character through gtest cases: tuning by difficulty, prepared routes
 * between the four districts, route planning, retreat, sight, running, blocked ways and shooting.
 * The fixtures put a hunter on a body, usually with a null level so that nothing blocks sight or
 * movement, call single methods and compare his fields and the globals afterwards. Tuning, player
 * state and routes are process-wide, so the fixtures reset the program state before a test and
 * drop scripted random rolls after it. Order matters inside a test: the difficulty is set before a
 * hunter is constructed, and rolls are scripted before the call that consumes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/AIHuntingHuman.h"
#include "core/DRZipFile.h"
#include "game/ProgramState.h"
#include "platform/Random.h"
#include "tests/gamekit/Humans.h"
#include "tests/gamekit/Town.h"
#include "tests/support/Offscreen.h"
#include "tests/world/BspFixture.h"
#include "town/GameState.h"
#include "town/TownGraph.h"
#include "world/BotLoader.h"
#include "world/GLBot.h"
#include "world/GLEmitter.h"

namespace {

using gamekit::RecordingHuman;

// A building place of the district's grid, searched from the cell given.
Place* someCell(int district, int column = 5, int row = 5) {
    // The column wraps within its row and the row moves on after kCellsPerSide steps, so a cell is
    // looked at once and the loop ends. Starting at column 5, row 5, the cells left of column 5
    // come last in row 5, before row 6 begins. The same arguments give the same place while the
    // graph stands, which lets tests compare homePlace with someCell(0).
    for (int i = 0; i < kCellsPerSide * kCellsPerSide; ++i) {
        const int c = (column + i) % kCellsPerSide, r = (row + i / kCellsPerSide) % kCellsPerSide;
        if (Place* p = gamekit::cellPlace(district, c, r, kPlaceBuilding)) return p;
    }
    return nullptr;
}

// Fixture for hunters in a town without a level. References returned by hunter() and human() stay
// valid when more are added, because the vectors hold unique_ptrs and only the pointers move.
class Hunting : public ::testing::Test {
protected:
    // The player is placed after the reset, so his position holds whatever the reset writes there.
    void SetUp() override {
        resetProgramState();
        gamekit::useTownGraph();
        gPlayerPos.set(-100000, 30, 100000);  // far from everything unless a test places him
    }
    // An empty script discards rolls a test left unused, which would otherwise decide outcomes in
    // the next test.
    void TearDown() override { pf::scriptRandom({}); }

    // A hunter at home on a building of the district, facing +x, on the lists.
    AIHuntingHuman& hunter(int district = 0) {
        const Place* home = someCell(district);
        // The fixture keeps the body, and the hunter receives only a raw pointer to it, so the
        // body is stored first and must live as long as he does.
        bodies.push_back(gamekit::bareBody());
        hunters.push_back(std::make_unique<AIHuntingHuman>(nullptr, bodies.back().get(), "Hunter", district,
                                                           home->column, home->row, nullptr, nullptr, lists.all));
        AIHuntingHuman& h = *hunters.back();
        h.active = 1;
        // He goes on the list of the district he was built for; tests with several hunters share
        // these lists.
        lists.district(district).add(&h);
        return h;
    }
    // Adds a character whose calls are written to the journal under his name, such as
    // "Near.onHit"; tests find them by prefix with journal.starting(). The list index selects
    // which of the shared lists he stands on, for example kRoamingList.
    RecordingHuman& human(const char* name, float x, float z, int list = 0) {
        humans.push_back(std::make_unique<RecordingHuman>(journal, name, lists.all, x, z));
        lists.lists[list].add(humans.back().get());
        return *humans.back();
    }

    // Members are destroyed in reverse order of declaration: the characters go first, then the
    // bodies they point to, then the journal and the lists. Keep the owners of referenced objects
    // above their users.
    gamekit::TownLists lists;
    gamekit::Journal journal;
    std::vector<std::unique_ptr<GLBot>> bodies;
    std::vector<std::unique_ptr<AIHuntingHuman>> hunters;
    std::vector<std::unique_ptr<RecordingHuman>> humans;
};

// ---- tuning and construction ---------------------------------------------------

TEST_F(Hunting, TuningByDifficultyAndSightByDayAndNight) {
    struct Case {
        int difficulty;
        float run, day, night;
        int heal;
        float attack;
        int keep, retreat;
    } cases[] = {
        {0, 230, 3000, 1000, 10, 250, 150, 65},
        {1, 250, 4000, 1500, 20, 200, 100, 50},
        {2, 270, 5000, 2000, 30, 150, 70, 35},
    };
    for (const Case& c : cases) {
        // Must precede hunter(), since the values compared below are those found in the globals
        // and his fields right after construction.
        gDifficulty = c.difficulty;
        AIHuntingHuman& h = hunter();
        EXPECT_EQ(gHunterRunSpeed, c.run);
        EXPECT_EQ(h.runSpeed, c.run);
        EXPECT_EQ(h.baseRunSpeed, c.run);
        EXPECT_EQ(gHunterDaySight, c.day);
        EXPECT_EQ(gHunterNightSight, c.night);
        EXPECT_EQ(gHunterHealPerHour, c.heal);
        EXPECT_EQ(gHunterAttackDistance, c.attack);
        EXPECT_EQ(gHunterKeepDistance, c.keep);
        EXPECT_EQ(h.keepDistance, c.keep);
        EXPECT_EQ(gHunterRetreatHealth, c.retreat);
        EXPECT_EQ(gHunterSightRange, c.day);
        // The sight range is a global, so one hunter's call changes it for all. At difficulty 1 it
        // goes from 4000 to 1500 at night and back to 4000.
        h.setDaylight(false);
        EXPECT_EQ(gHunterSightRange, c.night);
        EXPECT_EQ(gHuntersDaylight, 0);
        h.setDaylight(true);
        EXPECT_EQ(gHunterSightRange, c.day);
        EXPECT_EQ(gHuntersDaylight, 1);
        EXPECT_EQ(h.isHunter, 1);
        EXPECT_EQ(h.nextShotTime, 1.0f);
        EXPECT_EQ(h.homePlace, someCell(0));
        // The comparison above would also hold for two null pointers; this rules that out.
        EXPECT_TRUE(h.homePlace);
    }
}

// The first scripted value plus one is the roll, and 69 still earns ammunition: 5 rounds plus the
// second value mod 16. So 37 gives 5 + 5 = 10 and 15 gives the full 20. At 70 he carries nothing,
// whatever the second value is.
TEST_F(Hunting, RoundsByTheConstructorsRoll) {
    pf::scriptRandom({68, 37});  // roll 69, then 37 mod 16 = 5
    EXPECT_EQ(hunter().rounds, 10);
    pf::scriptRandom({68, 15});
    EXPECT_EQ(hunter().rounds, 20);
    pf::scriptRandom({69, 15});  // roll 70: none
    EXPECT_EQ(hunter().rounds, 0);
}

// The rolls 0 and 3 give 5 + 3 = 8 rounds. Taking them empties the hunter, so a second search
// finds 0. A dead hunter also refuses to give way.
TEST_F(Hunting, TakeAmmoOnceFromADeadHunter) {
    pf::scriptRandom({0, 3});
    AIHuntingHuman& h = hunter();
    h.dead = 1;
    EXPECT_EQ(h.takeAmmo(), 8);
    EXPECT_EQ(h.takeAmmo(), 0);
    EXPECT_EQ(h.takeWeapon(), 0);
    EXPECT_FALSE(h.giveWay(&human("Asker", 0, 0)));
}

// ---- gates and routes -------------------------------------------------------------

size_t indexOf(const PlaceRoute& route, const Place* p) {
    // Returns route.size() when the place is absent, so a result below the size means the route
    // contains it.
    return size_t(std::find(route.begin(), route.end(), p) - route.begin());
}

TEST_F(Hunting, PreparedRoutesAndTheirReverses) {
    // The hunter himself is not used; his construction fills the gate globals and gHunterRoutes.
    hunter();
    EXPECT_EQ(gHuntGate01, gGates01[6]);
    EXPECT_EQ(gHuntGate10, gGates10[8]);
    EXPECT_EQ(gHuntGate03, gGates03[8]);
    EXPECT_EQ(gHuntGate30, gGates30[6]);
    EXPECT_EQ(gHuntGate12, gGates12[8]);
    EXPECT_EQ(gHuntGate21, gGates21[6]);
    EXPECT_EQ(gHuntGate23, gGates23[8]);
    EXPECT_EQ(gHuntGate32, gGates32[6]);
    // A null via means the route has no intermediate gate to check. Routes between opposite
    // districts, 0 to 2 and 1 to 3, exist in two variants, one through each neighbour.
    struct Case {
        int route;
        Place *from, *to, *via;
    } cases[] = {
        {kRoute0To1, gHuntGate01, gHuntGate10, nullptr},
        {kRoute0To2Via1, gHuntGate01, gHuntGate21, gGates12[11]},
        {kRoute0To2Via3, gHuntGate03, gHuntGate23, nullptr},
        {kRoute0To3, gHuntGate03, gHuntGate30, nullptr},
        {kRoute1To2, gHuntGate12, gHuntGate21, nullptr},
        {kRoute1To3Via2, gHuntGate12, gHuntGate32, gGates23[10]},
        {kRoute1To3Via0, gHuntGate10, gHuntGate30, gGates03[11]},
        {kRoute2To3, gHuntGate23, gHuntGate32, nullptr},
    };
    for (const Case& c : cases) {
        const PlaceRoute& forward = gHunterRoutes[c.route];
        // A reverse route is stored directly after its forward one, so the kRoute constants used
        // here have to leave the next index free for it.
        const PlaceRoute& reverse = gHunterRoutes[c.route + 1];
        // Stops the test here because front(), back() and end() - 1 below need a route that is not
        // empty.
        ASSERT_GT(forward.size(), 1u) << c.route;
        EXPECT_EQ(forward.back(), c.to) << c.route;
        EXPECT_NE(forward.front(), c.from) << "starts after its start gate " << c.route;
        if (c.via) {
            EXPECT_LT(indexOf(forward, c.via), forward.size()) << "passes its via gate " << c.route;
        }
        // Both directions leave out the gate they start from and end on the gate they lead to.
        // With start gate A and a forward route B, C, D, the reverse is C, B, A: drop D, turn the
        // rest round, append A.
        PlaceRoute expected(forward.begin(), forward.end() - 1);
        std::reverse(expected.begin(), expected.end());
        expected.push_back(c.from);
        EXPECT_EQ(reverse, expected) << c.route;
    }
}

// Routes are built once and shared, so a second hunter finds them ready and does not rebuild them.
// A rebuilt graph replaces the places, and the stored pointers would dangle, so the next
// constructor has to fill gates and routes again.
TEST_F(Hunting, RoutesStandUntilTheGraphIsRebuilt) {
    hunter();
    gHunterRoutes[kRoute0To1].push_back(nullptr);  // a mark the next constructor must leave
    hunter(1);
    EXPECT_EQ(gHunterRoutes[kRoute0To1].back(), nullptr);

    buildTownGraph();  // frees every place the routes hold
    hunter();
    EXPECT_EQ(gHuntGate01, gGates01[6]);
    ASSERT_FALSE(gHunterRoutes[kRoute0To1].empty());
    EXPECT_EQ(gHunterRoutes[kRoute0To1].back(), gHuntGate10);
}

// ---- planning ---------------------------------------------------------------------

TEST_F(Hunting, PlansAcrossEveryPairOfDistricts) {
    // Between opposite districts the roll picks the way: from 0 to 2, a scripted 48 leaves by
    // gHuntGate01 through district 1, and 49 by gHuntGate03 through district 3. Neighbouring
    // districts have one way, so a single case each is enough.
    struct Case {
        int from, to, roll;
        Place** own;
        Place** far;
    } cases[] = {
        {0, 1, 0, &gHuntGate01, &gHuntGate10},  {0, 2, 48, &gHuntGate01, &gHuntGate21},
        {0, 2, 49, &gHuntGate03, &gHuntGate23}, {0, 3, 0, &gHuntGate03, &gHuntGate30},
        {1, 0, 0, &gHuntGate10, &gHuntGate01},  {1, 2, 0, &gHuntGate12, &gHuntGate21},
        {1, 3, 48, &gHuntGate12, &gHuntGate32}, {1, 3, 49, &gHuntGate10, &gHuntGate30},
        {2, 0, 48, &gHuntGate21, &gHuntGate01}, {2, 0, 49, &gHuntGate23, &gHuntGate03},
        {2, 1, 0, &gHuntGate21, &gHuntGate12},  {2, 3, 0, &gHuntGate23, &gHuntGate32},
        {3, 0, 0, &gHuntGate30, &gHuntGate03},  {3, 1, 48, &gHuntGate32, &gHuntGate12},
        {3, 1, 49, &gHuntGate30, &gHuntGate10}, {3, 2, 0, &gHuntGate32, &gHuntGate23},
    };
    for (const Case& c : cases) {
        AIHuntingHuman& h = hunter(c.from);
        Place* goal = someCell(c.to, 3, 7);
        ASSERT_TRUE(goal);
        pf::scriptRandom({c.roll});
        ASSERT_TRUE(h.planHuntRoute(c.to, goal)) << c.from << c.to;
        // The two comparisons below also prove presence: a missing far gate has the index
        // route.size() and fails the second, and a missing own gate cannot be below the far one.
        const size_t own = indexOf(h.route, *c.own), far = indexOf(h.route, *c.far);
        EXPECT_LT(own, far) << c.from << " to " << c.to << " roll " << c.roll;
        EXPECT_LT(far, h.route.size()) << c.from << " to " << c.to;
        EXPECT_EQ(h.route.back(), goal) << c.from << " to " << c.to;
    }
}

// A plan that fails returns false and leaves the route and currentPlace untouched, so a caller can
// carry on with the old route. The first plan, inside his own district, supplies a route to
// compare with.
TEST_F(Hunting, PlanningWithoutAStartOrAGoalLeavesTheRoute) {
    AIHuntingHuman& h = hunter();
    Place* goal = someCell(0, 1, 1);
    ASSERT_TRUE(h.planHuntRoute(0, goal));
    EXPECT_EQ(h.route.back(), goal);
    const PlaceRoute before = h.route;
    // Districts run from 0 to 3, so 4 is the first number out of range.
    EXPECT_FALSE(h.planHuntRoute(4, goal));
    EXPECT_FALSE(h.planHuntRoute(1, nullptr));
    // Both remembered places and his position must be useless as a start; with one of them valid
    // the plan could still begin there.
    h.currentPlace = h.previousPlace = nullptr;  // nothing to start from
    h.moveTo(-100000, 100000);                   // outside the town
    EXPECT_FALSE(h.planHuntRoute(1, someCell(1)));
    EXPECT_EQ(h.route, before);
    EXPECT_EQ(h.currentPlace, nullptr);
}

TEST_F(Hunting, RetreatsWhenWoundedEvenFromTheHomePlace) {
    gDifficulty = 1;
    AIHuntingHuman& h = hunter();
    // The threshold is inclusive: at difficulty 1 it is 50, so 51 keeps him fighting and 50 sends
    // him home.
    h.health = 51;
    EXPECT_FALSE(h.retreatIfWounded(0.05f));
    h.health = 50;
    h.state = 40;
    Place* here = nullptr;
    int district = 0;
    ASSERT_TRUE(placeAt(int(h.position.x), int(h.position.z), here, district));
    Place* home = h.homePlace;
    // Making the place he stands on his home as well gives the plan the same start and goal. The
    // retreat still succeeds, with an empty route.
    h.homePlace = h.currentPlace = h.previousPlace = here;
    // A route of before, emptied by the new plan: its old front is no place to start from.
    h.route = {someCell(0, 1, 9)};
    ASSERT_TRUE(h.retreatIfWounded(0.05f));  // standing on the home place: nothing to walk
    EXPECT_EQ(h.state, AIHuman::STATE_FLEE);
    EXPECT_TRUE(h.route.empty());
    EXPECT_EQ(h.currentPlace, here);
    EXPECT_EQ(h.previousPlace, here);
    // Gives him back his real home, so the next retreat has a distance to cover.
    h.homePlace = home;

    Place* away = someCell(0, 1, 9);
    h.moveTo(away->x, away->z);
    h.needsWaypoint = 0;  // on the way, between places
    ASSERT_TRUE(h.retreatIfWounded(0.05f));
    ASSERT_FALSE(h.route.empty());
    EXPECT_EQ(h.route.back(), h.homePlace);
    EXPECT_EQ(h.currentPlace, h.route.front());  // no level: the first place is in sight

    h.moveTo(-100000, 100000);  // outside the town
    // Set again so that a failed plan shows: without a start there is no retreat, and the state
    // must stay 40 instead of becoming STATE_FLEE.
    h.state = 40;
    EXPECT_FALSE(h.retreatIfWounded(0.05f));
    EXPECT_EQ(h.state, 40);
}

// ---- targets and sight ------------------------------------------------------------

TEST_F(Hunting, SightByAngleRangeAndTheTargetsState) {
    gDifficulty = 1;  // 4000 by day
    AIHuntingHuman& h = hunter();
    // The hunter faces +x from here, so angle 0 in the table is straight ahead and the target is
    // placed on a circle around this point.
    const M3tVectorf at = h.position;
    RecordingHuman& other = human("Other", 0, 0);
    h.setTarget(&other);
    // Brackets both limits. He sees a half circle, so 1.56 lies just inside a quarter turn of
    // about 1.571 and 1.58 just outside, on either side. The range is 4000, with 3990 seen and
    // 4010 not.
    struct Case {
        float angle, distance;
        bool seen;
    } cases[] = {
        {0.0f, 1000, true},    {1.56f, 1000, true}, {1.58f, 1000, false}, {-1.56f, 1000, true},
        {-1.58f, 1000, false}, {3.14f, 500, false}, {0.0f, 3990, true},   {0.0f, 4010, false},
    };
    for (const Case& c : cases) {
        other.at(at.x + std::cos(c.angle) * c.distance, at.z + std::sin(c.angle) * c.distance);
        EXPECT_EQ(h.canSeeTarget(), c.seen) << c.angle << " " << c.distance;
    }
    other.at(at.x + 500, at.z);
    ASSERT_TRUE(h.canSeeTarget());
    // A successful canSeeTarget() also records where the target was, for use once he is out of
    // sight.
    EXPECT_FLOAT_EQ(h.lastSeenPosition.x, at.x + 500);
    other.active = 0;
    EXPECT_FALSE(h.canSeeTarget());
    other.active = 1;
    other.dead = 1;
    EXPECT_FALSE(h.canSeeTarget());

    // A null target stands for the player, with huntingPlayer telling this apart from having no
    // target. The character hunted before is kept in previousTarget.
    h.setTarget(nullptr);
    EXPECT_TRUE(h.huntingPlayer);
    EXPECT_EQ(h.previousTarget, &other);
    gPlayerPos.set(at.x + 500, 30, at.z);
    EXPECT_TRUE(h.canSeeTarget());
    h.setDaylight(false);  // 1500 at night
    gPlayerPos.set(at.x + 1600, 30, at.z);
    EXPECT_FALSE(h.canSeeTarget());
    gPlayerPos.set(at.x + 1400, 30, at.z);
    EXPECT_TRUE(h.canSeeTarget());
    gPlayerDead = 1;
    EXPECT_FALSE(h.canSeeTarget());
    EXPECT_TRUE(h.isTargetDead());
}

// A dead candidate leaves the current target in place, whether he is a character or the player,
// who is passed as null.
TEST_F(Hunting, SetTargetIgnoresTheDead) {
    AIHuntingHuman& h = hunter();
    RecordingHuman& alive = human("Alive", 0, 0);
    RecordingHuman& corpse = human("Corpse", 0, 0);
    corpse.dead = 1;
    h.setTarget(&alive);
    h.setTarget(&corpse);
    EXPECT_EQ(h.target, &alive);
    EXPECT_EQ(h.getTarget(), &alive);
    gPlayerDead = 1;
    h.setTarget(nullptr);
    EXPECT_EQ(h.target, &alive);
    EXPECT_FALSE(h.huntingPlayer);
}

TEST_F(Hunting, AFatalHitKillsOnceAndTheShooterBecomesTheTarget) {
    AIHuntingHuman& h = hunter();
    RecordingHuman& shooter = human("Shooter", h.position.x + 50, h.position.z);
    h.health = 10;
    h.onHit(shooter.position, true, &shooter);
    EXPECT_EQ(h.target, &shooter);
    EXPECT_EQ(h.state, AIHuman::STATE_DYING);
    EXPECT_EQ(h.dead, 1);
    const int health = h.health;
    // The second hit arrives on a corpse and names no shooter, which stands for the player.
    // Neither health, state nor target may change, or a dead hunter would start hunting again.
    h.setState(AIHuman::STATE_DEAD);
    h.onHit(shooter.position, false, nullptr);
    EXPECT_EQ(h.health, health);
    EXPECT_EQ(h.state, AIHuman::STATE_DEAD);
    EXPECT_EQ(h.target, &shooter);
}

// Fixture for hunters inside a real BSP level, where walls count. The hunter gets the level as a
// raw pointer, so a test must hold its BspPtr while it calls him.
class HuntingLevel : public test::BspTest {
protected:
    void SetUp() override {
        test::BspTest::SetUp();
        resetProgramState();
        gPlayerPos.set(-100000, 30, 100000);
    }
    void TearDown() override { pf::scriptRandom({}); }

    // A room 0..1000 in x and z with a wall across x 480..520 for z 0..800.
    test::BspPtr wallRoom() {
        level::LevelBuilder b;
        test::addRoom(b, {0, 0, 0}, {1000, 200, 1000});
        // The wall ends at z 800 and leaves a gap up to 1000; at z 400 it separates the two halves
        // of the room.
        b.addBox({480, 0, 0}, {520, 200, 800}, {});
        return load(build(b), "maps/hunt.bsp");
    }
    AIHuntingHuman& hunterAt(GLBsp* level, float x, float z) {
        body = gamekit::bareBody();
        h = std::make_unique<AIHuntingHuman>(level, body.get(), "Hunter", 0, 5, 5, nullptr, nullptr, lists.all);
        h->active = 1;
        h->moveTo(x, z);
        return *h;
    }

    gamekit::TownLists lists;
    std::unique_ptr<GLBot> body;
    std::unique_ptr<AIHuntingHuman> h;
};

TEST_F(HuntingLevel, AWallHidesTheTargetAndStopsTheShot) {
    test::BspPtr bsp = wallRoom();
    ASSERT_TRUE(bsp) << failure;
    AIHuntingHuman& hunter = hunterAt(bsp.get(), 100, 400);
    hunter.setTarget(nullptr);
    gPlayerHealth = 100;
    // The line from x 100 to x 900 at z 400 crosses the wall at 480..520; the later position, x
    // 400, lies on the hunter's side of it.
    gPlayerPos.set(900, 30, 400);
    EXPECT_FALSE(hunter.canSeeTarget());
    const int health = gPlayerHealth;
    // The result says that the shot was fired, not that it struck: it is true both times, and only
    // the player's health tells the two apart.
    EXPECT_TRUE(hunter.shoot(100, 0, false, false));
    EXPECT_EQ(gPlayerHealth, health);
    gPlayerPos.set(400, 30, 400);
    EXPECT_TRUE(hunter.canSeeTarget());
    EXPECT_TRUE(hunter.shoot(100, 0, false, false));
    EXPECT_LT(gPlayerHealth, health);
}

TEST_F(HuntingLevel, ProbeFindsOpenSpaceInOrder) {
    test::BspPtr bsp = wallRoom();
    ASSERT_TRUE(bsp) << failure;
    AIHuntingHuman& hunter = hunterAt(bsp.get(), 100, 900);  // 100 from -x and +z, 380 from the wall
    hunter.probeOpenDirections();
    // The flags are kept in the order -z, -x, +x, +z. A direction counts as open when there is
    // enough room: 380 is enough here, 100 is not.
    EXPECT_EQ(hunter.directionsProbed, 1);
    EXPECT_EQ(hunter.openDirections[0], 1);  // -z: 900
    EXPECT_EQ(hunter.openDirections[1], 0);  // -x: 100
    EXPECT_EQ(hunter.openDirections[2], 1);  // +x: 380 to the wall
    EXPECT_EQ(hunter.openDirections[3], 0);  // +z: 100
    // Each successful call uses up one open direction in the stored order: first -z, then +x. With
    // none left it returns false and the caller must probe again.
    ASSERT_TRUE(hunter.faceOpenDirection());
    EXPECT_FLOAT_EQ(hunter.heading.z, -1.0f);
    EXPECT_NEAR(hunter.body->m[2], -1.0f, 1e-5f);  // the body faces the heading
    ASSERT_TRUE(hunter.faceOpenDirection());
    EXPECT_FLOAT_EQ(hunter.heading.x, 1.0f);
    EXPECT_NEAR(hunter.body->m[0], 1.0f, 1e-5f);
    EXPECT_FALSE(hunter.faceOpenDirection());
}

TEST_F(HuntingLevel, RunsSlideAlongAWall) {
    test::BspPtr bsp = wallRoom();
    ASSERT_TRUE(bsp) << failure;
    AIHuntingHuman& hunter = hunterAt(bsp.get(), 400, 300);
    hunter.waypoint.set(900, 30, 500);  // through the wall
    // Two seconds of running at a point behind the wall. The part of the step into the wall is
    // lost and the part along it remains, so x stays short of 480 while z grows from 300 to beyond
    // 400.
    for (int i = 0; i < 40; ++i) hunter.runToTarget(0.05f);
    EXPECT_LT(hunter.position.x, 480.0f - 9.0f);
    EXPECT_GT(hunter.position.x, 450.0f);
    EXPECT_GT(hunter.position.z, 400.0f);  // slid on along the wall
    // Elements 12 and 14 are the translation of the body matrix, which has to follow the position
    // or he would be drawn elsewhere.
    EXPECT_FLOAT_EQ(hunter.body->m[12], hunter.position.x);
    EXPECT_FLOAT_EQ(hunter.body->m[14], hunter.position.z);
}

// ---- moves without a level ------------------------------------------------------

TEST_F(Hunting, ARunOnASlowFrameEndsOnItsWaypoint) {
    gDifficulty = 2;  // 270 units/s
    AIHuntingHuman& h = hunter();
    h.moveTo(1000, -1000);
    h.waypoint.set(1100, 30, -1000);
    // A step covers 270 * 0.099 = 26.73 units. Three make 80.19, and the fourth is cut to the
    // 19.81 left instead of overshooting to 106.92; the next call returns false. The limit of 10
    // ends the loop should he never arrive.
    int steps = 0;
    while (h.runToTarget(0.099f) && steps < 10) ++steps;
    EXPECT_EQ(steps, 4);
    EXPECT_FLOAT_EQ(h.position.x, 1100.0f);
}

TEST_F(Hunting, DistrictFollowsTheRun) {
    AIHuntingHuman& h = hunter();
    h.moveTo(float(kTownCentreX) - 10, -8000);
    h.districtFromPosition();
    ASSERT_EQ(h.district, 0);
    h.waypoint.set(kTownCentreX + 200, 30, -8000);
    h.runToTarget(0.1f);
    EXPECT_EQ(h.district, 1);
}

TEST_F(Hunting, RunStopsWithinTheKeepDistanceOfASeenTarget) {
    gDifficulty = 1;  // keep 100
    AIHuntingHuman& h = hunter();
    h.setTarget(nullptr);
    gPlayerPos.set(h.position.x + 90, 30, h.position.z);
    h.updateTargetPosition();
    h.waypoint = gPlayerPos;
    // At 90 units he is inside the keep distance of 100 and stops, but only while he sees the
    // target. Unseen, he runs on, since he must come closer to find him.
    h.seesTarget = 1;
    EXPECT_FALSE(h.runToTarget(0.05f));
    h.seesTarget = 0;
    EXPECT_TRUE(h.runToTarget(0.05f));
}

TEST_F(Hunting, ARunBlockedBySomeoneWhoWillNotGiveWay) {
    AIHuntingHuman& h = hunter();
    h.moveTo(1000, -1000);
    h.waypoint.set(1500, 30, -1000);
    RecordingHuman& wall = human("Wall", 1040, -1000);
    // The man stands 40 units ahead on the straight way and refuses to move, so the hunter takes
    // no step and tries a detour.
    wall.giveWayAnswer = 0;
    EXPECT_TRUE(h.runToTarget(0.05f));
    EXPECT_EQ(h.state, 20);  // round him
    EXPECT_EQ(h.detourTries, 1);
    EXPECT_FLOAT_EQ(h.position.x, 1000.0f);
    for (int i = 0; i < 10 && h.state != 21; ++i) {
        // Clearing the state lets the next call run into the same man again. detourTries carries
        // over between the calls and goes back to 0 when he gives up.
        h.state = 0;
        h.runToTarget(0.05f);
    }
    EXPECT_EQ(h.state, 21);  // given up after four detours
    EXPECT_EQ(h.detourTries, 0);
}

TEST_F(Hunting, WalkingARouteAsksTheWayAndPushesThePlayer) {
    AIHuntingHuman& h = hunter();
    h.moveTo(1000, -1000);
    h.waypoint.set(1500, 30, -1000);
    h.markWaypointSide();
    // With needsWaypoint at 0 the step continues to the waypoint set by hand; his route is empty
    // and could not supply one.
    h.needsWaypoint = 0;
    gPlayerPos.set(1030, 30, -1000);
    ASSERT_TRUE(h.walkRouteStep(0.1f));
    EXPECT_NEAR(h.position.x, 1007.0f, 1e-3f);  // walked on through him
    EXPECT_NEAR(gPlayerPush.x, 7.0f, 1e-3f);    // force 70 for 0.1 s

    // Takes the player out of the way, so the second step meets only the other character. That one
    // agrees to move, and the walk goes on by another 7 units to 1014.
    gPlayerPos.set(-100000, 30, 100000);
    RecordingHuman& other = human("Other", 1040, -1000);
    other.giveWayAnswer = 1;
    ASSERT_TRUE(h.walkRouteStep(0.1f));
    EXPECT_EQ(journal.starting("Other.giveWay").size(), 1u);
    EXPECT_NEAR(h.position.x, 1014.0f, 1e-3f);
}

TEST_F(Hunting, AFlightRunsAtTheRouteSpeed) {
    gDifficulty = 1;
    AIHuntingHuman& h = hunter();
    h.moveTo(1000, -1000);
    h.waypoint.set(1500, 30, -1000);
    h.markWaypointSide();
    h.needsWaypoint = 0;
    // The flight ignores runSpeed and uses the tuned 250: 25 units in 0.1 s, where 100 would give
    // 10. The field must come out unchanged for the next chase.
    h.runSpeed = 100;  // a slower chase
    ASSERT_TRUE(h.fleeRouteStep(0.1f));
    EXPECT_NEAR(h.position.x, 1025.0f, 1e-3f);
    EXPECT_EQ(h.runSpeed, 100.0f);
}

// ---- the shot -----------------------------------------------------------------------

class Shooting : public Hunting {
protected:
    // The hunter stands at (1000, -1000) facing +x with the player as his target. Both health
    // values start at 100, so playerWasHit() reports any loss.
    void SetUp() override {
        Hunting::SetUp();
        h = &hunter();
        h->moveTo(1000, -1000);
        h->setTarget(nullptr);
        health = gPlayerHealth = 100;
    }
    void playerAt(float dx, float dz) { gPlayerPos.set(1000 + dx, 30, -1000 + dz); }
    bool playerWasHit() const { return gPlayerHealth < health; }

    AIHuntingHuman* h = nullptr;
    int health = 0;
};

TEST_F(Shooting, SpreadByAccuracyDaylightAndMovement) {
    // The accuracy missing to 100 is the number of spread steps, centred on zero, with the first
    // roll for x and the second for z. At night 100 becomes 80: a roll of 20 is 10 steps above the
    // middle, 10 * 0.003 = 0.03, or 30 units at a distance of 1000. The penalty applies to a
    // moving target only: 50 - 80 is held at 0, so a roll of 100 gives 50 steps, 0.15 or 150
    // units.
    struct Case {
        int accuracy, penalty;
        bool moving, night;
        std::vector<int> rolls;
        float dx, dz;  // the player's offset; the line of the shot passes it
    } cases[] = {
        {100, 0, false, false, {7, 9}, 1000, 0},      // straight along the facing
        {150, 0, false, false, {7, 9}, 1000, 0},      // above 100 held at 100
        {100, 0, false, true, {20, 20}, 1030, 30},    // 80 at night: +10 steps of 0.003
        {100, 0, false, true, {0, 0}, 970, -30},      // and -10
        {50, 80, true, false, {100, 0}, 1150, -150},  // 0: the widest spread
        {50, 80, true, false, {0, 100}, 850, 150},
        {50, 80, false, false, {25, 25}, 1000, 0},  // a still target keeps 50
    };
    for (const Case& c : cases) {
        gPlayerHealth = health;
        gPlayerMoving = c.moving;
        h->setDaylight(!c.night);
        playerAt(c.dx, c.dz);
        pf::scriptRandom(c.rolls);
        EXPECT_TRUE(h->shoot(c.accuracy, c.penalty, true, false));
        EXPECT_TRUE(playerWasHit()) << c.accuracy << " " << c.dx << " " << c.dz;
        // The same shot again, with health and rolls restored because the first one used them. The
        // player now stands 25 units beside the line and must not be hit, which pins the direction
        // from both sides.
        gPlayerHealth = health;
        playerAt(c.dx, c.dz + 25);  // beside the line
        pf::scriptRandom(c.rolls);
        h->shoot(c.accuracy, c.penalty, true, false);
        EXPECT_FALSE(playerWasHit()) << c.accuracy << " " << c.dx << " " << c.dz;
    }
}

TEST_F(Shooting, TheNearerCharacterTakesTheShot) {
    playerAt(1000, 0);
    RecordingHuman& near = human("Near", 1500, -1000);
    // He stands on another list, so the search for the nearest one in the line has to cover more
    // than the district's own list.
    RecordingHuman& far = human("Far", 1800, -1000, kRoamingList);
    EXPECT_TRUE(h->shoot(100, 0, true, false));
    EXPECT_FALSE(playerWasHit());
    EXPECT_EQ(journal.starting("Near.onHit").size(), 1u);
    EXPECT_TRUE(journal.starting("Far.onHit").empty());
    EXPECT_EQ(journal.starting("Far.hearShot").size(), 1u);

    // A clear shot at the player is held back by whoever stands in the line.
    journal.clear();
    // With the last argument true the shot is fired only if nobody else is in the way. Otherwise
    // it returns false and names the character in blocker.
    EXPECT_FALSE(h->shoot(100, 0, true, true));
    EXPECT_EQ(h->blocker, &near);
    EXPECT_TRUE(journal.starting("Near.onHit").empty());
    // The target itself in the line is fired at.
    h->setTarget(&near);
    EXPECT_TRUE(h->shoot(100, 0, true, true));
    EXPECT_EQ(journal.starting("Near.onHit").size(), 1u);
    // The player in the line of a clear shot at someone else.
    h->setTarget(&far);
    near.at(5000, 5000);
    far.at(1000 + 1500, -1000);
    playerAt(300, 0);
    // A stale blocker from an earlier attempt. The player is no character and cannot be named, so
    // the field must be cleared to null.
    h->blocker = &near;
    EXPECT_FALSE(h->shoot(100, 0, true, true));
    EXPECT_EQ(h->blocker, nullptr);
    EXPECT_FALSE(playerWasHit());
}

TEST_F(Shooting, OutOfReachIsHeardNotHit) {
    RecordingHuman& beyond = human("Beyond", 1000 + 2500, -1000);
    // His distance is the root of 500² + 1200², 1300 units: off the line, but near enough to hear
    // the shot. The man 2500 units away is beyond both the pistol's reach and its sound.
    RecordingHuman& aside = human("Aside", 1000 + 500, -1000 + 1200);
    EXPECT_TRUE(h->shoot(100, 0, true, false));
    EXPECT_TRUE(journal.starting("Beyond.onHit").empty());
    EXPECT_TRUE(journal.starting("Beyond.onShotHeard").empty());
    EXPECT_EQ(journal.starting("Aside.onShotHeard").size(), 1u);
    (void)beyond;
    (void)aside;
    EXPECT_TRUE(h->shoot(100, 0, false, false));  // the rifle reaches him
    EXPECT_EQ(journal.starting("Beyond.onHit").size(), 1u);
}

TEST_F(Shooting, ADeadPlayerNoLongerStopsTheShot) {
    // The player stands between the hunter and the man behind. Being dead he must neither absorb
    // the bullet nor lose more health.
    playerAt(500, 0);
    human("Behind", 1000 + 800, -1000);
    gPlayerDead = 1;
    gPlayerHealth = 0;
    EXPECT_TRUE(h->shoot(100, 0, true, false));
    EXPECT_EQ(gPlayerHealth, 0);
    EXPECT_EQ(journal.starting("Behind.onHit").size(), 1u);
}

class MuzzleFlash : public Hunting {};

TEST_F(MuzzleFlash, PlacedAtTheWeaponTagAlsoAfterAMiss) {
    // Created before the model and the emitter and destroyed after them, so a GL context is
    // current throughout their lives.
    test::OffscreenContext context(64, 64);
    ASSERT_TRUE(context.ok());
    DRZipFile zip(SALLOWMERE_STANDIN_ARCHIVE);
    std::unique_ptr<GLBot> standin(loadBot(zip, "models/policeman/policeman.mdl", true));
    ASSERT_TRUE(standin);
    GLEmitter flash(5, 0.1f, 3.0f, false);
    flash.oneShot = 1;
    flash.burstSpan = 0.05f;
    AIHuntingHuman h(nullptr, standin.get(), "Shooter", 0, 5, 5, &flash, nullptr, lists.all);
    for (const char* tag : {"tag_gun", "tag_rifle"}) {
        // Index 4 is the letter after "tag_": g for the gun, r for the rifle. The weapon fired
        // thus matches the tag whose position is compared.
        const bool pistol = tag[4] == 'g';
        // Hides the flash and ages its particles, so that the checks below can pass only if this
        // shot placed and restarted it.
        flash.visible = 0;
        for (int i = 0; i < flash.particleCount; ++i) flash.particles[i]->age = 5.0f;
        EXPECT_TRUE(h.shoot(100, 0, pistol, false));  // nobody there: a miss
        M3tMatrixf m;
        ASSERT_TRUE(standin->tagMatrix(tag, m));
        // The first three elements are the tag's x axis. It is normalised so that a scale in the
        // matrix cannot change the offset: the flash sits exactly 30 units from the tag along it.
        M3tVectorf x(m.m[0], m.m[1], m.m[2]);
        x.normalize();
        EXPECT_NEAR(flash.m[12], m.m[12] + 30 * x.x, 1e-3f) << tag;
        EXPECT_NEAR(flash.m[13], m.m[13] + 30 * x.y, 1e-3f) << tag;
        EXPECT_NEAR(flash.m[14], m.m[14] + 30 * x.z, 1e-3f) << tag;
        EXPECT_EQ(flash.visible, 1);
        EXPECT_LE(flash.particles[1]->age, 0.0f) << "restarted";
    }
}

}  // namespace
