#include <gtest/gtest.h>

#include <string>

#include "ai/AIHuman.h"
#include "game/ProgramState.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "tests/gamekit/GameTest.h"
#include "tests/world/BspFixture.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/TownGraph.h"

namespace {

using gamekit::RecordingHuman;

class Walk : public gamekit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        gPlayerPos.set(-5000, 30, -5000);  // out of the way unless a test moves him
    }
    // Places for routes, off the town graph.
    Place* place(float x, float z) { return newPlace(x, 0, z, 0, 0, 50); }
};

// Waypoint offsets from the marking position, then the offset after the walker moved.
TEST_F(Walk, PassedTest) {
    struct Case {
        float wx, wz;  // waypoint, from the start at (0, 0)
        float px, pz;  // where the walker stands at the test
        bool ahead;
    } cases[] = {
        {10, 0, 0, 0, true},          // |dx| = 10: not yet there
        {9.99f, 9.99f, 0, 0, false},  // within 10 on both axes: reached
        {50, 500, 60, 0, false},      // x flipped while |dx| >= 10: passed, z far or not
        {50, 500, 45, 0, true},       // |dx| < 10: z decides, still ahead
        {-50, 500, -45, 600, false},  // z flipped with |dx| < 10
        {-50, 0, -30, 0, true},
    };
    RecordingHuman& w = add("Walker", 0, 0, 0);
    for (const Case& c : cases) {
        w.moveTo(0, 0);
        w.waypoint.set(c.wx, 0, c.wz);
        w.markWaypointSide();
        w.subGoal = w.waypoint;
        w.markSubGoalSide();
        w.moveTo(c.px, c.pz);
        EXPECT_EQ(w.isWaypointAhead(), c.ahead) << c.wx << "," << c.wz << " at " << c.px << "," << c.pz;
        EXPECT_EQ(w.isSubGoalAhead(), c.ahead) << c.wx << "," << c.wz;
    }
}

TEST_F(Walk, AWalkTakesItsPlacesInOrderAndHidesAtTheEnd) {
    RecordingHuman& w = add("Walker", 0, 0, 0);
    Place* a = place(100, 0);
    Place* b = place(100, 100);
    w.route = {a, nullptr, b};
    w.hideAtRouteEnd = 1;
    int steps = 0;
    while (w.walkStep(0.05f) && steps < 1000) ++steps;
    EXPECT_LT(steps, 1000);
    EXPECT_EQ(w.previousPlace, a);
    EXPECT_EQ(w.currentPlace, b);
    EXPECT_EQ(w.active, 0);
    EXPECT_NEAR(w.position.x, 100, 10);
    EXPECT_NEAR(w.position.z, 100, 10);
    EXPECT_GT(w.heading.z, 0.99f);
    EXPECT_NEAR(w.velocity.length(), 70 * 0.05f, 1e-4);
}

// Refused steps once blocked: the time or the detours run out into the blocked state.
TEST_F(Walk, RefusedStepsEndInTheBlockedState) {
    struct Case {
        bool fleeing;
        float blockedTime, dt;
        int tries;
        int state;
    } cases[] = {
        {false, 1.75f, 0.5f, 0, 2}, {false, 1.75f, 0.25f, 0, 1}, {false, 0.0f, 0.25f, 5, 2}, {false, 0.0f, 0.25f, 4, 1},
        {true, 0.75f, 0.5f, 0, 5},  {true, 0.75f, 0.25f, 0, 4},  {true, 0.0f, 0.25f, 5, 5},
    };
    for (const Case& c : cases) {
        clearHumans();
        RecordingHuman& w = add("Walker", 0, 0, 0);
        w.route = {place(500, 0)};
        ASSERT_TRUE(c.fleeing ? w.fleeStep(c.dt) : w.walkStep(c.dt));  // takes the waypoint, faces +x
        if (c.fleeing)
            add("Wall", 0, 75, 0).giveWayAnswer = 0;
        else
            gPlayerPos.set(40, 30, 0);
        w.blocked = 1;
        w.blockedTime = c.blockedTime;
        w.detourTries = c.tries;
        EXPECT_TRUE(c.fleeing ? w.fleeStep(c.dt) : w.walkStep(c.dt));
        EXPECT_EQ(w.state, c.state) << c.fleeing << " " << c.blockedTime << " " << c.tries;
        EXPECT_FLOAT_EQ(w.position.x, 0.0f);
        if (c.state == 1 || c.state == 4) {
            EXPECT_EQ(w.detourTries, c.tries + 1);
        }
    }
}

