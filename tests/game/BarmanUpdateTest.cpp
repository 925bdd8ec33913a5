// The barman's day behind the bar: away while the pub is shut, back when it
// opens, serving, coming to the player and talking, blocked, running to the
// counter, and dying.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "ai/AIBarman.h"
#include "platform/Headless.h"
#include "platform/Random.h"
#include "tests/game/BarmanKit.h"
#include "tests/gamekit/Humans.h"
#include "tests/gamekit/StandinBodies.h"
#include "tests/support/Offscreen.h"
#include "town/GameState.h"
#include "town/PubRecord.h"

namespace {

constexpr float kFrame = 0.05f;

class BarmanUpdate : public barmankit::BarmanKit {
protected:
    // Frames of the barman alone, the wall clock following.
    void run(AIBarman& b, float seconds) {
        for (float t = 0; t < seconds; t += kFrame) {
            b.update(nullptr, kFrame);
            elapsed += kFrame;
            while (elapsed >= 1.0f) {
                elapsed -= 1.0f;
                pf::headless::advanceWallClock(1);
            }
        }
    }
    // Frames until the state is reached, at most the seconds given.
    bool runUntil(AIBarman& b, int state, float seconds) {
        for (float t = 0; t < seconds; t += kFrame) {
            if (b.state == state) return true;
            run(b, kFrame);
        }
        return b.state == state;
    }
    // Opened and walked to his waiting place.
    AIBarman& atWork(int district = 1, int pubIndex = 0, int kind = 0) {
        AIBarman& b = make(district, pubIndex, kind);
        b.startWork();
        EXPECT_TRUE(runUntil(b, AIBarman::STATE_WAITING, 30));
        run(b, 0.2f);
        said();
        return b;
    }
    static bool standsAt(const AIBarman& b, const Place* p) {
        return p && AIHuman::areWithinBox(b.position.x, b.position.z, p->x, p->z, AIHuman::kArrival + 1);
    }
    // The player at the bar in section 0 (bar indices 0 and 1).
    static void playerAtSection0(PubRecord& p) {
        p.playerPresent = 1;
        p.playerAtBar = 1;
        p.barPosition = p.sectionBounds[0] - 1;
    }

    float elapsed = 0;
};

TEST_F(BarmanUpdate, AShutPubKeepsHimAwayAndOpeningBringsHimAtOnceThenAfter40Seconds) {
    AIBarman& b = make(1, 0, 0);
    PubRecord& p = *b.pub;
    run(b, 100);
    EXPECT_EQ(b.state, AIBarman::STATE_AWAY);
    EXPECT_EQ(b.active, 0);

    b.startWork();
    run(b, 2 * kFrame);
    ASSERT_EQ(b.state, AIHuman::STATE_WALK);
    std::vector<Place*> wanted;
    for (int i = 7; i >= p.barmanWaitingSpot; --i) wanted.push_back(p.barPlaces[i]);
    EXPECT_EQ(std::vector<Place*>(b.route.begin(), b.route.end()), wanted);
    EXPECT_EQ(b.active, 1);
    EXPECT_EQ(p.barmanPresent, 1);
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_WAITING, 30));
    EXPECT_TRUE(standsAt(b, p.barPlaces[p.barmanWaitingSpot]));

    // Sent back to the counter while open: 40 s there before he returns.
    b.walkToCounter();
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_AWAY, 30));
    run(b, 2 * kFrame);
    EXPECT_EQ(p.barmanPresent, 0);
    EXPECT_TRUE(standsAt(b, p.counterPlace));
    run(b, 38);
    EXPECT_EQ(b.state, AIBarman::STATE_AWAY);
    run(b, 3);
    EXPECT_EQ(b.state, AIHuman::STATE_WALK);

    // A showdown keeps him at the counter.
    gShowdownStarted = 1;
    b.resetHome();
    b.startWork();
    run(b, 100);
    EXPECT_EQ(b.state, AIBarman::STATE_AWAY);
}

