// The relaxed woman's free time: square and hall in turn while there is room,
// the staggered stays inside, giving up when all is full, and every place she
// holds given back on every way out.
#include "ai/AIRelaxedWoman.h"
#include "tests/ai/CivilianKit.h"
#include "town/IndoorSpots.h"
#include "town/SpotGroup.h"

namespace {

using civilians::roll;

class RelaxedWoman : public civilians::Town {
protected:
    void SetUp() override {
        Town::SetUp();
        ASSERT_TRUE(civilians::firstHomeCell(1, homeColumn, homeRow));
        square = std::make_unique<SpotGroup>(nullptr, 1, 2, 9);
        hall = std::make_unique<IndoorSpots>(1, 6, 3);
        ASSERT_TRUE(square->slots[0].place && hall->slots[0].place);
        pf::headless::advanceWallClock(5);
    }
    AIRelaxedWoman& make(std::vector<int> rolls = {roll(50), 0}) {
        pf::scriptRandom(rolls);
        women.push_back(std::make_unique<AIRelaxedWoman>(nullptr, bodies.emplace_back(civilians::codeBody()).get(),
                                                         "Relaxed", 1, homeColumn, homeRow, square.get(), hall.get(),
                                                         &registry, lists.all));
        lists.district(1).add(women.back().get());
        pf::scriptRandom({});
        return *women.back();
    }
    Place* home() const { return AIHuman::cellPlace(1, homeColumn, homeRow); }
    int held(const AIHuman* h) const {
        int n = 0;
        for (const SpotSlot& s : square->slots) n += s.occupant == h;
        for (const IndoorSlot& s : hall->slots) n += s.occupant == h;
        return n;
    }
    void fillSquare() {
        while (square->nextFreeSlot != -1) square->reserveSlot(&seatHolders[0]);
    }
    void fillHall() {
        while (hall->nextFreeSlot != -1) hall->reserveSlot(&seatHolders[1]);
    }
    // Out in the street at the square's crossing, the player far away.
    void putInStreet(AIRelaxedWoman& w) { Town::putInStreet(w, AIHuman::cellPlace(1, 2, 9, kPlaceCrossingNorth)); }

    int homeColumn = 0, homeRow = 0;
    std::unique_ptr<SpotGroup> square;
    std::unique_ptr<IndoorSpots> hall;
    std::vector<std::unique_ptr<GLBot>> bodies;
    std::vector<std::unique_ptr<AIRelaxedWoman>> women;
};

TEST_F(RelaxedWoman, StartsAtHomeWithMoney) {
    AIRelaxedWoman& w = make();
    EXPECT_EQ(w.state, AIRelaxedWoman::STATE_AT_HOME);
    EXPECT_EQ(w.health, 50);
    EXPECT_EQ(w.currentPlace, home());
    EXPECT_EQ(registry.women.count(), 1);
    EXPECT_EQ(registry.pedestrians.count(), 1);

    expectMoney({{0, 11, 5, 60},
                 {0, 10, -1, 0},
                 {1, 31, 4, 50},
                 {1, 30, -1, 0},
                 {2, 51, 3, 40},
                 {2, 50, -1, 0},
                 {2, 100, 0, 10}},
                [&](std::vector<int> rolls) -> AICivilian& { return make(rolls); });

    // Dying takes her off both lists.
    w.dead = 1;
    run(0.2);
    EXPECT_EQ(w.state, AIHuman::STATE_DEAD);
    EXPECT_EQ(registry.women.count(), 7);
    EXPECT_EQ(registry.pedestrians.count(), 7);
}

// Her free time: the square for 40 to 60 s with her pose changing every 3 to
// 8 s, the hall for 5 to 15 s, the square again; after endLeisure the next end
// of a stay sends her home. During the showdown she stays home.
TEST_F(RelaxedWoman, FreeTimeByTheClock) {
    AIRelaxedWoman& w = make();
    gShowdownStarted = 1;
    registry.nextWomanStartsLeisure();
    EXPECT_EQ(w.goingOut, 1);
    run(1);
    EXPECT_EQ(w.state, AIRelaxedWoman::STATE_AT_HOME) << "not during the showdown";
    gShowdownStarted = 0;

    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1));
    EXPECT_EQ(w.destinationKind, AIRelaxedWoman::DESTINATION_SPOT);
    EXPECT_EQ(square->slots[0].occupant, &w);
    EXPECT_TRUE(w.active);
    ASSERT_TRUE(runUntil([&] { return w.state == AIRelaxedWoman::STATE_AT_SPOT; }, 300));
    EXPECT_EQ(w.currentPlace, square->slots[0].place);
    pf::scriptRandom({20, 0, 5});  // 60 s, first pose after 3 s, then 8 s
    frame(0.05f);
    const int64_t stood = w.clockNow;
    EXPECT_EQ(w.waitUntil - stood, 60);
    EXPECT_NEAR(w.heading.x, square->slots[0].facing[0] / std::sqrt(2.0f), 1e-3);
    EXPECT_EQ(w.torsoAnimation, AICivilian::TORSO_INSIDE);
    std::vector<std::pair<int64_t, int>> poses;
    ASSERT_TRUE(runUntil(
        [&] {
            if (w.state == AIRelaxedWoman::STATE_AT_SPOT && (poses.empty() || poses.back().second != w.torsoAnimation))
                poses.push_back({w.clockNow - stood, w.torsoAnimation});
            return w.state != AIRelaxedWoman::STATE_AT_SPOT;
        },
        70));
    ASSERT_GE(poses.size(), 3u);
    EXPECT_EQ(poses[1], std::make_pair(int64_t(3), int(AIHuman::TORSO_STAND)));
    EXPECT_EQ(poses[2], std::make_pair(int64_t(11), int(AICivilian::TORSO_INSIDE)));
    EXPECT_EQ(w.clockNow - stood, 60);
    EXPECT_EQ(w.destinationKind, AIRelaxedWoman::DESTINATION_HALL);
    EXPECT_EQ(square->slots[0].occupant, nullptr);
    EXPECT_EQ(hall->slots[0].occupant, &w);

    ASSERT_TRUE(runUntil([&] { return w.state == AIRelaxedWoman::STATE_INSIDE; }, 300));
    pf::scriptRandom({10});  // 15 s
    frame(0.05f);
    EXPECT_FALSE(w.active);
    EXPECT_FLOAT_EQ(gIndoorWaitTotal, 15.0f);
    ASSERT_TRUE(runUntil([&] { return w.state != AIRelaxedWoman::STATE_INSIDE; }, 16));
    EXPECT_FLOAT_EQ(gIndoorWaitTotal, 0.0f);
    EXPECT_EQ(w.destinationKind, AIRelaxedWoman::DESTINATION_SPOT);
    EXPECT_EQ(held(&w), 1) << "only the square's slot";

    registry.womenEndLeisure();
    ASSERT_TRUE(runUntil([&] { return w.state == AIRelaxedWoman::STATE_AT_SPOT; }, 300));
    ASSERT_TRUE(runUntil([&] { return w.state != AIRelaxedWoman::STATE_AT_SPOT; }, 70));
    EXPECT_EQ(w.destinationKind, AIRelaxedWoman::DESTINATION_HOME);
    ASSERT_TRUE(runUntil([&] { return w.state == AIRelaxedWoman::STATE_AT_HOME; }, 300));
    EXPECT_EQ(w.currentPlace, home());
    EXPECT_EQ(held(&w), 0);
}