// The first refusal starts the count; the detour rounds the obstacle toward the
// place after the waypoint and drops the waypoint.
TEST_F(Walk, AFirstRefusalDetoursTowardTheNextPlace) {
    RecordingHuman& w = add("Walker", 0, 0, 0);
    Place* next = place(100, 400);
    w.route = {place(100, 0), next};
    ASSERT_TRUE(w.walkStep(0.1f));
    add("Stander", 4, 50, 0).giveWayAnswer = 1;  // findObstacle does not ask
    w.blockedTime = 9;
    ASSERT_TRUE(w.walkStep(0.1f));
    EXPECT_EQ(w.state, AIHuman::STATE_DETOUR);
    EXPECT_EQ(w.blocked, 1);
    EXPECT_FLOAT_EQ(w.blockedTime, 0.0f);
    EXPECT_EQ(w.detourTries, 1);
    EXPECT_EQ(w.obstacleIsPlayer, 0);
    EXPECT_EQ(w.obstacle, humans.back().get());
    EXPECT_FLOAT_EQ(w.waypoint.x, 100.0f);
    EXPECT_FLOAT_EQ(w.waypoint.z, 400.0f);
    EXPECT_FLOAT_EQ(w.waypoint.y, 0.0f);
    // Target south-east, more south than east: row "z <= tz, az > 3 ax" gives A = (x + d, z); the
    // obstacle lies dead ahead (bearing 0, not above 0.2) so B comes first: (x - d, z).
    EXPECT_FLOAT_EQ(w.subGoal.x, -20.0f);
    EXPECT_FLOAT_EQ(w.subGoal.z, 0.0f);
    EXPECT_TRUE(journal.starting("Stander.giveWay").empty());

    // The detour walks to the sub-goal, facing the waypoint, and ends there.
    int steps = 0;
    while (w.walkDetourStep(0.05f) && steps < 100) ++steps;
    EXPECT_LT(steps, 100);
    EXPECT_NEAR(w.position.x, -20.0f, 10.0f);
    EXPECT_GT(w.heading.z, 0.9f);
}

// A detour whose way stays taken gives up after the gait's time, even one no
// refused step began.
TEST_F(Walk, ADetourThatMakesNoHeadwayEnds) {
    for (bool fleeing : {false, true}) {
        RecordingHuman& w = add(fleeing ? "Runner" : "Walker", 0, 0, 0);
        w.waypoint.set(100, 0, 0);
        w.subGoal.set(-100, 0, 0);
        w.markSubGoalSide();
        w.setState(fleeing ? AIHuman::STATE_FLEE_DETOUR : AIHuman::STATE_DETOUR);
        gPlayerPos.set(fleeing ? -50 : -17.5f, 30, 0);  // where the first step ends
        const int frames = fleeing ? 5 : 9;             // 0.25 s each: past 1.0 s or 2.0 s
        for (int i = 1; i <= frames; ++i) {
            ASSERT_TRUE(fleeing ? w.fleeDetourStep(0.25f) : w.walkDetourStep(0.25f));
            EXPECT_EQ(w.state, i < frames ? (fleeing ? 4 : 1) : (fleeing ? 5 : 2)) << fleeing << " " << i;
        }
        EXPECT_FLOAT_EQ(w.position.x, 0.0f);
        EXPECT_GT(w.heading.x, 0.99f);  // facing the waypoint throughout
        w.active = 0;
    }
}

