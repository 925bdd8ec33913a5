// The working woman's day by the town clock: home, work with gestures on the
// way, home, evening walks from building to building until the evening ends;
// flights and hiding by the time of day; the showdown; resets; money.
#include "ai/AIWorkingWoman.h"
#include "tests/ai/CivilianKit.h"

namespace {

using civilians::roll;

bool linked(const Place* from, const Place* to) {
    for (const PlaceLink* l = from ? from->links.first : nullptr; l; l = l->next)
        if (l->place == to) return true;
    return false;
}

class WorkingWoman : public civilians::Town {
protected:
    void SetUp() override {
        Town::SetUp();
        ASSERT_TRUE(civilians::firstHomeCell(0, homeColumn, homeRow));
        ASSERT_TRUE(civilians::firstHomeCell(0, workColumn, workRow, 4));
    }
    AIWorkingWoman& make(std::vector<int> rolls = {roll(50), 0}) {
        pf::scriptRandom(rolls);
        women.push_back(std::make_unique<AIWorkingWoman>(nullptr, bodies.emplace_back(civilians::codeBody()).get(),
                                                         "Worker", 0, homeColumn, homeRow, workColumn, workRow,
                                                         &registry, lists.all));
        lists.district(0).add(women.back().get());
        pf::scriptRandom({});
        return *women.back();
    }
    // Out in the street at the work cell's access place, the player far away.
    void putInStreet(AIWorkingWoman& w) {
        Town::putInStreet(w, AIHuman::cellPlace(0, workColumn, workRow, kPlaceAccess));
    }
    Place* home() const { return AIHuman::cellPlace(0, homeColumn, homeRow); }
    Place* work() const { return AIHuman::cellPlace(0, workColumn, workRow); }

    int homeColumn = 0, homeRow = 0, workColumn = 0, workRow = 0;
    std::vector<std::unique_ptr<GLBot>> bodies;
    std::vector<std::unique_ptr<AIWorkingWoman>> women;
};

TEST_F(WorkingWoman, StartsAtHomeWithRoutesAndMoney) {
    AIWorkingWoman& w = make();
    EXPECT_EQ(w.state, AIWorkingWoman::STATE_RESTING);
    EXPECT_EQ(w.health, 50);
    EXPECT_EQ(w.afterWork, 1);
    EXPECT_EQ(w.goingOut, 0);
    ASSERT_FALSE(w.routeToWork.empty());
    EXPECT_EQ(w.routeToWork.back(), work());
    EXPECT_EQ(w.routeBack.back(), home());
    EXPECT_NE(w.routeBack.front(), work());
    EXPECT_EQ(registry.workers.count(), 1);
    EXPECT_EQ(registry.women.count(), 1);

    expectMoney({{0, 11, 5, 120}, {0, 10, -1, 0}, {1, 31, 0, 50}, {1, 30, -1, 0}, {2, 51, 5, 80}, {2, 50, -1, 0}},
                [&](std::vector<int> rolls) -> AICivilian& { return make(rolls); });

    // Dying takes her off both lists.
    w.dead = 1;
    run(0.2);
    EXPECT_EQ(w.state, AIHuman::STATE_DEAD);
    EXPECT_EQ(registry.women.count(), 6);
    EXPECT_EQ(registry.workers.count(), 6);
}

// Her day: home until the working day, to work, inside until told to stop,
// home along the way back, then one random building after another while the
// evening lasts, and resting where endLeisure finds her. The next morning she
// finds her own way to work from that building, along the graph's links.
TEST_F(WorkingWoman, DayByTheTownClock) {
    AIWorkingWoman& w = make();
    registry.workersStartWork();
    EXPECT_EQ(w.goingOut, 1);
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1));
    EXPECT_EQ(w.goingHome, 0);
    EXPECT_TRUE(w.active);
    ASSERT_TRUE(runUntil([&] { return w.state == AIWorkingWoman::STATE_AT_WORK; }, 300));
    EXPECT_EQ(w.currentPlace, work());
    EXPECT_GT(stepper.elapsed(), 5) << "walked there";
    run(1);
    EXPECT_FALSE(w.active) << "inside at work";

    while (registry.nextWorkerStopsWork()) {
    }
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1));
    EXPECT_EQ(w.goingHome, 1);
    EXPECT_EQ(w.route, w.routeBack);
    ASSERT_TRUE(runUntil([&] { return w.state == AIWorkingWoman::STATE_RESTING; }, 300));
    EXPECT_EQ(w.currentPlace, home());

    // The evening: from building to building.
    int buildings = 0;
    Place* last = w.currentPlace;
    while (buildings < 3) {
        ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 2)) << "out again at once";
        ASSERT_TRUE(runUntil([&] { return w.state == AIWorkingWoman::STATE_RESTING; }, 600));
        EXPECT_EQ(w.currentPlace->kind, kPlaceBuilding);
        if (w.currentPlace != last) ++buildings;
        last = w.currentPlace;
    }
    registry.womenEndLeisure();
    ASSERT_TRUE(runUntil([&] { return w.state == AIWorkingWoman::STATE_RESTING && w.step == 1; }, 600));
    Place* night = w.currentPlace;
    run(10);
    EXPECT_EQ(w.state, AIWorkingWoman::STATE_RESTING) << "stays the night";
    EXPECT_EQ(w.currentPlace, night);

    registry.workersStartWork();
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1));
    if (night != home()) {
        ASSERT_FALSE(w.route.empty());
        EXPECT_TRUE(linked(night, w.route.front())) << "not straight across the district";
    }
    EXPECT_EQ(w.route.empty() ? nullptr : w.route.back(), work());
}