// About to set out when a time jump ends her free time (the arrest's days,
// a sleep): she stays home.
TEST_F(RelaxedWoman, FreeTimeEndedAsSheSetsOutKeepsHerHome) {
    AIRelaxedWoman& w = make();
    registry.nextWomanStartsLeisure();
    ASSERT_TRUE(runUntil([&] { return w.step == 2; }, 1));
    ASSERT_EQ(w.state, AIRelaxedWoman::STATE_AT_HOME);
    registry.skipDays(5);
    run(1);
    EXPECT_EQ(w.state, AIRelaxedWoman::STATE_AT_HOME);
    EXPECT_FALSE(w.active);
    EXPECT_EQ(held(&w), 0);
}

// Two women going in one after the other with stays of 10 and 12 s come out
// after 10 and 22 s, and the total is 0 again.
TEST_F(RelaxedWoman, StaysInsideAreStaggered) {
    AIRelaxedWoman& a = make();
    AIRelaxedWoman& b = make();
    for (AIRelaxedWoman* w : {&a, &b}) {
        w->goingOut = 0;
        w->setState(AIRelaxedWoman::STATE_INSIDE);
    }
    pf::scriptRandom({5, 7});
    frame(0.05f);
    EXPECT_FLOAT_EQ(gIndoorWaitTotal, 22.0f);
    double outA = -1, outB = -1;
    ASSERT_TRUE(runUntil(
        [&] {
            if (outA < 0 && a.state != AIRelaxedWoman::STATE_INSIDE) outA = stepper.elapsed();
            if (outB < 0 && b.state != AIRelaxedWoman::STATE_INSIDE) outB = stepper.elapsed();
            return outA >= 0 && outB >= 0;
        },
        30));
    EXPECT_NEAR(outA, 10.0, 0.2);
    EXPECT_NEAR(outB, 22.0, 0.2);
    EXPECT_FLOAT_EQ(gIndoorWaitTotal, 0.0f);

    // A flight into a building: 20 to 40 s of her own plus the shares before her.
    gIndoorWaitTotal = 7.0f;
    a.hideAtFleeEnd = 1;
    a.setState(AIRelaxedWoman::STATE_INSIDE);
    pf::scriptRandom({20});
    frame(0.05f);
    EXPECT_FALSE(a.hideAtFleeEnd);
    EXPECT_NEAR(a.indoorTimer, 47.0f, 0.06f);

    // Taken home by a time jump she takes her share back with her.
    a.resetHome();
    EXPECT_FLOAT_EQ(gIndoorWaitTotal, 0.0f);
}