TEST_F(Walk, ThePlayerBlocksAtTheBoxEdgeUnlessDead) {
    RecordingHuman& w = add("Walker", 0, 0, 0);
    w.turnTowards(M3tVectorf(100, 30, 100));
    const float x = 10, z = 10;  // the step's end
    gPlayerPos.set(x + 45, 30, z + 45);
    EXPECT_TRUE(w.isBlockedByPlayer(x, z));
    EXPECT_TRUE(w.findObstacle(x, z));
    EXPECT_EQ(w.obstacleIsPlayer, 1);
    gPlayerPos.set(x + 45.01f, 30, z + 45);
    EXPECT_FALSE(w.isBlockedByPlayer(x, z));
    gPlayerPos.set(x + 20, 30, z + 20);
    gPlayerDead = 1;
    EXPECT_FALSE(w.isBlockedByPlayer(x, z));
    EXPECT_FALSE(w.findObstacle(x, z));
    EXPECT_FALSE(w.isSpaceOccupied(x + 20, z + 20));
    gPlayerDead = 0;
    EXPECT_TRUE(w.isSpaceOccupied(x + 35, z + 35));  // 15 box, edges in
    EXPECT_FALSE(w.isSpaceOccupied(x + 36, z + 35));
    // Behind the walker he is no obstacle.
    gPlayerPos.set(-20, 30, -20);
    EXPECT_FALSE(w.isBlockedByPlayer(-10, -10));
}

// A body on the walker's very point is behind him, for every test of the
// way; a unit ahead it is in front.
TEST_F(Walk, ABodyOnTheVeryPointIsBehind) {
    RecordingHuman& w = add("Walker", 0, 0, 0);
    w.turnTowards(M3tVectorf(100, 30, 0));
    for (float ahead : {0.0f, 1.0f}) {
        SCOPED_TRACE(ahead);
        const bool inFront = ahead > 0;
        gPlayerPos.set(ahead, 30, 0);
        EXPECT_EQ(w.isBlockedByPlayer(3, 0), inFront);
        gPlayerPos.set(-5000, 30, -5000);
        RecordingHuman& other = add("Other", 0, ahead, 0);
        other.giveWayAnswer = 0;
        EXPECT_EQ(w.findObstacle(3, 0), inFront);
        EXPECT_EQ(w.isBlockedByHuman(3, 0), inFront);
        other.active = 0;
    }
}

// Others in the way are asked in list order, district list first; each that
// agrees hears "Sorry!"; the first that refuses is the obstacle.
TEST_F(Walk, GivingWayInListOrder) {
    RecordingHuman& runner = add("Runner", 1, 0, 0);
    runner.district = 1;
    RecordingHuman& roamer = add("Roamer", 4, 30, 0);
    RecordingHuman& local = add("Local", 1, 35, 5);
    RecordingHuman& elsewhere = add("Elsewhere", 2, 30, 0);
    RecordingHuman& indoors = add("Indoors", 1, 30, 0);
    indoors.active = 0;
    RecordingHuman& corpse = add("Corpse", 1, 30, 0);
    corpse.dead = 1;
    gPlayerPos.set(0, 30, 100);

    local.giveWayAnswer = 1;
    roamer.giveWayAnswer = 0;
    EXPECT_TRUE(runner.isBlockedByHuman(10, 0));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"Local.giveWay(Runner)", "Roamer.giveWay(Runner)"}));
    EXPECT_EQ(runner.obstacle, &roamer);
    EXPECT_FLOAT_EQ(runner.obstaclePosition.x, 30.0f);
    EXPECT_NE(std::string(gSpeechLine1).find("Sorry!"), std::string::npos);
    EXPECT_EQ(gSpeechExpiry - pf::wallClockSeconds(), 1);

    journal.clear();
    local.giveWayAnswer = 0;
    EXPECT_TRUE(runner.isBlockedByHuman(10, 0));
    EXPECT_EQ(journal.lines, std::vector<std::string>{"Local.giveWay(Runner)"});
    EXPECT_EQ(runner.obstacle, &local);

    journal.clear();
    local.giveWayAnswer = roamer.giveWayAnswer = 1;
    EXPECT_FALSE(runner.isBlockedByHuman(10, 0));
    runner.active = 0;
    EXPECT_FALSE(runner.isBlockedByHuman(10, 0));
    (void)elsewhere;
}

