/*
 * Checks a character's bookkeeping with small worlds built by hand: construction, restoring a
 * state, ground geometry, turning, looting, going home, catching up after a time jump and giving
 * way. The fixture supplies the character lists and a journal, and places come from the global
 * cell grid. Most tests set public fields directly, make one call and compare the fields
 * afterwards, so no frame loop runs except in the stepper test. The tests of resynced walks also
 * set the global player district first, because it decides which branch is taken.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/AIHuman.h"
#include "game/ProgramState.h"
#include "platform/Timing.h"
#include "tests/gamekit/GameTest.h"
#include "tests/gamekit/StandinBodies.h"
#include "tests/gamekit/Stepper.h"
#include "tests/gamekit/Town.h"
#include "tests/support/Offscreen.h"
#include "town/GameState.h"
#include "town/TownGraph.h"
#include "world/GLBot.h"

namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own and access to
// the inherited lists and journal.
class HumanState : public gamekit::GameTest {};

TEST_F(HumanState, FullConstructorStandsOnTheHomePlaceFacingX) {
    // The character gets only a raw pointer, so the body is declared first: locals are destroyed
    // in reverse order and it outlives the character.
    std::unique_ptr<GLBot> body = gamekit::bareBody();
    AIHuman h(nullptr, body.get(), "Policeman0123456789", 2, 6, 4, lists.all);
    // The last two indices are swapped against the constructor's arguments: 2, 6, 4 there is
    // [2][4][6] here. Entry 0 of that cell is the home place.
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
    // The matrix is column by column, so 12 and 14 are the x and z of the translation. Elements 0
    // to 2 are the model's x axis in the world, 4 to 6 its y axis and 8 to 10 its z axis.
    EXPECT_FLOAT_EQ(body->m[12], home->x);
    EXPECT_FLOAT_EQ(body->m[14], home->z);
    // Model z up turned to world y up; facing along x.
    EXPECT_NEAR(body->m[0], 1.0f, 1e-6);
    // The model's y axis ends up along world -z, which is what tipping z up to y gives while x
    // stays put.
    EXPECT_NEAR(body->m[6], -1.0f, 1e-6);
}

// Every kind's real body starts standing: legs 15, torso 11.
TEST_F(HumanState, StandinBodiesStartStanding) {
    // The context is created before the loop and outlives every body made in it; without a working
    // one the test stops here.
    test::OffscreenContext context(16, 16);
    ASSERT_TRUE(context.ok());
    for (const char* kind : {"man", "woman", "barman", "policeman", "skinhead", "draxo"}) {
        std::string error;
        std::unique_ptr<GLBot> body = gamekit::standinBody(kind, &error);
        ASSERT_TRUE(body) << kind << ": " << error;
        AIHuman h(nullptr, body.get(), kind, 2, 6, 4, lists.all);
        EXPECT_EQ(body->animation, AIHuman::LEGS_STAND) << kind;
        EXPECT_EQ(body->torsoAnimation(), AIHuman::TORSO_STAND) << kind;
        EXPECT_FLOAT_EQ(body->m[12], h.position.x) << kind;
    }
}

// Every character of every list, districts first, dead ones included; the wall clock follows.
TEST_F(HumanState, TheStepperUpdatesListByList) {
    gamekit::RecordingHuman roamer(journal, "Roamer", lists.all), d3(journal, "D3", lists.all),
        d0a(journal, "D0a", lists.all), d0b(journal, "D0b", lists.all);
    // A dead character must still get its update, so its line is expected in the journal as well.
    d0b.dead = 1;
    // The lists are filled in the reverse of the expected order, so the journal shows that list
    // order counts and not the order of adding.
    lists.roaming().add(&roamer);
    lists.district(3).add(&d3);
    lists.district(0).add(&d0a);
    // An empty slot between two characters must be skipped without ending the walk through the
    // list.
    lists.district(0).add(nullptr);
    lists.district(0).add(&d0b);
    gamekit::Stepper stepper(lists.all);
    int ticks = 0;
    // The callback writes to the same journal as the characters, which shows that it runs once a
    // frame, ahead of all updates.
    stepper.clock = [&](float) {
        ++ticks;
        journal.add("clock");
    };
    stepper.frame(0.5f);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"clock", "D0a.update(0.5)", "D0b.update(0.5)", "D3.update(0.5)",
                                                       "Roamer.update(0.5)"}));
    const int64_t start = pf::wallClockSeconds();
    stepper.run(2.0f, 0.25f);
    // One single frame plus 2.0 / 0.25 = 8 frames makes 9 calls.
    EXPECT_EQ(ticks, 9);
    // The start is read after the half-second frame, so only the two seconds of the run count.
    EXPECT_EQ(pf::wallClockSeconds() - start, 2);
}

TEST_F(HumanState, LightConstructorSetsListsAndDefaultsOnly) {
    AIHuman h(lists.all);
    EXPECT_EQ(h.districtLists[0], &lists.lists[0]);
    EXPECT_EQ(h.roamingList, &lists.roaming());
    EXPECT_EQ(h.body, nullptr);
    EXPECT_EQ(h.currentPlace, nullptr);
    EXPECT_EQ(h.state, 0);
    EXPECT_EQ(h.savedState, 0);
    EXPECT_EQ(h.health, 100);
    EXPECT_EQ(h.money, 0);
    EXPECT_FLOAT_EQ(h.playerBox, 45.0f);
    EXPECT_FLOAT_EQ(h.personalBox, 15.0f);
    EXPECT_FLOAT_EQ(h.runSpeed, 200.0f);
    EXPECT_TRUE(h.route.empty());
    EXPECT_STREQ(h.name, "");
}

TEST_F(HumanState, RestoreStateSkipsTheEntryOfStateNine) {
    AIHuman h(lists.all);
    for (int saved : {9, 3, 0}) {
        h.savedState = saved;
        // A nonzero step makes the reset visible: states 3 and 0 restart at step 0, while 9
        // resumes at step 1, past its entry step.
        h.step = 5;
        h.restoreState();
        EXPECT_EQ(h.state, saved);
        EXPECT_EQ(h.step, saved == 9 ? 1 : 0);
    }
}

// Each border value belongs to one side: x = 8250 still counts as the low side and 8250.5 as the
// high one, while z = -8300 already counts as the far side and -8299 does not. Going round, the
// four quarters are 0, 1, 2, 3.
TEST_F(HumanState, DistrictFromPositionAtTheBorders) {
    struct Case {
        float x, z;
        int district;
    } cases[] = {
        {8250, -100, 0}, {8250.5f, -100, 1}, {8250, -8300, 3}, {8251, -8300, 2}, {100, -8299, 0}, {9000, -8299, 1},
    };
    AIHuman h(lists.all);
    for (const Case& c : cases) {
        h.position.set(c.x, 30, c.z);
        h.districtFromPosition();
        EXPECT_EQ(h.district, c.district) << c.x << " " << c.z;
    }
}

// Facing (fx, fz) and a point in direction (dx, dz) from the character.
TEST_F(HumanState, AbsBearingFoldsOnlyAbove626) {
    // Either side of the -x axis the raw difference is near 2 pi.
    const float nearTwoPi = std::atan2(0.05f, -1.0f) - std::atan2(-0.05f, -1.0f);
    // The two offsets straddle the threshold: 0.05 gives about 6.183, which is returned as it is,
    // and 0.001 gives about 6.281, which folds to about 0.021. The fold subtracts 6.26 and not a
    // full turn.
    const float overFold = std::atan2(0.001f, -1.0f) - std::atan2(-0.001f, -1.0f);
    // These guards make sure that the inputs really lie on both sides of the threshold, or the
    // table below would test nothing.
    ASSERT_LT(nearTwoPi, 6.26f);
    ASSERT_GT(overFold, 6.26f);
    struct Case {
        float fx, fz, dx, dz;
        float bearing;
    } cases[] = {
        {1, 0, 100, 0, 0.0f},
        {1, 0, 0, 100, 1.5707963f},
        {1, 0, -100, 0, 3.1415927f},         // straight behind
        {-1, 0.05f, -1, -0.05f, nearTwoPi},  // not folded: not ahead
        {-1, 0.001f, -1, -0.001f, overFold - 6.26f},
        {1, 0, 0.0005f, 0, 0.0f},  // too close to tell
    };
    AIHuman h(lists.all);
    for (const Case& c : cases) {
        h.heading.set(c.fx, 0, c.fz);
        // The table's directions are passed as world points, which works because the new
        // character's ground position is the origin. The height of 30 must not affect the result.
        EXPECT_NEAR(h.absBearingTo(M3tVectorf(c.dx, 30, c.dz)), c.bearing, 1e-4) << c.fx << " " << c.dz;
    }
}

TEST_F(HumanState, SignedAngleBetweenGroundVectors) {
    // The result is the second vector's angle minus the first's, measured from x towards z: 0 -
    // pi/2 here, and pi/2 - 0 in the next line, where the height of 5 is ignored.
    EXPECT_NEAR(AIHuman::signedAngleBetween(M3tVectorf(0, 0, 1), M3tVectorf(1, 0, 0)), -1.5707963f, 1e-5);
    EXPECT_NEAR(AIHuman::signedAngleBetween(M3tVectorf(1, 0, 0), M3tVectorf(0, 5, 1)), 1.5707963f, 1e-5);
    // A vector with no ground part has no direction, so the answer is exactly zero.
    EXPECT_EQ(AIHuman::signedAngleBetween(M3tVectorf(0, 3, 0), M3tVectorf(1, 0, 0)), 0.0f);
}

// Turns set the body to face the heading; a point on the own ground position changes nothing.
TEST_F(HumanState, TurnsFaceTheHeadingAndIgnoreAZeroDirection) {
    std::unique_ptr<GLBot> body = gamekit::bareBody();
    AIHuman h(nullptr, body.get(), "Walker", 2, 6, 4, lists.all);
    const M3tVectorf at = h.position;
    const M3tVectorf targets[] = {{1, 0, 1}, {-1, 0, 0.2f}, {0, 0, -1}, {0.3f, 0, 1}};
    // Two hundred turns on one matrix would reveal rounding errors that pile up from turn to turn;
    // the axes must stay within 1e-5.
    for (int round = 0; round < 50; ++round)
        for (const M3tVectorf& t : targets) {
            h.turnTowards(at + t * 100);
            const M3tVectorf expect = t.normalized();
            EXPECT_NEAR(h.heading.x, expect.x, 1e-5);
            EXPECT_NEAR(h.heading.z, expect.z, 1e-5);
            EXPECT_NEAR(body->m[0], expect.x, 1e-5);
            EXPECT_NEAR(body->m[2], expect.z, 1e-5);
            EXPECT_NEAR(body->m[9], 1.0f, 1e-5);  // the model's z still up
            EXPECT_FLOAT_EQ(body->m[12], at.x);
        }
    const M3tVectorf before = h.heading;
    // Only the height differs, so the ground direction has zero length and cannot be normalized;
    // the old heading has to survive.
    h.turnTowards(M3tVectorf(at.x, 500, at.z));
    EXPECT_EQ(h.heading.x, before.x);
    EXPECT_EQ(h.heading.z, before.z);
    EXPECT_NEAR(body->m[0], before.x, 1e-5);
}

TEST_F(HumanState, LootOnlyFromTheDead) {
    AIHuman h(lists.all);
    h.money = 40;
    EXPECT_FALSE(h.hasLoot());
    h.setState(AIHuman::STATE_DEAD);
    EXPECT_TRUE(h.hasLoot());
    // Taking hands over the whole sum and leaves zero, so a second call yields nothing and the
    // loot is gone.
    EXPECT_EQ(h.takeMoney(), 40);
    EXPECT_EQ(h.takeMoney(), 0);
    EXPECT_FALSE(h.hasLoot());
}

TEST_F(HumanState, ResetHomeUnlessDead) {
    std::unique_ptr<GLBot> body = gamekit::bareBody();
    AIHuman h(nullptr, body.get(), "Walker", 2, 6, 4, lists.all);
    Place* home = h.currentPlace;
    Place* away = gCellGrid[2][4][6][kPlaceAccess];
    // Position, route, current place and waypoint flag are all moved off their home values first,
    // so that each check below proves a reset.
    h.moveTo(away->x + 300, away->z);
    h.route = {away, away};
    h.currentPlace = away;
    h.needsWaypoint = 0;
    h.resetHome();
    EXPECT_EQ(h.state, 7);
    EXPECT_FLOAT_EQ(h.position.x, home->x);
    EXPECT_FLOAT_EQ(body->m[12], home->x);
    EXPECT_TRUE(h.route.empty());
    EXPECT_EQ(h.currentPlace, home);
    EXPECT_EQ(h.previousPlace, home);
    EXPECT_EQ(h.needsWaypoint, 1);

    h.moveTo(away->x, away->z);
    // Both the state and the flag mark him dead here, and the reset must then leave his state and
    // position alone.
    h.setState(AIHuman::STATE_DEAD);
    h.dead = 1;
    h.resetHome();
    EXPECT_EQ(h.state, AIHuman::STATE_DEAD);
    EXPECT_FLOAT_EQ(h.position.x, away->x);
}

// Seen by the player in his district (no level: always seen), a walk ends on its place.
TEST_F(HumanState, ResyncWalkEndsTheWalkWhereThePlayerSeesIt) {
    // Step 9 marks a row that must stay untouched. States 1 and 2 come out as 0 and state 4 as 3,
    // all at step 2. State 6, an inactive or dead character, and one in another district than the
    // player's keep their state and step.
    Place* a = gCellGrid[2][4][6][kPlaceAccess];
    Place* b = gCellGrid[2][4][6][kPlaceBuilding];
    struct Case {
        int state;
        bool withRoute, active, dead;
        int district;
        int newState, newStep;
    } cases[] = {
        {1, false, true, false, 2, 0, 2}, {2, true, true, false, 2, 0, 2},  {4, true, true, false, 2, 3, 2},
        {6, true, true, false, 2, 6, 9},  {0, true, false, false, 2, 0, 9}, {0, true, true, true, 2, 0, 9},
        {0, true, true, false, 1, 0, 9},
    };
    gPlayerDistrict = 2;
    for (const Case& c : cases) {
        AIHuman h(lists.all);
        h.active = c.active;
        h.dead = c.dead;
        h.district = c.district;
        h.state = c.state;
        h.step = 9;
        h.needsWaypoint = 0;
        // Standing 33 units off the place makes the snap visible. The walk ends on the route's
        // last place, or on the current place when the route is empty.
        h.position.set(a->x + 33, 30, a->z);
        h.previousPlace = h.currentPlace = a;
        if (c.withRoute) h.route = {a, b};
        // With zero seconds skipped, the walk can end only because it is seen, not because time
        // ran out.
        h.resyncWalk(0);
        EXPECT_EQ(h.state, c.newState) << c.state;
        EXPECT_EQ(h.step, c.newStep) << c.state;
        if (c.newStep != 2) continue;
        Place* end = c.withRoute ? b : a;
        EXPECT_EQ(h.currentPlace, end);
        EXPECT_EQ(h.previousPlace, end);
        EXPECT_FLOAT_EQ(h.position.x, end->x);
        EXPECT_TRUE(h.route.empty());
        EXPECT_EQ(h.needsWaypoint, 1);
    }
}

// Out of the player's sight, a time jump ends the timetable's walk that the
// skipped time would have ended, and carries one that goes on along its
// route, place by place, as far as that time reaches at walking pace.
TEST_F(HumanState, ResyncWalkCatchesUpWithTheSkippedTime) {
    Place p[4] = {};
    // The distances bracket the pace: 30 seconds must cover 2000 units and 10 seconds must fall
    // short of 1000, so it lies between about 67 and 100 units a second. One second then stays
    // short of the first place at 100.
    const float xs[4] = {100, 400, 1000, 2000};  // a straight route from x = 0
    for (int i = 0; i < 4; ++i) p[i].x = xs[i];
    struct Case {
        const char* name;
        int state, seconds;
        bool hunter, active;
        int reached;  // the place he then stands on, -1 where he stood
        bool ended;
    } cases[] = {
        {"to its end", AIHuman::STATE_WALK, 30, false, true, 3, true},
        {"hidden on its last leg", AIHuman::STATE_WALK, 30, false, false, 3, true},
        {"on past two places", AIHuman::STATE_WALK, 10, false, true, 1, false},
        {"short of the first place", AIHuman::STATE_WALK, 1, false, true, -1, false},
        {"blocked, to its end", AIHuman::STATE_BLOCKED, 30, false, true, 3, true},
        {"blocked, waits where he is", AIHuman::STATE_BLOCKED, 10, false, true, -1, false},
        {"a hunter's", AIHuman::STATE_WALK, 30, true, true, -1, false},
        {"a flight", AIHuman::STATE_FLEE, 30, false, true, -1, false},
    };
    gPlayerDistrict = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIHuman h(lists.all);
        // A district other than the player's puts him out of sight, so the skipped seconds decide.
        h.district = 2;
        h.active = c.active;
        h.isHunter = c.hunter;
        h.state = c.state;
        h.step = 1;
        h.position.set(0, 30, 0);
        h.waypoint.set(p[0].x, 0, 0);
        h.needsWaypoint = 0;
        h.previousPlace = nullptr;
        h.currentPlace = &p[0];
        // The place being walked to is the current place and is not in the route, which holds only
        // those after it.
        h.route = {&p[1], &p[2], &p[3]};
        h.resyncWalk(c.seconds);
        const int at = c.ended ? 3 : c.reached;
        EXPECT_FLOAT_EQ(h.position.x, at < 0 ? 0.0f : p[at].x);
        EXPECT_EQ(h.currentPlace, &p[std::max(at, 0)]);
        // Reaching place 1 leaves 2 and 3, so two entries. If no place was reached, the current
        // place is still 0 and all three remain.
        EXPECT_EQ(h.route.size(), c.ended ? 0u : size_t(3 - std::max(at, 0)));
        // A new waypoint is needed only once he has been set down on a place; otherwise he keeps
        // heading for the old one.
        EXPECT_EQ(h.needsWaypoint, at >= 0);
        EXPECT_EQ(h.state, c.ended ? int(AIHuman::STATE_WALK) : c.state);
        EXPECT_EQ(h.step, c.ended ? 2 : 1) << "the walk's end takes the destination's state next frame";
    }
}

TEST_F(HumanState, GiveWayRecordsTheAskerUnlessDead) {
    AIHuman asker(lists.all), h(lists.all);
    asker.position.set(70, 30, 80);
    h.waypoint.set(-100, 0, 100);
    EXPECT_TRUE(h.giveWay(&asker));
    EXPECT_EQ(h.state, AIHuman::STATE_GIVE_WAY);
    EXPECT_EQ(h.fleeFrom, &asker);
    EXPECT_FLOAT_EQ(h.fleeFromPosition.z, 80.0f);
    // One entry per ground axis: the waypoint's x of -100 gives 0 and its z of 100 gives 1.
    EXPECT_EQ(h.waypointSide[0], 0);
    EXPECT_EQ(h.waypointSide[1], 1);

    AIHuman corpse(lists.all);
    corpse.dead = 1;
    corpse.setState(AIHuman::STATE_DYING);
    // A refusal must leave no trace: the state stays as it was and no asker is recorded.
    EXPECT_FALSE(corpse.giveWay(&asker));
    EXPECT_EQ(corpse.state, AIHuman::STATE_DYING);
    EXPECT_EQ(corpse.fleeFrom, nullptr);
}

}  // namespace