// A trip from 19:00 to 21:00 puts her home with her evening over: she stays.
TEST_F(WorkingWoman, ATripPastEightInTheEveningEndsHerEvening) {
    AIWorkingWoman& w = make();
    registry.workersStartWork();
    registry.hour = 19;
    registry.minute = 0;
    registry.skipHours(2);
    EXPECT_EQ(w.goingOut, 0);
    run(30);
    EXPECT_EQ(w.state, AIWorkingWoman::STATE_RESTING);
    EXPECT_EQ(w.currentPlace, home());
}

// Her last walk of the evening, still under way when a jump late at night
// skips the hours it needed, ends where it was going, and she rests there; a
// shorter jump carries her along it by the distance the hours would walk.
// Before, the walk went on into the small hours.
TEST_F(WorkingWoman, ATimeJumpLateAtNightCarriesHerLastWalkOn) {
    Place* far = nullptr;  // the district's building farthest from her home
    for (int r = 0; r < kCellsPerSide; ++r)
        for (int c = 0; c < kCellsPerSide; ++c)
            if (Place* p = AIHuman::cellPlace(0, c, r))
                if (!far || AIHuman::placeDistanceSquared(home(), p) > AIHuman::placeDistanceSquared(home(), far))
                    far = p;
    const float hourWalk = AIHuman::kWalkSpeed * AIPopulation::kRealSecondsPerHour;
    gPlayerDistrict = 3;  // out of the player's sight: only the hours move her
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the whole walk" : "part of it");
        AIWorkingWoman& w = make();
        w.goingOut = 0;  // the evening is over, her last walk goes on
        ASSERT_TRUE(w.findRoute(home(), far));
        w.goingHome = 1;
        w.setState(AIHuman::STATE_WALK);
        w.active = 1;
        run(0.5);
        ASSERT_EQ(w.state, AIHuman::STATE_WALK);
        const float left = w.walkLeft();
        ASSERT_GT(left, hourWalk) << "a walk longer than an hour's";
        const int hours = whole ? int(left / hourWalk) + 1 : 1;
        registry.hour = 22;
        registry.minute = 45;
        registry.skipHours(hours);
        if (whole) {
            run(0.1);
            EXPECT_EQ(w.state, AIWorkingWoman::STATE_RESTING);
            EXPECT_EQ(w.currentPlace, far);
            EXPECT_FLOAT_EQ(w.position.x, far->x);
        } else {
            EXPECT_EQ(w.state, AIHuman::STATE_WALK);
            EXPECT_LT(w.walkLeft(), left - hourWalk + 1000.0f) << "carried an hour's walk along, less a leg";
            EXPECT_GT(w.walkLeft(), left - hourWalk);
            ASSERT_TRUE(runUntil([&] { return w.state == AIWorkingWoman::STATE_RESTING; }, 600));
            EXPECT_EQ(w.currentPlace, far);
        }
        w.dead = 1;  // out of the next one's way
        run(0.2);
    }
}