// With the square and the hall full as she would leave home, she gives up
// until the next startLeisure, though a place frees meanwhile. A venue
// without places is passed over for the next choice.
TEST_F(RelaxedWoman, GivesUpWhenAllIsFull) {
    AIRelaxedWoman& w = make();
    fillSquare();
    fillHall();
    w.startLeisure();
    run(1);
    EXPECT_EQ(w.goingOut, 0);
    square->releaseSlot(&seatHolders[0]);
    run(2);
    EXPECT_EQ(w.state, AIRelaxedWoman::STATE_AT_HOME) << "not off as soon as a place frees";
    EXPECT_EQ(held(&w), 0);
    w.startLeisure();
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1));
    EXPECT_EQ(w.destinationKind, AIRelaxedWoman::DESTINATION_SPOT);
    EXPECT_EQ(held(&w), 1);

    SpotGroup bare;  // no places: the hall is the next choice
    AIRelaxedWoman& v = make();
    v.spotGroup = &bare;
    hall->releaseSlot(&seatHolders[1]);
    v.startLeisure();
    ASSERT_TRUE(runUntil([&] { return v.state == AIHuman::STATE_WALK; }, 1));
    EXPECT_EQ(v.destinationKind, AIRelaxedWoman::DESTINATION_HALL);
    for (const SpotSlot& s : bare.slots) EXPECT_EQ(s.occupant, nullptr);
}

// Every way out of a walk or a stay gives back what she holds: a shot on the
// way to the hall or at her slot, a flight from a detour or a blocked pause,
// a threat, a heavy hit, a death, a time jump. Inside, a shot is ignored.
TEST_F(RelaxedWoman, PlacesGivenBackOnEveryWayOut) {
    enum Way { SHOT, THREAT, HEAVY_HIT, DEATH, RESET };
    const struct {
        int state, destination;
        Way way;
    } cases[] = {
        {AIHuman::STATE_WALK, AIRelaxedWoman::DESTINATION_HALL, SHOT},
        {AIRelaxedWoman::STATE_AT_SPOT, AIRelaxedWoman::DESTINATION_SPOT, SHOT},
        {AIHuman::STATE_DETOUR, AIRelaxedWoman::DESTINATION_SPOT, SHOT},
        {AIHuman::STATE_BLOCKED, AIRelaxedWoman::DESTINATION_HALL, SHOT},
        {AIHuman::STATE_WALK, AIRelaxedWoman::DESTINATION_SPOT, THREAT},
        {AIRelaxedWoman::STATE_AT_SPOT, AIRelaxedWoman::DESTINATION_SPOT, HEAVY_HIT},
        {AIHuman::STATE_WALK, AIRelaxedWoman::DESTINATION_HALL, DEATH},
        {AIRelaxedWoman::STATE_INSIDE, AIRelaxedWoman::DESTINATION_HALL, RESET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.way);
        AIRelaxedWoman& w = make();
        putInStreet(w);
        w.goingOut = 1;
        ASSERT_TRUE(c.destination == AIRelaxedWoman::DESTINATION_HALL ? w.goToIndoorSpots() : w.goToSpotGroup());
        w.goingOut = 0;  // home after the flight, holding nothing
        w.setState(c.state);
        frame(0.05f);
        ASSERT_EQ(held(&w), 1);
        switch (c.way) {
            case SHOT:
                w.onShotHeard(w.position, nullptr);
                break;
            case THREAT:
                w.onThreatened(nullptr);
                break;
            case HEAVY_HIT:
                w.badlyHurt = 1;
                w.setState(AIHuman::STATE_GIVE_WAY);
                break;
            case DEATH:
                w.onHit(w.position, false, nullptr);
                w.onHit(w.position, false, nullptr);
                break;
            case RESET:
                w.resetHome();
                break;
        }
        run(6);
        EXPECT_EQ(held(&w), 0);
        lists.district(1).remove(&w);
        registry.removeWoman(&w);
        registry.removePedestrian(&w);
    }

    AIRelaxedWoman& w = make();
    putInStreet(w);
    ASSERT_TRUE(w.goToIndoorSpots());
    w.setState(AIRelaxedWoman::STATE_INSIDE);
    frame(0.05f);
    w.onShotHeard(w.position, nullptr);
    EXPECT_EQ(w.state, AIRelaxedWoman::STATE_INSIDE) << "inside a shot is ignored";
    EXPECT_EQ(held(&w), 1);
}

// A flight ends in the hall while her free time lasts and it has room, else at home.
TEST_F(RelaxedWoman, AfterAFlight) {
    for (bool out : {true, false}) {
        AIRelaxedWoman& w = make();
        putInStreet(w);
        w.goingOut = out;
        w.setState(AIHuman::STATE_FLEE);
        w.step = 2;
        w.hideAtFleeEnd = 0;
        frame(0.05f);
        EXPECT_EQ(w.state, AIHuman::STATE_WALK);
        EXPECT_EQ(w.destinationKind, out ? AIRelaxedWoman::DESTINATION_HALL : AIRelaxedWoman::DESTINATION_HOME);
        EXPECT_EQ(held(&w), out ? 1 : 0);
        ASSERT_FALSE(w.route.empty());
        EXPECT_EQ(w.route.back(), out ? hall->slots[0].place : home());
        lists.district(1).remove(&w);
    }
}

}  // namespace
