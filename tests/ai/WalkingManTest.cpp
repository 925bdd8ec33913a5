// The walking man: money and give-way by his rolls, the choice of his next
// outing, his stays inside and at a pub seat, and his district after a reset.
#include "ai/AIWalkingMan.h"
#include "tests/ai/CivilianKit.h"

namespace {

using civilians::roll;

class WalkingMan : public civilians::Town {
protected:
    void SetUp() override {
        Town::SetUp();
        openPubs(0);
        ASSERT_TRUE(civilians::firstHomeCell(0, homeColumn, homeRow));
        // The end of the fixed route: a building of district 1.
        ASSERT_TRUE(civilians::firstHomeCell(1, endColumn, endRow));
    }
    AIWalkingMan& make(bool fixedRoute, std::vector<int> rolls = {roll(50), 0, roll(1)}) {
        pf::scriptRandom(rolls);
        men.push_back(std::make_unique<AIWalkingMan>(nullptr, bodies.emplace_back(civilians::codeBody()).get(),
                                                     "Walker", 0, homeColumn, homeRow, fixedRoute, 1, endColumn, endRow,
                                                     pubRecords, 1, &registry, lists.all));
        lists.district(0).add(men.back().get());
        pf::scriptRandom({});
        return *men.back();
    }
    Place* home() const { return AIHuman::cellPlace(0, homeColumn, homeRow); }
    Place* end() const { return AIHuman::cellPlace(1, endColumn, endRow); }
    // Another building of his district.
    Place* elsewhere() const {
        int column, row;
        return civilians::firstHomeCell(0, column, row, 3) ? AIHuman::cellPlace(0, column, row) : nullptr;
    }