// During the showdown she does not leave for work, but an evening walk begins.
TEST_F(WorkingWoman, ShowdownKeepsHerFromWorkOnly) {
    AIWorkingWoman& w = make();
    gShowdownStarted = 1;
    w.goToWork = 1;
    w.afterWork = 0;
    w.goingOut = 0;
    run(2);
    EXPECT_EQ(w.state, AIWorkingWoman::STATE_RESTING);

    // A drawn building that is neither her home nor her workplace.
    int draw = 0;
    while (draw < gRandomDestinationCounts[0]) {
        const TownCell& cell = gRandomDestinations[0][draw];
        Place* p = AIHuman::cellPlace(0, cell.column, cell.row);
        if (p && p != home() && p != work()) break;
        ++draw;
    }
    ASSERT_LT(draw, gRandomDestinationCounts[0]);
    pf::scriptRandom({draw});
    w.goingOut = 1;
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1));
    EXPECT_EQ(w.goingHome, 1) << "an evening walk ends resting, whatever the last walk was";
    ASSERT_FALSE(w.route.empty());
    EXPECT_NE(w.route.back(), work());
    ASSERT_TRUE(runUntil([&] { return w.state != AIHuman::STATE_WALK; }, 300));
    EXPECT_EQ(w.state, AIWorkingWoman::STATE_RESTING);
}

// A drawn building equal to her own gives an empty route: she arrives at once
// and draws again. With nothing to draw she stays at home.
TEST_F(WorkingWoman, EveningDraws) {
    AIWorkingWoman& w = make();
    ASSERT_GE(gRandomDestinationCounts[0], 2);
    Place* own = AIHuman::cellPlace(0, gRandomDestinations[0][0].column, gRandomDestinations[0][0].row);
    Place* next = AIHuman::cellPlace(0, gRandomDestinations[0][1].column, gRandomDestinations[0][1].row);
    ASSERT_TRUE(own && next && own != next);
    w.moveTo(own->x, own->z);
    w.currentPlace = w.previousPlace = own;
    pf::headless::advanceWallClock(5);  // past the constructor's pause end (0)
    w.goingOut = 1;
    pf::scriptRandom({0, 1});
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1));
    EXPECT_TRUE(w.route.empty());
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK && !w.route.empty(); }, 1));
    EXPECT_EQ(w.currentPlace, own);
    EXPECT_EQ(w.route.back(), next);

    const int saved = gRandomDestinationCounts[0];
    gRandomDestinationCounts[0] = 0;
    w.resetHome();
    run(1);
    gRandomDestinationCounts[0] = saved;
    EXPECT_EQ(w.currentPlace, home());
}

