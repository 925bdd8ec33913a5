// The working drinking man's day by the town clock: home, work, four in five
// to his pub, home; flights by the time of day; hiding; resets; money.
#include "ai/AIWorkingDrinkingMan.h"
#include "tests/ai/CivilianKit.h"

namespace {

using civilians::roll;

class Worker : public civilians::Town {
protected:
    void SetUp() override {
        Town::SetUp();
        openPubs(0);
        ASSERT_TRUE(civilians::firstHomeCell(0, homeColumn, homeRow));
        ASSERT_TRUE(civilians::firstHomeCell(0, workColumn, workRow, 4));
    }
    AIWorkingDrinkingMan& make(std::vector<int> rolls = {roll(50), 0}) {
        pf::scriptRandom(rolls);
        men.push_back(std::make_unique<AIWorkingDrinkingMan>(nullptr, bodies.emplace_back(civilians::codeBody()).get(),
                                                             "Worker", 0, homeColumn, homeRow, workColumn, workRow,
                                                             pubRecords[2], &registry, lists.all));
        lists.district(0).add(men.back().get());
        pf::scriptRandom({});
        return *men.back();
    }
    Place* home() const { return AIHuman::cellPlace(0, homeColumn, homeRow); }
    Place* work() const { return AIHuman::cellPlace(0, workColumn, workRow); }

    int homeColumn = 0, homeRow = 0, workColumn = 0, workRow = 0;
    std::vector<std::unique_ptr<GLBot>> bodies;
    std::vector<std::unique_ptr<AIWorkingDrinkingMan>> men;
};

TEST_F(Worker, StartsAtHomeWithRoutesAndMoney) {
    AIWorkingDrinkingMan& w = make();
    EXPECT_EQ(w.state, AIWorkingDrinkingMan::STATE_AT_HOME);
    EXPECT_EQ(w.afterWork, 1);
    ASSERT_FALSE(w.routeToWork.empty());
    EXPECT_EQ(w.routeToWork.back(), work());
    EXPECT_EQ(w.routeBack.back(), home());
    EXPECT_NE(w.routeBack.front(), work());
    EXPECT_EQ(registry.workers.count(), 1);

    expectMoney({{0, 11, 5, 120}, {0, 10, -1, 0}, {1, 31, 0, 50}, {1, 30, -1, 0}, {2, 51, 5, 80}, {2, 50, -1, 0}},
                [&](std::vector<int> rolls) -> AICivilian& { return make(rolls); });
}

// His day: home until the working day starts, the walk to work, work until
// told to stop; then at roll 80 the pub for 35 to 200 s, at 81 or with no free
// seat straight home. During the showdown he does not leave home.
TEST_F(Worker, DayByTheTownClock) {
    enum Evening { PUB, ROLL_81, NO_SEAT };
    for (Evening evening : {PUB, ROLL_81, NO_SEAT}) {
        SCOPED_TRACE(evening);
        openPubs(0);
        if (evening == NO_SEAT) fillPub(2);
        AIWorkingDrinkingMan& w = make();
        gShowdownStarted = 1;
        registry.workersStartWork();
        run(1);
        EXPECT_EQ(w.state, AIWorkingDrinkingMan::STATE_AT_HOME) << "not during the showdown";
        gShowdownStarted = 0;
        ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1));
        EXPECT_EQ(w.destinationKind, AIWorkingDrinkingMan::DESTINATION_WORK);
        EXPECT_TRUE(w.active);
        ASSERT_TRUE(runUntil([&] { return w.state == AIWorkingDrinkingMan::STATE_AT_WORK; }, 300));
        EXPECT_EQ(w.currentPlace, work());
        run(1);
        EXPECT_FALSE(w.active) << "inside at work";
        run(5);
        EXPECT_EQ(w.state, AIWorkingDrinkingMan::STATE_AT_WORK);