    int homeColumn = 0, homeRow = 0, endColumn = 0, endRow = 0;
    std::vector<std::unique_ptr<GLBot>> bodies;
    std::vector<std::unique_ptr<AIWalkingMan>> men;
};

TEST_F(WalkingMan, StartsInsideWithRoutesMoneyAndTrait) {
    AIWalkingMan& m = make(true);
    EXPECT_EQ(m.state, AICivilian::STATE_HIDING);
    EXPECT_EQ(m.currentPlace, home());
    ASSERT_FALSE(m.routeOut.empty());
    EXPECT_EQ(m.routeOut.back(), end());
    EXPECT_EQ(m.routeBack.size(), m.routeOut.size());
    EXPECT_EQ(m.routeBack.back(), home());
    EXPECT_NE(m.routeBack.front(), end());
    EXPECT_EQ(registry.pedestrians.count(), 1);
    EXPECT_EQ(m.playerBox, 65.0f);

    const struct {
        int difficulty, moneyRoll, amount, giveWayRoll;
        int money;
        bool givesWay;
    } cases[] = {
        {0, 11, 5, 49, 170, true},  {0, 10, -1, 50, 0, false}, {1, 31, 0, 1, 100, true},
        {1, 30, -1, 100, 0, false}, {2, 51, 5, 49, 130, true}, {2, 50, -1, 49, 0, true},
    };
    for (const auto& c : cases) {
        gDifficulty = c.difficulty;
        std::vector<int> rolls = {roll(c.moneyRoll)};
        if (c.amount >= 0) rolls.push_back(c.amount);
        rolls.push_back(roll(c.giveWayRoll));
        AIWalkingMan& k = make(false, rolls);
        EXPECT_EQ(k.money, c.money) << c.difficulty << " " << c.moneyRoll;
        EXPECT_EQ(k.givesWay != 0, c.givesWay) << c.giveWayRoll;
        EXPECT_TRUE(k.routeOut.empty());
    }
}

// After each stay inside or flight: his next walk by outing kind, roll, pubs
// with room, fixed route and the district he is in.
TEST_F(WalkingMan, PlansTheNextOuting) {
    enum Pubs { ROOM, OWN_FULL, ALL_FULL, STALE };
    const struct {
        const char* what;
        int kind, r;
        Pubs pubs;
        bool fixed;
        int district;
        bool atEnd;
        int nextKind, pub;  // pub: the one he holds a seat at, -1 none
    } cases[] = {
        {"home, pub roll", AIWalkingMan::OUTING_HOME, 34, ROOM, true, 0, false, AIWalkingMan::OUTING_PUB, 1},
        {"own pub full", AIWalkingMan::OUTING_HOME, 1, OWN_FULL, true, 0, false, AIWalkingMan::OUTING_PUB, 2},
        {"all full, fixed", AIWalkingMan::OUTING_HOME, 34, ALL_FULL, true, 0, false, AIWalkingMan::OUTING_FIXED_ROUTE,
         -1},
        {"all full, no fixed", AIWalkingMan::OUTING_HOME, 34, ALL_FULL, false, 0, false,
         AIWalkingMan::OUTING_RANDOM_PLACE, -1},
        {"full answers seat 0", AIWalkingMan::OUTING_HOME, 34, STALE, true, 0, false, AIWalkingMan::OUTING_FIXED_ROUTE,
         -1},
        {"home, 35", AIWalkingMan::OUTING_HOME, 35, ROOM, true, 0, false, AIWalkingMan::OUTING_FIXED_ROUTE, -1},
        {"home, 95", AIWalkingMan::OUTING_HOME, 95, ROOM, true, 0, false, AIWalkingMan::OUTING_RANDOM_PLACE, -1},
        {"random, 49", AIWalkingMan::OUTING_RANDOM_PLACE, 49, ROOM, false, 0, false, AIWalkingMan::OUTING_PUB, 1},
        {"random, 50", AIWalkingMan::OUTING_RANDOM_PLACE, 50, ROOM, false, 0, false, AIWalkingMan::OUTING_HOME, -1},
        {"after a pub", AIWalkingMan::OUTING_PUB, 1, ROOM, true, 0, false, AIWalkingMan::OUTING_HOME, -1},
        {"fled in the end district", AIWalkingMan::OUTING_AFTER_FLIGHT, 1, ROOM, true, 1, false,
         AIWalkingMan::OUTING_FIXED_ROUTE, -1},
        {"fled elsewhere", AIWalkingMan::OUTING_AFTER_FLIGHT, 1, ROOM, true, 0, false, AIWalkingMan::OUTING_HOME, -1},
        {"at the end building", AIWalkingMan::OUTING_FIXED_ROUTE, 1, ROOM, true, 1, true, AIWalkingMan::OUTING_HOME,
         -1},
        {"cut short", AIWalkingMan::OUTING_FIXED_ROUTE, 1, ROOM, true, 0, false, AIWalkingMan::OUTING_FIXED_ROUTE, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openPubs(0);
        if (c.pubs == OWN_FULL) fillPub(1);
        if (c.pubs == ALL_FULL)
            for (int i = 0; i < 3; ++i) fillPub(i);
        if (c.pubs == STALE) {
            for (int i = 0; i < 3; ++i) fillPub(i);
            pubs[1]->nextFreeSeat = 3;  // known free, yet taken
        }
        AIWalkingMan& m = make(c.fixed);
        m.outingKind = c.kind;
        m.currentPlace = c.atEnd ? end() : elsewhere();
        Place* from = m.currentPlace;
        m.district = c.district;
        pf::scriptRandom({roll(c.r), 0});
        m.planNextOuting();
        EXPECT_EQ(m.state, AIHuman::STATE_WALK);
        EXPECT_EQ(m.outingKind, c.nextKind);
        EXPECT_EQ(seatsHeldBy(&m), c.pub >= 0 ? 1 : 0);
        if (c.pub >= 0) {
            EXPECT_EQ(m.seat.pub, pubRecords[c.pub]);
            EXPECT_EQ(m.currentPub, c.pub);
            ASSERT_FALSE(m.route.empty());
            EXPECT_EQ(m.route.back(), m.seat.seatPlace);
        }
        if (c.nextKind == AIWalkingMan::OUTING_HOME && !c.atEnd) {
            EXPECT_EQ(m.route.back(), home());
        }
        if (c.atEnd) {
            EXPECT_EQ(m.route, m.routeBack);
        }
        if (c.nextKind == AIWalkingMan::OUTING_FIXED_ROUTE) {
            ASSERT_FALSE(m.route.empty());
            EXPECT_EQ(m.route.back(), end());
            if (c.kind == AIWalkingMan::OUTING_HOME) {
                EXPECT_EQ(m.route, m.routeOut);
            }
        }
        if (c.nextKind == AIWalkingMan::OUTING_RANDOM_PLACE) {
            ASSERT_FALSE(m.route.empty());
            EXPECT_EQ(m.route.back(), AIHuman::cellPlace(0, m.destinationColumn, m.destinationRow));
            EXPECT_NE(m.route.back(), from);
        }
        pf::scriptRandom({});
    }
}

// A district without a building to go to sends him home at once.
TEST_F(WalkingMan, RandomPlaceDrawsAreBounded) {
    AIWalkingMan& m = make(false);
    const int saved = gRandomDestinationCounts[0];
    const TownCell first = gRandomDestinations[0][0];
    gRandomDestinationCounts[0] = 1;
    gRandomDestinations[0][0] = {homeColumn, homeRow};  // only where he stands
    m.goToRandomPlace();
    EXPECT_EQ(m.outingKind, AIWalkingMan::OUTING_HOME);
    gRandomDestinations[0][0] = first;
    gRandomDestinationCounts[0] = saved;
}

// Inside 5 to 10 whole seconds, 30 to 50 after a flight; during the showdown for good.
TEST_F(WalkingMan, StaysInside) {
    const struct {
        bool afterFlight, showdown;
        int draw;
        int64_t stay;
    } cases[] = {
        {false, false, 0, 5}, {false, false, 5, 10}, {true, false, 0, 30}, {true, false, 20, 50}, {false, true, 0, -1}};
    for (const auto& c : cases) {
        AIWalkingMan& m = make(false);
        m.hideAtFleeEnd = c.afterFlight;
        gShowdownStarted = c.showdown;
        pf::scriptRandom({c.draw});
        frame(0.05f);
        EXPECT_FALSE(m.active);
        EXPECT_EQ(m.body->torsoAnimation(), AICivilian::TORSO_INSIDE);
        const int64_t in = m.clockNow;
        const bool left = runUntil([&] { return m.state != AICivilian::STATE_HIDING; }, 60);
        if (c.stay < 0) {
            EXPECT_FALSE(left);
            EXPECT_FALSE(m.active);
        } else {
            ASSERT_TRUE(left);
            EXPECT_EQ(m.homeUntil - in, c.stay);
            EXPECT_EQ(m.clockNow, m.homeUntil + 1) << "after more than the stay";
            EXPECT_TRUE(m.active);
            EXPECT_FALSE(m.hideAtFleeEnd);
        }
        gShowdownStarted = 0;
        lists.district(0).remove(&m);
    }
}

// At a seat: unserved he leaves after 30 to 50 s; served he lifts his arms
// (torso 10) for 1 s, gestures (torso 9) for 5 to 10 s, and leaves only
// between gestures; asked to move he goes at once; with no barman he does not sit.
TEST_F(WalkingMan, PubStay) {
    enum How { UNSERVED, SERVED, ASKED, NO_BARMAN };
    for (How how : {UNSERVED, SERVED, ASKED, NO_BARMAN}) {
        SCOPED_TRACE(how);
        openPubs(0);
        AIWalkingMan& m = make(false);
        m.active = 1;
        ASSERT_TRUE(m.choosePub() && m.goToPubSeat());
        if (how == NO_BARMAN) pubs[1]->barmanAway();
        m.setState(AICivilian::STATE_PUB_SEAT);
        pf::scriptRandom({0, 2});  // a stay of 30 s; the first gesture 7 s
        frame(0.05f);
        const int64_t sat = m.clockNow;
        if (how == NO_BARMAN) {
            frame(0.05f);
            EXPECT_EQ(m.state, AIHuman::STATE_WALK);
            EXPECT_EQ(seatsHeldBy(&m), 0);
            EXPECT_EQ(m.outingKind, AIWalkingMan::OUTING_HOME);
            lists.district(0).remove(&m);
            continue;
        }
        EXPECT_TRUE(pubs[1]->seats[m.seat.seatIndex].occupied) << "he wants to be served";
        EXPECT_EQ(m.heading.x, m.seat.seatFacing[0]);
        if (how == SERVED) pubs[1]->releaseSeat(m.seat.seatIndex);
        if (how == ASKED) {
            run(2.5);
            m.askToMove();
            frame(0.05f);
            frame(0.05f);
            EXPECT_EQ(m.state, AIHuman::STATE_WALK);
            EXPECT_EQ(seatsHeldBy(&m), 0);
            lists.district(0).remove(&m);
            continue;
        }
        if (how == SERVED) {
            ASSERT_TRUE(runUntil([&] { return m.seat.gesturing != 0; }, 10));
            EXPECT_EQ(m.clockNow - sat, 5);
            EXPECT_EQ(m.body->torsoAnimation(), AICivilian::TORSO_ARMS_UP);
            ASSERT_TRUE(runUntil([&] { return m.seat.gesturing == 0; }, 3));
            EXPECT_EQ(m.clockNow - sat, 6);
            EXPECT_EQ(m.body->torsoAnimation(), AICivilian::TORSO_GESTURE);
            EXPECT_EQ(m.seat.nextGesture - m.clockNow, 7);
            // The stay runs out at 30 s; the gestures at 13, 14, 20, ... hold him past it while one runs.
        }
        bool leftWhileGesturing = false;
        ASSERT_TRUE(runUntil(
            [&] {
                if (m.state == AICivilian::STATE_PUB_SEAT && m.step == 2 && m.seat.gesturing) leftWhileGesturing = true;
                return m.state != AICivilian::STATE_PUB_SEAT;
            },
            60));
        EXPECT_FALSE(leftWhileGesturing);
        EXPECT_GE(m.clockNow - sat, 30);
        if (how == UNSERVED) {
            EXPECT_EQ(m.clockNow - sat, 30);
        }
        EXPECT_EQ(seatsHeldBy(&m), 0);
        EXPECT_FALSE(pubs[1]->seats[0].occupied);
        EXPECT_EQ(m.outingKind, AIWalkingMan::OUTING_HOME);
        lists.district(0).remove(&m);
    }
}

// Put home by a time jump: inside at home, his district his home's, his seat given back.
TEST_F(WalkingMan, ResetHomeTakesHisDistrictAlong) {
    AIWalkingMan& m = make(true);
    ASSERT_TRUE(m.choosePub() && m.goToPubSeat());
    m.moveTo(end()->x, end()->z);
    m.districtFromPosition();
    ASSERT_EQ(m.district, 1);
    m.setState(AIHuman::STATE_WALK);
    m.resetHome();
    EXPECT_EQ(m.district, 0);
    EXPECT_EQ(m.state, AICivilian::STATE_HIDING);
    EXPECT_EQ(m.position.x, home()->x);
    EXPECT_EQ(m.currentPlace, home());
    EXPECT_EQ(seatsHeldBy(&m), 0);
    // Put at his walk's end by a time jump: his district follows him there.
    m.active = 1;
    m.setState(AIHuman::STATE_WALK);
    m.route = m.routeOut;
    gPlayerDistrict = 0;
    m.resyncWalk(0);
    EXPECT_EQ(m.currentPlace, end());
    EXPECT_EQ(m.district, 1);
    m.resetHome();
    // A flight now plans among the cells of his own district.
    m.outingKind = AIWalkingMan::OUTING_AFTER_FLIGHT;
    m.planNextOuting();
    EXPECT_EQ(m.outingKind, AIWalkingMan::OUTING_HOME);
}

// Threatened on his way to a seat in the frame of a time jump: the jump ends
// the flight before it began, and he goes on without the seat.
TEST_F(WalkingMan, AFlightEndedByATimeJumpGivesHisSeatBack) {
    AIWalkingMan& m = make(false);
    m.active = 1;
    ASSERT_TRUE(m.choosePub() && m.goToPubSeat());
    m.setState(AIHuman::STATE_WALK);
    frame(0.05f);
    ASSERT_EQ(seatsHeldBy(&m), 1);
    m.onThreatened(nullptr);
    gPlayerDistrict = 0;
    m.resyncWalk(0);
    frame(0.05f);
    frame(0.05f);
    EXPECT_EQ(m.state, AIHuman::STATE_WALK);
    EXPECT_EQ(seatsHeldBy(&m), 0);
    EXPECT_EQ(m.seat.pub, nullptr);
    ASSERT_FALSE(m.route.empty());
    EXPECT_EQ(m.route.back(), home());
}

}  // namespace