TEST_F(BarmanUpdate, HeServesWaitingCustomersAndGreetsACallAtOnceOrAfterTheService) {
    AIBarman& b = atWork();
    PubRecord& p = *b.pub;
    // A customer on seat 4: walk there, 3 s of serving, the seat released, back to wait.
    p.markSeat(4);
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_SERVE, 20));
    EXPECT_EQ(b.barIndex, 4);
    EXPECT_TRUE(standsAt(b, p.barPlaces[4]));
    run(b, 2.5f);
    EXPECT_EQ(p.seats[4].occupied, 1);
    EXPECT_EQ(b.torsoAnimation, AIBarman::TORSO_SERVE);
    run(b, 1.0f);
    EXPECT_EQ(p.seats[4].occupied, 0);
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_WAITING, 20));

    // Called while waiting: the greeting comes in the same moment.
    playerAtSection0(p);
    p.barmanCalled = 1;
    run(b, 3 * kFrame);
    EXPECT_EQ(said().first, "Hello my friend!  Just a second...");
    EXPECT_EQ(b.walkMode, AIBarman::WALK_PLAYER);
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_AT_PLAYER, 20));
    run(b, 2 * kFrame);
    EXPECT_EQ(p.talked, 1);
    EXPECT_EQ(b.knowsPlayer, 1);
    // The player leaves: the talk ends at once, called and talked cleared.
    p.playerPresent = 0;
    run(b, 2 * kFrame);
    EXPECT_NE(b.state, AIBarman::STATE_AT_PLAYER);
    EXPECT_EQ(p.talked, 0);
    EXPECT_EQ(p.barmanCalled, 0);

    // Called while serving: he greets after the service.
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_WAITING, 20));
    p.markSeat(3);
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_SERVE, 20));
    playerAtSection0(p);
    p.barmanCalled = 1;
    said();
    run(b, 2.0f);
    EXPECT_EQ(said().first, "");
    EXPECT_EQ(b.state, AIBarman::STATE_SERVE);
    run(b, 1.5f);
    EXPECT_EQ(said().first, "Hello my friend!");
    EXPECT_EQ(b.walkMode, AIBarman::WALK_PLAYER);
}

TEST_F(BarmanUpdate, TheTalkEndsWithAPaidBribeOrAfter15Seconds) {
    AIBarman& b = atWork(1, 0, 1);
    PubRecord& p = *b.pub;
    ASSERT_EQ(b.attitude, AIBarman::NEUTRAL);
    p.offer.bribePrice = 300;
    playerAtSection0(p);
    p.barmanCalled = 1;
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_AT_PLAYER, 20));
    run(b, 5);
    EXPECT_EQ(b.state, AIBarman::STATE_AT_PLAYER);
    p.bribePaid = 1;
    run(b, 2 * kFrame);
    EXPECT_EQ(b.attitude, AIBarman::FRIEND);
    EXPECT_EQ(p.bribePaid, 0);
    EXPECT_EQ(said().first, "Now I like you a little bit more... my friend.");
    EXPECT_NE(b.state, AIBarman::STATE_AT_PLAYER);
    EXPECT_EQ(p.talked, 0);

    // No bribe: he stands 15 s, then goes back to wait.
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_WAITING, 20));
    p.barmanCalled = 1;
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_AT_PLAYER, 20));
    run(b, 14);
    EXPECT_EQ(b.state, AIBarman::STATE_AT_PLAYER);
    run(b, 2);
    EXPECT_NE(b.state, AIBarman::STATE_AT_PLAYER);
}

TEST_F(BarmanUpdate, BlockedHeAsksToMoveAndAfter15SecondsRunsToTheCounter) {
    AIBarman& b = atWork();
    PubRecord& p = *b.pub;
    gamekit::Journal journal;
    gamekit::RecordingHuman skinhead(journal, "skinhead", lists.all, p.barPlaces[1]->x, p.barPlaces[1]->z);
    p.markSeat(0);
    b.walkToCustomer();
    run(b, kFrame);
    // Stopped by the skinhead on his way.
    b.obstacle = &skinhead;
    b.obstacleIsPlayer = 0;
    b.blockedTime = 2.5f;
    b.setState(AIHuman::STATE_BLOCKED);
    run(b, kFrame);
    const std::string line = said().first;
    EXPECT_TRUE(line == "Just let me work here! Move!" || line == "Move! I've got work to do.") << line;
    EXPECT_EQ(journal.starting("skinhead.askToMove").size(), 1u);
    EXPECT_EQ(b.legsAnimation, AIHuman::LEGS_STAND);
    // At most 3 s later he walks on.
    ASSERT_TRUE(runUntil(b, AIHuman::STATE_WALK, 4));
    EXPECT_GT(b.blockedTime, 3.4f);

    // Past 15 s he gives up and runs the rest of his way, ending at the counter.
    b.blockedTime = 15.5f;
    b.setState(AIHuman::STATE_BLOCKED);
    run(b, 2 * kFrame);
    ASSERT_EQ(b.state, AIHuman::STATE_FLEE);
    EXPECT_EQ(b.legsAnimation, AIHuman::LEGS_RUN);
    EXPECT_EQ(b.route.back(), p.counterPlace);
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_AWAY, 30));
    EXPECT_TRUE(standsAt(b, p.counterPlace));
    EXPECT_EQ(p.seats[0].occupied, 1);
}