        pf::scriptRandom({roll(evening == ROLL_81 ? 81 : 80)});
        while (registry.nextWorkerStopsWork()) {
        }
        EXPECT_EQ(w.afterWork, 1);
        ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1));
        if (evening != PUB) {
            EXPECT_EQ(w.destinationKind, AIWorkingDrinkingMan::DESTINATION_HOME);
            EXPECT_EQ(w.route, w.routeBack);
            EXPECT_EQ(seatsHeldBy(&w), 0);
        } else {
            EXPECT_EQ(w.destinationKind, AIWorkingDrinkingMan::DESTINATION_PUB);
            EXPECT_EQ(w.seat.pub, pubRecords[2]);
            ASSERT_TRUE(runUntil([&] { return w.state == AICivilian::STATE_PUB_SEAT; }, 300));
            pf::scriptRandom({165});
            frame(0.05f);
            EXPECT_EQ(w.waitUntil - w.clockNow, 200);
            ASSERT_TRUE(runUntil([&] { return w.state != AICivilian::STATE_PUB_SEAT; }, 210));
            EXPECT_EQ(w.destinationKind, AIWorkingDrinkingMan::DESTINATION_HOME);
            EXPECT_EQ(seatsHeldBy(&w), 0);
        }
        ASSERT_TRUE(runUntil([&] { return w.state == AIWorkingDrinkingMan::STATE_AT_HOME; }, 300));
        EXPECT_EQ(w.currentPlace, home());
        run(3);
        EXPECT_EQ(w.state, AIWorkingDrinkingMan::STATE_AT_HOME) << "until the next working day";
        lists.district(0).remove(&w);
        registry.removeWorker(&w);
    }
}

// After a flight (in the street or from hiding) he goes back to work during
// the working day and home after it; hiding lasts 30 to 50 whole seconds.
TEST_F(Worker, FlightsByTheTimeOfDay) {
    for (bool afterWork : {false, true}) {
        for (bool hid : {false, true}) {
            AIWorkingDrinkingMan& w = make();
            w.afterWork = afterWork;
            w.goToWork = !afterWork;
            putInStreet(w, AIHuman::cellPlace(0, workColumn, workRow, kPlaceAccess));
            endFlight(w, hid, 20, 50);
            EXPECT_EQ(w.state, AIHuman::STATE_WALK);
            EXPECT_EQ(w.destinationKind,
                      afterWork ? AIWorkingDrinkingMan::DESTINATION_HOME : AIWorkingDrinkingMan::DESTINATION_WORK);
            ASSERT_FALSE(w.route.empty());
            EXPECT_EQ(w.route.back(), afterWork ? home() : work());
            lists.district(0).remove(&w);
        }
    }
}

// Put at work by a time jump he keeps his day flags: with the day already
// over he leaves again at once. Every reset gives his seat back.
TEST_F(Worker, ResetsKeepTheDayFlags) {
    AIWorkingDrinkingMan& w = make();
    ASSERT_TRUE(w.seat.reserve(pubRecords[2], &w));
    w.resetToWork();
    EXPECT_EQ(w.afterWork, 1);
    EXPECT_EQ(w.state, AIWorkingDrinkingMan::STATE_AT_WORK);
    EXPECT_EQ(w.position.x, work()->x);
    EXPECT_EQ(w.currentPlace, work());
    EXPECT_EQ(seatsHeldBy(&w), 0);
    pf::scriptRandom({roll(90)});
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1));
    EXPECT_EQ(w.destinationKind, AIWorkingDrinkingMan::DESTINATION_HOME);

    w.startWork();
    ASSERT_TRUE(w.seat.reserve(pubRecords[2], &w));
    w.resetHome();
    EXPECT_EQ(w.state, AIWorkingDrinkingMan::STATE_AT_HOME);
    EXPECT_EQ(w.currentPlace, home());
    EXPECT_EQ(seatsHeldBy(&w), 0);
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1)) << "the day has begun";
    EXPECT_EQ(w.destinationKind, AIWorkingDrinkingMan::DESTINATION_WORK);
}

// Seated and asked to move, he leaves between gestures for work or home.
TEST_F(Worker, AskedToMoveAtThePub) {
    AIWorkingDrinkingMan& w = make();
    w.afterWork = 1;
    ASSERT_TRUE(w.seat.reserve(pubRecords[2], &w));
    w.active = 1;
    w.setState(AICivilian::STATE_PUB_SEAT);
    pf::scriptRandom({100, 0});
    frame(0.05f);
    const int64_t sat = w.clockNow;
    pubs[2]->releaseSeat(w.seat.seatIndex);  // served
    ASSERT_TRUE(runUntil([&] { return w.seat.gesturing != 0; }, 7));
    w.askToMove();
    run(0.5);
    EXPECT_EQ(w.state, AICivilian::STATE_PUB_SEAT) << "not in the middle of a gesture";
    ASSERT_TRUE(runUntil([&] { return w.state != AICivilian::STATE_PUB_SEAT; }, 3));
    EXPECT_EQ(w.clockNow - sat, 6);
    EXPECT_EQ(w.destinationKind, AIWorkingDrinkingMan::DESTINATION_HOME);
    EXPECT_EQ(seatsHeldBy(&w), 0);
}

}  // namespace