// On the way to work a waypoint rolls 3 in 10 for a gesture (torso 9); the
// gesture ends at a later waypoint once a whole second has passed. Walks that
// end resting show none.
TEST_F(WorkingWoman, GesturesOnTheWayToWork) {
    AIWorkingWoman& w = make();
    w.startWork();
    std::vector<int> rolls(40, 3);  // 4: no gesture
    rolls[0] = 2;                   // 3: the first waypoint starts one
    pf::scriptRandom(rolls);
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_WALK; }, 1));
    double began = -1, ended = -1;
    ASSERT_TRUE(runUntil(
        [&] {
            if (w.torsoAnimation == AICivilian::TORSO_GESTURE && began < 0) began = stepper.elapsed();
            if (began >= 0 && ended < 0 && w.torsoAnimation == AIHuman::TORSO_STAND) {
                ended = stepper.elapsed();
                EXPECT_TRUE(w.needsWaypoint) << "at a waypoint";
            }
            return w.state == AIWorkingWoman::STATE_AT_WORK;
        },
        300));
    ASSERT_GE(began, 0);
    ASSERT_GT(ended, began);
    EXPECT_GE(ended - began, 1.0);
    pf::scriptRandom({});

    w.stopWork();
    pf::scriptRandom(std::vector<int>(40, 0));  // every roll would gesture
    bool gestured = false;
    ASSERT_TRUE(runUntil(
        [&] {
            gestured |= w.torsoAnimation == AICivilian::TORSO_GESTURE;
            return w.state == AIWorkingWoman::STATE_RESTING && w.currentPlace == home();
        },
        300));
    EXPECT_FALSE(gestured) << "none on the way home";
}

// A flight that ends before stopWork takes her to work, after it home. Hiding
// reads the clock and lasts 40 to 60 s. Blocked while fleeing she flees anew
// after every second.
TEST_F(WorkingWoman, FlightsAndHiding) {
    for (bool afterWork : {false, true}) {
        for (bool hid : {false, true}) {
            SCOPED_TRACE(afterWork * 2 + hid);
            AIWorkingWoman& w = make();
            w.afterWork = afterWork;
            w.goToWork = !afterWork;
            putInStreet(w);
            endFlight(w, hid, 20, 60);
            EXPECT_EQ(w.state, AIHuman::STATE_WALK);
            EXPECT_EQ(w.goingHome, afterWork);
            ASSERT_FALSE(w.route.empty());
            EXPECT_EQ(w.route.back(), afterWork ? home() : work());
            ASSERT_TRUE(runUntil([&] { return w.state >= AIWorkingWoman::STATE_AT_WORK; }, 300));
            EXPECT_EQ(w.state, afterWork ? AIWorkingWoman::STATE_RESTING : AIWorkingWoman::STATE_AT_WORK);
            lists.district(0).remove(&w);
        }
    }

    AIWorkingWoman& w = make();
    putInStreet(w);
    w.blockedTime = 40.0f;  // past every bound of the other civilians
    w.savedState = AIHuman::STATE_FLEE;
    w.setState(AIHuman::STATE_FLEE_BLOCKED);
    pf::scriptRandom({0});
    ASSERT_TRUE(runUntil([&] { return w.state != AIHuman::STATE_FLEE_BLOCKED; }, 3));
    EXPECT_EQ(w.state, AIHuman::STATE_FLEE);
    EXPECT_EQ(w.step, 0) << "a new flight";
    EXPECT_TRUE(w.active) << "no passing through";
}

// Resets put her in place at once; resetHome leaves her evening as it is.
TEST_F(WorkingWoman, Resets) {
    AIWorkingWoman& w = make();
    putInStreet(w);
    w.setState(AIHuman::STATE_WALK);
    w.resetToWork();
    EXPECT_EQ(w.state, AIWorkingWoman::STATE_AT_WORK);
    EXPECT_EQ(w.currentPlace, work());
    EXPECT_EQ(w.position.x, work()->x);
    EXPECT_TRUE(w.route.empty());
    EXPECT_EQ(w.goToWork, 1);
    EXPECT_EQ(w.goingOut, 1);

    w.resetHome();
    EXPECT_EQ(w.state, AIWorkingWoman::STATE_RESTING);
    EXPECT_EQ(w.currentPlace, home());
    EXPECT_EQ(w.afterWork, 1);
    EXPECT_EQ(w.goToWork, 0);
    EXPECT_EQ(w.goingOut, 1);

    w.dead = 1;
    w.resetToWork();
    EXPECT_EQ(w.currentPlace, home()) << "the dead stay where they lie";
}

}  // namespace