// A flight taken up again after he gave way runs from where he is to the
// counter along the bar line; what was left of the last one is not run twice.
TEST_F(BarmanUpdate, AFlightTakenUpAgainRunsOnAlongTheBarLine) {
    struct Case {
        const char* name;
        int barIndex;
        bool onLastLeg;  // walking to the counter, else to bar place 6 with 7 and the counter left
    };
    for (const Case c : {Case{"behind the bar", 5, false}, Case{"on the last leg", 5, true},
                         Case{"on the last leg, come from the front", -1, true}}) {
        SCOPED_TRACE(c.name);
        AIBarman& b = make(1, 0, 0);
        PubRecord& p = *b.pub;
        b.barIndex = c.barIndex;
        b.currentPlace = c.onLastLeg ? p.counterPlace : p.barPlaces[6];
        b.route.clear();
        if (!c.onLastLeg) b.route.assign({p.barPlaces[7], p.counterPlace});
        b.setState(AIHuman::STATE_FLEE);
        run(b, kFrame);
        std::vector<Place*> want = {p.counterPlace};
        if (!c.onLastLeg) want.insert(want.begin(), p.barPlaces[7]);
        EXPECT_EQ(std::vector<Place*>(b.route.begin(), b.route.end()), want);
    }
}

// A walk from the corner (after the player's section) toward his waiting
// place, broken off by a shot before he reached a bar place, runs through the
// door and along every bar place to the counter, not from the walk's goal on.
TEST_F(BarmanUpdate, AFlightFromTheCornerRunsTheWholeBarLine) {
    struct Case {
        const char* name;
        bool doorTaken;  // on his way to the door, else still at the corner
    };
    for (const Case c : {Case{"at the corner", false}, Case{"on his way to the door", true}}) {
        SCOPED_TRACE(c.name);
        AIBarman& b = make(1, 0, 0);
        PubRecord& p = *b.pub;
        b.moveTo(p.cornerPlace->x, p.cornerPlace->z);
        b.currentPlace = b.previousPlace = p.cornerPlace;
        b.barIndex = -1;
        b.route.clear();
        b.needsWaypoint = 1;
        b.walkToWaitingPlace();
        if (c.doorTaken) run(b, 2 * kFrame);
        ASSERT_EQ(b.currentPlace, c.doorTaken ? p.doorPlace : p.cornerPlace);
        gamekit::Journal journal;
        gamekit::RecordingHuman shooter(journal, "shooter", lists.all);
        b.onShotHeard(b.position, &shooter);
        ASSERT_EQ(b.state, AIHuman::STATE_FLEE);
        run(b, kFrame);
        std::vector<Place*> want(std::begin(p.barPlaces), std::end(p.barPlaces));
        want.push_back(p.counterPlace);
        if (!c.doorTaken) want.insert(want.begin(), p.doorPlace);
        EXPECT_EQ(std::vector<Place*>(b.route.begin(), b.route.end()), want);
    }
}

TEST_F(BarmanUpdate, FlightOrDeathAtThePlayersSectionTakesTheOfferDown) {
    struct Case {
        const char* name;
        bool killed;
    };
    for (const Case c : {Case{"shot heard", false}, Case{"killed", true}}) {
        SCOPED_TRACE(c.name);
        AIBarman& b = atWork(1, barmen.size() % 3, 1);
        PubRecord& p = *b.pub;
        playerAtSection0(p);
        p.barmanCalled = 1;
        ASSERT_TRUE(runUntil(b, AIBarman::STATE_AT_PLAYER, 20));
        run(b, 2 * kFrame);
        ASSERT_EQ(p.talked, 1);
        if (c.killed) {
            b.health = 1;
            b.onHit(b.position, true, nullptr);
            EXPECT_EQ(b.dead, 1);
        } else {
            gamekit::Journal journal;
            gamekit::RecordingHuman shooter(journal, "shooter", lists.all);
            b.onShotHeard(b.position, &shooter);
            EXPECT_EQ(b.state, AIHuman::STATE_FLEE);
        }
        EXPECT_EQ(p.talked, 0);
        EXPECT_EQ(p.barmanCalled, 0);
    }
}