// A runner pushes the player out of his way and runs on.
TEST_F(Walk, ARunnerPushesThePlayer) {
    RecordingHuman& r = add("Runner", 0, 0, 0);
    r.route = {place(500, 0)};
    ASSERT_TRUE(r.fleeStep(0.1f));
    gPlayerPos.set(40, 30, 0);
    ASSERT_TRUE(r.fleeStep(0.1f));
    EXPECT_FLOAT_EQ(r.position.x, 20.0f);
    EXPECT_EQ(r.state, 0);
    EXPECT_NEAR(gPlayerPush.x, 200.0f * 0.1f, 1e-3);
    EXPECT_FLOAT_EQ(gPlayerPush.z, 0.0f);
}

// The eight rows, from a character at the origin, d = 20.
TEST_F(Walk, SidestepCandidatesByRow) {
    struct Case {
        float tx, tz;
        float ax, az, bx, bz;
    } cases[] = {
        {0, -100, -20, 0, 20, 0},     {100, 0, 0, -20, 0, 20},       {0, 100, 20, 0, -20, 0},
        {-100, 0, 0, 20, 0, -20},     {100, -100, -20, -20, 20, 20}, {-100, -100, -20, 20, 20, -20},
        {100, 100, 20, -20, -20, 20}, {-100, 100, 20, 20, -20, -20},
    };
    RecordingHuman& h = add("Stepper", 0, 0, 0);
    for (const Case& c : cases) {
        M3tVectorf a, b;
        h.sidestepCandidates(M3tVectorf(c.tx, 0, c.tz), 20, a, b);
        EXPECT_EQ(a.x, c.ax) << c.tx << "," << c.tz;
        EXPECT_EQ(a.z, c.az) << c.tx << "," << c.tz;
        EXPECT_EQ(b.x, c.bx) << c.tx << "," << c.tz;
        EXPECT_EQ(b.z, c.bz) << c.tx << "," << c.tz;
        EXPECT_EQ(a.y, 30.0f);
    }
    // The order: the side given, or a roll of 1..100 below 50 for A.
    const M3tVectorf target(0, 0, -100);
    M3tVectorf out;
    ASSERT_TRUE(h.findSidestepPoint(out, target, 20, true, true));
    EXPECT_EQ(out.x, -20.0f);
    ASSERT_TRUE(h.findSidestepPoint(out, target, 20, true, false));
    EXPECT_EQ(out.x, 20.0f);
    pf::scriptRandom({48, 49});
    ASSERT_TRUE(h.findOpenSidestepPoint(out, target, 20, false, false));
    EXPECT_EQ(out.x, -20.0f);
    ASSERT_TRUE(h.findOpenSidestepPoint(out, target, 20, false, true));
    EXPECT_EQ(out.x, 20.0f);
}

class SidestepLevel : public test::BspTest {};

// A wall across x 480..520 for z below 800: from (470, 810) toward (600, 810)
// the lower candidate sees the target only through the wall.
TEST_F(SidestepLevel, CandidatesMustSeeTheTarget) {
    level::LevelBuilder b;
    test::addRoom(b, {0, 0, 0}, {1000, 200, 1000});
    b.addBox({480, 0, 0}, {520, 200, 800}, {});
    test::BspPtr bsp = load(build(b), "maps/step.bsp");
    ASSERT_TRUE(bsp) << failure;
    gamekit::Journal journal;
    gamekit::TownLists lists;
    RecordingHuman h(journal, "Stepper", lists.all, 470, 810);
    h.level = bsp.get();
    const M3tVectorf target(600, 0, 810);
    M3tVectorf out;
    ASSERT_TRUE(h.findSidestepPoint(out, target, 20, true, true));
    EXPECT_EQ(out.z, 830.0f);
    ASSERT_TRUE(h.findOpenSidestepPoint(out, target, 20, true, true));
    EXPECT_EQ(out.z, 790.0f);
    // Against the wall itself neither candidate is free of it.
    RecordingHuman boxed(journal, "Boxed", lists.all, 470, 400);
    boxed.level = bsp.get();
    EXPECT_FALSE(boxed.findSidestepPoint(out, M3tVectorf(600, 0, 400), 20, true, true));
}

}  // namespace