TEST_F(BarmanUpdate, ADeadBarmanClosesHisPubAndCountsAsDraxosFriend) {
    AIBarman& b = atWork(2, 1, 0);
    PubRecord& p = *b.pub;
    ASSERT_EQ(population.barmen.count(), 1);
    b.health = 1;
    b.onHit(b.position, false, nullptr);
    EXPECT_EQ(gBarmanAttitudes[2][1], AIBarman::HOSTILE);  // shot by the player, turned first
    run(b, 3 * kFrame);
    EXPECT_EQ(b.state, AIHuman::STATE_DEAD);
    EXPECT_EQ(p.closed, 1);
    EXPECT_EQ(p.barmanPresent, 0);
    EXPECT_FALSE(p.isOpen(14));
    EXPECT_EQ(gBarmanAttitudes[2][1], AIBarman::ANTAGONIST_FRIEND);
    EXPECT_EQ(population.barmen.count(), 0);
    EXPECT_EQ(b.active, 0);
    // Later kills in the district change nothing.
    b.worsenAttitude();
    EXPECT_EQ(gBarmanAttitudes[2][1], AIBarman::ANTAGONIST_FRIEND);
    run(b, 5);
    EXPECT_EQ(b.state, AIHuman::STATE_DEAD);
}

TEST_F(BarmanUpdate, WhileWaitingHeNoticesThePlayerAndDraxo) {
    AIBarman& b = atWork(1, 0, 1);
    PubRecord& p = *b.pub;
    p.playerPresent = 1;
    run(b, 2 * kFrame);
    EXPECT_EQ(p.playerVisitNoted, 1);
    EXPECT_EQ(b.playerVisitDay, 5);

    // Draxo at the counter: answered once, greeted, the visit recorded.
    p.antagonistPresent = 1;
    p.antagonistVisitCounted = 1;
    run(b, 2 * kFrame);
    EXPECT_EQ(p.antagonistGreeted, 1);
    EXPECT_EQ(p.antagonistVisitCounted, 0);
    EXPECT_EQ(b.antagonistVisitDay, 5);
    EXPECT_EQ(said().first, "Hello.  No, I've never seen that guy...");
    run(b, 1);
    EXPECT_EQ(said().first, "");

    // A visit counted while he was elsewhere: its own day and hour.
    p.lastVisitDay = 6;
    p.lastVisitHour = 2;
    p.antagonistVisitCounted = 1;
    run(b, 2 * kFrame);
    EXPECT_EQ(p.antagonistVisitCounted, 0);
    EXPECT_EQ(b.antagonistVisitDay, 6);
    EXPECT_EQ(b.antagonistVisitHour, 2);
}

// The stand-in body has every animation the states play.
TEST_F(BarmanUpdate, TheStandinBodyPlaysEachStatesAnimations) {
    test::OffscreenContext context(16, 16);
    ASSERT_TRUE(context.ok());
    std::string error;
    std::unique_ptr<GLBot> body = gamekit::standinBody("barman", &error);
    ASSERT_TRUE(body) << error;
    ASSERT_TRUE(body->torso);
    const TownCell& cell = gPubCells[0][1];
    PubRecord pub(0, 1, 1, cell.column, cell.row, 0);
    AIBarman b(nullptr, body.get(), "barman", 0, &pub, &population, lists.all, 0);
    gPlayerPos = b.position;
    gPlayerPos.x += 300;
    auto playing = [&](int legs, int torso) {
        EXPECT_EQ(body->animation, legs);
        EXPECT_EQ(body->torsoAnimation(), torso);
    };
    playing(AIHuman::LEGS_STAND, AIHuman::TORSO_STAND);
    b.startWork();
    ASSERT_TRUE(runUntil(b, AIHuman::STATE_WALK, 1));
    run(b, 2 * kFrame);
    playing(AIHuman::LEGS_WALK, AIHuman::TORSO_STAND);
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_WAITING, 30));
    pub.markSeat(5);
    ASSERT_TRUE(runUntil(b, AIBarman::STATE_SERVE, 30));
    run(b, kFrame);
    playing(AIHuman::LEGS_STAND, AIBarman::TORSO_SERVE);
    b.setState(AIHuman::STATE_FLEE);
    run(b, kFrame);
    playing(AIHuman::LEGS_RUN, AIBarman::TORSO_RUN);
    b.health = 10;
    b.onHit(b.position, false, nullptr);
    run(b, kFrame);
    ASSERT_EQ(b.badlyHurt, 1);  // a rifle at no distance
    EXPECT_EQ(body->animation, AIHuman::FALL_HEAVY);
}

}  // namespace
