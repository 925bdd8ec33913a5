// The street routine the civilians share, shown on the two men: blocked
// pauses and their lines, flights and their ends, the open-end side-step,
// blocked runners, giving way, and the dead who stay where they fell.
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "ai/AIRelaxedWoman.h"
#include "ai/AIWalkingMan.h"
#include "ai/AIWorkingDrinkingMan.h"
#include "ai/AIWorkingWoman.h"
#include "tests/ai/CivilianKit.h"
#include "tests/world/BspFixture.h"
#include "town/IndoorSpots.h"
#include "town/SpotGroup.h"
#include "town/WorldEvents.h"

namespace {

using civilians::roll;

std::string text(const CivilianLine& line) {
    char out[kHudLineLength + 1];
    AICivilian::composeLine(line, out, sizeof out);
    return out;
}

std::string blanks(int n, const char* s) { return std::string(size_t(n), ' ') + s; }

class Routine : public civilians::Town {
protected:
    void SetUp() override {
        Town::SetUp();
        openPubs(0);
        ASSERT_TRUE(civilians::firstHomeCell(0, homeColumn, homeRow));
        ASSERT_TRUE(civilians::firstHomeCell(0, workColumn, workRow, 5));
    }
    AIWalkingMan& walkingMan(bool givesWay = true) {
        pf::scriptRandom({roll(50), 0, roll(givesWay ? 1 : 99)});
        men.push_back(std::make_unique<AIWalkingMan>(nullptr, bodies.emplace_back(civilians::codeBody()).get(),
                                                     "Walker", 0, homeColumn, homeRow, false, 0, 0, 0, pubRecords, 0,
                                                     &registry, lists.all));
        lists.district(0).add(men.back().get());
        return static_cast<AIWalkingMan&>(*men.back());
    }
    AIWorkingDrinkingMan& worker() {
        pf::scriptRandom({roll(50), 0});
        men.push_back(std::make_unique<AIWorkingDrinkingMan>(nullptr, bodies.emplace_back(civilians::codeBody()).get(),
                                                             "Worker", 0, homeColumn, homeRow, workColumn, workRow,
                                                             pubRecords[0], &registry, lists.all));
        lists.district(0).add(men.back().get());
        return static_cast<AIWorkingDrinkingMan&>(*men.back());
    }
    // Out in the street at (x, z), walking toward a waypoint 500 ahead in +x.
    static void outWalking(AICivilian& c, float x, float z) {
        c.moveTo(x, z);
        c.active = 1;
        c.heading.set(1, 0, 0);
        c.turnTowards(M3tVectorf(x + 500, 30, z));
        c.waypoint.set(x + 500, 30, z);
        c.markWaypointSide();
        c.needsWaypoint = 0;
        c.setState(AIHuman::STATE_WALK);
        c.step = 1;
    }

    int homeColumn = 0, homeRow = 0, workColumn = 0, workRow = 0;
    std::vector<std::unique_ptr<GLBot>> bodies;
    std::vector<std::unique_ptr<AICivilian>> men;
};

TEST_F(Routine, LinesByClassRollAndDestination) {
    AIWorkingDrinkingMan& w = worker();
    const AICivilian::Traits& man = AIWalkingMan::kTraits;
    const AICivilian::Traits& drinker = AIWorkingDrinkingMan::kTraits;
    struct Case {
        const char* what;
        std::string line;
        std::string expected;
    };
    auto drinkerBlocked = [&](int destination, int r) {
        w.destinationKind = destination;
        return text(drinker.lines.blocked(w, r));
    };
    const Case cases[] = {
        {"man blocked 29", text(man.lines.blocked(w, 29)), blanks(23, "OK, what do you want?")},
        {"man blocked 30", text(man.lines.blocked(w, 30)), blanks(17, "Now, what exactly is your problem?")},
        {"man blocked 60", text(man.lines.blocked(w, 60)), blanks(23, "Why don't you just move?")},
        {"man thanks 59", text(man.lines.thankYou(59)), blanks(29, "Thank you.")},
        {"man thanks 60", text(man.lines.thankYou(60)), blanks(31, "Good.")},
        {"panic 49", text(man.lines.panic(49)), blanks(26, "Let me through!")},
        {"panic 50", text(drinker.lines.panic(50)), blanks(31, "Move!")},
        {"drinker blocked 19", drinkerBlocked(2, 19), blanks(23, "OK, what do you want?")},
        {"drinker blocked 39", drinkerBlocked(2, 39), blanks(17, "Now, what exactly is your problem, pal?")},
        {"drinker to work", drinkerBlocked(2, 40), blanks(19, "Move! I've got a job to do.")},
        {"drinker to the pub", drinkerBlocked(1, 99), blanks(20, "Man, I need to get a drink...")},
        {"drinker home", drinkerBlocked(0, 40), blanks(20, "I'm tired.. just let me go...")},
        {"drinker thanks 30", text(drinker.lines.thankYou(30)), blanks(28, "Cheers mate.")},
        {"drinker thanks 29", text(drinker.lines.thankYou(29)), blanks(27, "That's better.")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line, c.expected) << c.what;
}

TEST_F(Routine, LinesAreNotSaidOverAnotherOrOutOfHearing) {
    AIWalkingMan& m = walkingMan();
    m.moveTo(1000, 1000);
    const struct {
        float px, pz;
        bool lineShowing, said;
    } cases[] = {
        {1000 + 1499, 1000 - 1499, false, true},
        {1000 + 1500, 1000, false, false},
        {1000, 1000 - 1500, false, false},
        {1000, 1000, true, false},
    };
    for (const auto& c : cases) {
        clearSpeech();
        if (c.lineShowing) say("already here", 5);
        gPlayerPos.set(c.px, 30, c.pz);
        EXPECT_EQ(m.sayToPlayer("hello", 3), c.said) << c.px << "," << c.pz;
        if (c.said || c.lineShowing) {
            EXPECT_STREQ(gSpeechLine1, c.said ? "hello" : "already here");
        }
    }
}

// A corridor too narrow to step aside in: the player 40 ahead stops him, he
// waits 2 or 3 whole seconds by the roll, thanks and tries again, and once
// the refusals add up past 8 s he runs from where the player stands.
class BlockedInCorridor : public Routine {
protected:
    void SetUp() override {
        Routine::SetUp();
        level::LevelBuilder b;
        test::addRoom(b, {0, 0, -16}, {2000, 200, 16});
        bsp = bspTest.loadLevel(b);
        ASSERT_TRUE(bsp);
    }
    struct Loader : test::BspTest {
        void TestBody() override {}
        test::BspPtr loadLevel(level::LevelBuilder& b) { return load(build(b), "maps/corridor.bsp"); }
    } bspTest;
    test::BspPtr bsp;
};

TEST_F(BlockedInCorridor, PausesThanksAndRunsAfterEightSeconds) {
    AIWorkingDrinkingMan& w = worker();
    w.level = bsp.get();
    outWalking(w, 100, 0);
    gPlayerPos.set(140, 30, 0);
    // Refused at once (no side-step): the line, then the pause by the roll.
    pf::scriptRandom({roll(10), 1});
    frame(0.05f);
    EXPECT_EQ(w.state, AIHuman::STATE_BLOCKED);
    frame(0.05f);
    EXPECT_STREQ(gSpeechLine1, blanks(23, "OK, what do you want?").c_str());
    EXPECT_EQ(w.waitUntil - w.clockNow, 3);
    EXPECT_EQ(w.body->animation, AIHuman::LEGS_STAND);
    EXPECT_FALSE(w.moving);
    const int64_t blockedAt = pf::wallClockSeconds();
    ASSERT_TRUE(runUntil([&] { return w.step == 2; }, 10));
    EXPECT_EQ(pf::wallClockSeconds() - blockedAt, 4) << "after more than 3 whole seconds";
    clearSpeech();
    pf::scriptRandom({roll(60)});
    frame(0.05f);
    EXPECT_STREQ(gSpeechLine1, blanks(31, "Good.").c_str());
    EXPECT_EQ(w.state, AIHuman::STATE_WALK);

    // Still there: blocked again and again until the total passes 8 s.
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_FLEE; }, 30));
    EXPECT_GT(w.blockedTime, 8.0f);
    EXPECT_EQ(w.fleeFrom, nullptr);
    EXPECT_FLOAT_EQ(w.fleeFromPosition.x, 140);
}

// The flight's end: hiding when it led into a building, a new flight while the
// threat is within 1500 on both axes, else the class's next walk.
TEST_F(Routine, FlightEndsHidingAgainOrGoingOn) {
    const struct {
        bool hide;
        float playerDx;
        int state, step;
    } cases[] = {
        {true, 0, AICivilian::STATE_HIDING, 0},
        {false, 1499, AIHuman::STATE_FLEE, 0},
        {false, 1500, AIHuman::STATE_WALK, 0},
    };
    for (const auto& c : cases) {
        AIWorkingDrinkingMan& w = worker();
        w.afterWork = 0;
        w.setState(AIHuman::STATE_FLEE);
        w.step = 2;
        w.hideAtFleeEnd = c.hide;
        w.fleeFrom = nullptr;
        gPlayerPos.set(w.position.x + c.playerDx, 30, w.position.z);
        frame(0.05f);
        EXPECT_EQ(w.state, c.state) << c.playerDx;
        EXPECT_EQ(w.step, c.step) << c.playerDx;
        if (c.state == AIHuman::STATE_WALK) {
            EXPECT_EQ(w.destinationKind, AIWorkingDrinkingMan::DESTINATION_WORK);
        }
        EXPECT_FLOAT_EQ(w.fleeFromPosition.x, c.hide ? 0 : gPlayerPos.x);
        lists.district(0).remove(&w);
    }
}

// With one place left and the open end set he rounds the obstacle straight
// toward that place; without it, round the current waypoint only.
TEST_F(Routine, OpenEndDetourHeadsForTheLastPlace) {
    for (bool toWork : {true, false}) {
        AIWorkingDrinkingMan& w = worker();
        outWalking(w, 100, 0);
        Place* last = newPlace(400, 55, 300, 0, 0, 50);
        w.route = {last};
        w.walkingToWork = toWork;
        gPlayerPos.set(130, 30, 0);
        EXPECT_TRUE(w.walkStep(0.05f));
        EXPECT_EQ(w.state, AIHuman::STATE_DETOUR);
        if (toWork) {
            EXPECT_EQ(w.waypoint.x, 400);
            EXPECT_EQ(w.waypoint.z, 300);
            EXPECT_EQ(w.waypoint.y, 0) << "the place on the ground";
        } else {
            EXPECT_EQ(w.waypoint.x, 600);
            EXPECT_EQ(w.waypoint.z, 0);
        }
        EXPECT_EQ(std::fabs(w.subGoal.z), 20.0f) << "a side-step of 20";
        EXPECT_EQ(w.detourTries, 1);
        lists.district(0).remove(&w);
    }
}

// Blocked while fleeing: a new flight past 8 s or when the flight was not
// his own plan, the same flight otherwise; past 30 s he runs through people.
TEST_F(Routine, BlockedRunnerFleesAnewOrPassesThrough) {
    const struct {
        float blockedTime;
        int savedState;
        int step;
        bool active;
    } cases[] = {
        {5, AIHuman::STATE_FLEE, 1, true},
        {8.5f, AIHuman::STATE_FLEE, 0, true},
        {5, AIHuman::STATE_WALK, 0, true},
        {31, AIHuman::STATE_FLEE, 0, false},
    };
    for (const auto& c : cases) {
        AIWalkingMan& m = walkingMan();
        m.active = 1;
        m.setState(AIHuman::STATE_FLEE_BLOCKED);
        m.step = 2;
        m.blockedTime = c.blockedTime;
        m.savedState = c.savedState;
        m.obstacleIsPlayer = 1;
        m.obstaclePosition.set(77, 30, 88);
        frame(0.05f);
        EXPECT_EQ(m.state, AIHuman::STATE_FLEE) << c.blockedTime;
        EXPECT_EQ(m.step, c.step) << c.blockedTime;
        EXPECT_EQ(m.active != 0, c.active) << c.blockedTime;
        EXPECT_EQ(m.fleeFrom, nullptr);
        EXPECT_EQ(m.fleeFromPosition.x, 77);
        lists.district(0).remove(&m);
    }
}

// Asked to give way he steps aside for 2 to 5 whole seconds and then goes
// back: a walker to his walk's entry, a seated man to his seat and his stay.
TEST_F(Routine, GivingWayAndBack) {
    AIWalkingMan& m = walkingMan(true);
    AIWalkingMan& refuser = walkingMan(false);
    gamekit::RecordingHuman asker(journal, "Asker", lists.all, 0, 0);
    EXPECT_FALSE(refuser.giveWay(&asker));
    EXPECT_EQ(refuser.state, AICivilian::STATE_HIDING);

    outWalking(m, 100, 0);
    asker.moveTo(200, 0);
    pf::scriptRandom({0});
    ASSERT_TRUE(m.giveWay(&asker));
    frame(0.05f);
    EXPECT_EQ(m.body->animation, AIHuman::FALL_AHEAD) << "the asker is ahead";
    EXPECT_EQ(m.stepAsideUntil - m.clockNow, 2);
    ASSERT_TRUE(runUntil([&] { return m.state != AIHuman::STATE_GIVE_WAY; }, 6));
    EXPECT_EQ(secondsPassed(), 2) << "after 2 whole seconds";
    EXPECT_EQ(m.state, AIHuman::STATE_WALK);
    EXPECT_EQ(m.step, 0);

    // Seated: back to the seat without a new stay.
    ASSERT_TRUE(m.choosePub() && m.goToPubSeat());
    m.setState(AICivilian::STATE_PUB_SEAT);
    pf::scriptRandom({10});
    frame(0.05f);
    const int64_t stayEnd = m.waitUntil;
    pf::scriptRandom({3});
    ASSERT_TRUE(m.giveWay(&asker));
    ASSERT_TRUE(runUntil([&] { return m.state != AIHuman::STATE_GIVE_WAY; }, 7));
    EXPECT_EQ(m.state, AICivilian::STATE_PUB_SEAT);
    EXPECT_EQ(m.step, 1);
    EXPECT_EQ(m.waitUntil, stayEnd);
    EXPECT_EQ(seatsHeldBy(&m), 1);
}

// Asked to give way in the very frame he gives up his seat, before his flight
// or his walk has begun: afterwards he runs or walks on, and never sits down
// again in the seat he gave back.
TEST_F(Routine, GivingWayAsHeLeavesHisSeatLeadsOnNotBack) {
    for (const bool shot : {true, false}) {
        SCOPED_TRACE(shot ? "a shot heard in his seat" : "his stay over");
        AIWalkingMan& m = walkingMan();
        outWalking(m, 100, 0);
        ASSERT_TRUE(m.choosePub() && m.goToPubSeat());
        m.setState(AICivilian::STATE_PUB_SEAT);
        frame(0.05f);
        ASSERT_EQ(m.step, 1);
        gamekit::RecordingHuman asker(journal, "Asker", lists.all, m.position.x + 60, m.position.z);
        if (shot) {
            m.onShotHeard(M3tVectorf(m.position.x + 160, 30, m.position.z), nullptr);
        } else {
            m.step = 2;
            frame(0.05f);
        }
        const int begun = m.state;
        ASSERT_EQ(begun, shot ? AIHuman::STATE_FLEE : AIHuman::STATE_WALK);
        ASSERT_EQ(m.step, 0);
        EXPECT_EQ(seatsHeldBy(&m), 0);
        ASSERT_TRUE(m.giveWay(&asker));
        ASSERT_TRUE(runUntil([&] { return m.state != AIHuman::STATE_GIVE_WAY; }, 7));
        EXPECT_EQ(m.state, begun);
        EXPECT_EQ(m.step, 0) << "from its entry";
        frame(0.05f);
        EXPECT_NE(m.state, AICivilian::STATE_PUB_SEAT);
        EXPECT_EQ(seatsHeldBy(&m), 0);
        lists.district(0).remove(&m);
    }
}

// A heavy hit he survives: he staggers (giving way) and then runs from the shooter.
TEST_F(Routine, HeavyHitRunsFromTheShooter) {
    AIWorkingDrinkingMan& w = worker();
    outWalking(w, 100, 0);
    gamekit::RecordingHuman shooter(journal, "Shooter", lists.all, 150, 40);
    pf::scriptRandom({20, roll(99), 0});  // pistol at close range: 90 damage
    w.onHit(shooter.position, true, &shooter);
    EXPECT_EQ(w.health, 10);
    EXPECT_EQ(w.state, AIHuman::STATE_GIVE_WAY);
    ASSERT_TRUE(runUntil([&] { return w.state == AIHuman::STATE_FLEE; }, 7));
    EXPECT_EQ(w.fleeFrom, &shooter);
    EXPECT_EQ(w.fleeFromPosition.x, 150);
    EXPECT_EQ(w.fleeFromPosition.z, 40);
}

// Killed by the player's shot: whatever reaches him before his own update,
// he stays dead where he fell, then leaves the registry with his seat given back.
TEST_F(Routine, TheDeadStayDown) {
    const char* notices[] = {"onThreatened", "giveWay", "resetHome", "resetToWork", "onAlarm", "startWork"};
    for (const char* notice : notices) {
        SCOPED_TRACE(notice);
        AIWorkingDrinkingMan& w = worker();
        outWalking(w, 100, 0);
        ASSERT_TRUE(w.seat.reserve(pubRecords[0], &w));
        gPlayerPos.set(300, 30, 0);
        pf::scriptRandom({0, 0, 0, 0});  // far: the weakest rifle hit would not kill, so take many
        w.health = 1;
        w.onHit(gPlayerPos, false, nullptr);
        ASSERT_TRUE(w.dead);
        gamekit::RecordingHuman other(journal, "Other", lists.all, 120, 0);
        const std::string n = notice;
        if (n == "onThreatened") w.onThreatened(&other);
        if (n == "giveWay") {
            EXPECT_FALSE(w.giveWay(&other));
        }
        if (n == "resetHome") w.resetHome();
        if (n == "resetToWork") w.resetToWork();
        if (n == "onAlarm") w.onAlarm(w.position, nullptr);
        if (n == "startWork") w.startWork();
        EXPECT_EQ(w.state, AIHuman::STATE_DYING);
        EXPECT_EQ(w.position.x, 100);
        frame(0.05f);
        EXPECT_EQ(w.body->animation, AIHuman::FALL_AHEAD) << "shot from ahead";
        EXPECT_FALSE(w.active);
        EXPECT_EQ(seatsHeldBy(&w), 0);
        frame(0.05f);
        EXPECT_EQ(w.state, AIHuman::STATE_DEAD);
        for (int i = 0; i < registry.workers.count(); ++i) EXPECT_NE(registry.workers[i], &w);
        run(2);
        EXPECT_EQ(w.position.x, 100);
        EXPECT_EQ(w.goToWork, 0);
    }
}

// Every way into a flight leaves the seat behind; giving back twice is harmless.
TEST_F(Routine, EveryFlightGivesTheSeatBack) {
    const char* ways[] = {"shot heard", "threatened", "blocked 8 s", "heavy hit"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        AIWalkingMan& m = walkingMan();
        outWalking(m, 100, 0);
        ASSERT_TRUE(m.choosePub() && m.goToPubSeat());
        const std::string n = way;
        gamekit::RecordingHuman other(journal, "Other", lists.all, 160, 0);
        if (n == "shot heard") m.onShotHeard(M3tVectorf(160, 30, 0), nullptr);
        if (n == "threatened") m.onThreatened(&other);
        if (n == "blocked 8 s") {
            m.setState(AIHuman::STATE_BLOCKED);
            m.step = 2;
            m.blockedTime = 8.5f;
            m.obstacle = &other;
            m.obstacleIsPlayer = 0;
            m.obstaclePosition = other.position;
            frame(0.05f);
        }
        if (n == "heavy hit") {
            m.setState(AIHuman::STATE_GIVE_WAY);
            m.step = 2;
            m.badlyHurt = 1;
            frame(0.05f);
        }
        EXPECT_EQ(m.state, AIHuman::STATE_FLEE);
        frame(0.05f);
        EXPECT_EQ(seatsHeldBy(&m), 0);
        EXPECT_EQ(m.outingKind, AIWalkingMan::OUTING_AFTER_FLIGHT);
        EXPECT_EQ(m.body->animation, AIHuman::LEGS_RUN);
        EXPECT_EQ(m.body->torsoAnimation(), AICivilian::TORSO_RUN);
        m.seat.giveBack(&m);
        EXPECT_EQ(seatsHeldBy(&m), 0);
        lists.district(0).remove(&m);
    }
}

}  // namespace

// A home cell without a place: whatever the clock tells them, the civilians of
// every class stay inactive where they were made.
TEST_F(Routine, WithoutAHomePlaceTheyStayInactive) {
    int column = 0, row = 0;
    bool found = false;
    for (row = 0; row < kCellsPerSide && !found; ++row)
        for (column = 0; column < kCellsPerSide && !found; ++column) found = !gCellGrid[0][row][column][kPlaceBuilding];
    ASSERT_TRUE(found);
    --row;
    --column;
    SpotGroup square;
    IndoorSpots hall;
    auto body = [&] { return bodies.emplace_back(civilians::codeBody()).get(); };
    men.push_back(std::make_unique<AIWorkingWoman>(nullptr, body(), "WW", 0, column, row, workColumn, workRow,
                                                   &registry, lists.all));
    men.push_back(std::make_unique<AIWorkingDrinkingMan>(nullptr, body(), "WDM", 0, column, row, workColumn, workRow,
                                                         pubRecords[0], &registry, lists.all));
    men.push_back(
        std::make_unique<AIRelaxedWoman>(nullptr, body(), "RW", 0, column, row, &square, &hall, &registry, lists.all));
    men.push_back(std::make_unique<AIWalkingMan>(nullptr, body(), "WM", 0, column, row, false, 0, 0, 0, pubRecords, 0,
                                                 &registry, lists.all));
    for (auto& c : men) {
        EXPECT_TRUE(c->unplaced) << c->name;
        lists.district(0).add(c.get());
    }
    std::set<std::string> wentOut;
    auto watch = [&](double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            frame(0.05f);
            for (auto& c : men)
                if (c->active) wentOut.insert(c->name);
        }
    };
    for (auto& c : men) c->startWork();
    watch(30);
    for (auto& c : men) c->startLeisure();
    watch(30);
    for (auto& c : men) c->stopWork();
    watch(30);
    EXPECT_TRUE(wentOut.empty()) << *wentOut.begin();
    for (auto& c : men) {
        EXPECT_EQ(c->position.x, 0) << c->name;
        EXPECT_EQ(c->position.z, 0) << c->name;
        EXPECT_EQ(c->currentPlace, nullptr) << c->name;
    }
    EXPECT_EQ(square.slots[0].occupant, nullptr);
    EXPECT_EQ(hall.slots[0].occupant, nullptr);
    EXPECT_EQ(seatsHeldBy(men[1].get()) + seatsHeldBy(men[3].get()), 0);
}

// Asked to give way while his heading still points along a side-step or at a
// waypoint the side-step skipped, he walks on toward his waypoint afterwards,
// not along the old heading and out of the town.
TEST_F(Routine, AfterGivingWayHeWalksOnTowardHisWaypoint) {
    for (const int askedIn : {int(AIHuman::STATE_DETOUR), int(AIHuman::STATE_BLOCKED)}) {
        AIWalkingMan& m = walkingMan(true);
        outWalking(m, 100, 0);
        // The side-step has made the next place (+x) his waypoint; he still faces -z.
        m.turnTowards(M3tVectorf(100, 30, -500));
        m.subGoal.set(100, 30, -20);
        m.markSubGoalSide();
        m.setState(askedIn);
        m.step = 1;
        gamekit::RecordingHuman asker(journal, "Asker", lists.all, 100, 200);
        pf::scriptRandom({0});
        ASSERT_TRUE(m.giveWay(&asker));
        ASSERT_TRUE(runUntil([&] { return m.state != AIHuman::STATE_GIVE_WAY; }, 7)) << askedIn;
        asker.moveTo(-5000, -5000);
        run(3);
        EXPECT_GT(m.position.x, 200) << askedIn;
        EXPECT_LT(std::fabs(m.position.z), 40) << askedIn;
        EXPECT_GT(m.heading.x, 0.9f) << askedIn;
        lists.district(0).remove(&m);
    }
}

// A thin wall beside a street: a side-step must lead where the waypoint is
// seen from, and the walk goes on from the side-step's point itself, so he
// never walks through the wall on to his waypoint.
class WallBesideTheWay : public BlockedInCorridor {
protected:
    void SetUp() override { Routine::SetUp(); }
    void build(float wallFrom) {
        level::LevelBuilder b;
        test::addRoom(b, {0, 0, -300}, {1000, 200, 300});
        b.addBox({300, 0, wallFrom}, {320, 200, 200}, {});
        bsp = bspTest.loadLevel(b);
    }
};

TEST_F(WallBesideTheWay, TheSideStepLeadsOnlyWhereTheWaypointIsSeen) {
    // 5: the side toward the wall sees the waypoint only through it;
    // -9: the side away from it sees past the wall from its point, not from short of it.
    for (const float wallFrom : {5.0f, -9.0f}) {
        build(wallFrom);
        ASSERT_TRUE(bsp);
        AIWorkingDrinkingMan& w = worker();
        w.level = bsp.get();
        outWalking(w, 100, 0);
        gPlayerPos.set(140, 30, 0);
        frame(0.05f);
        ASSERT_EQ(w.state, AIHuman::STATE_DETOUR) << wallFrom;
        EXPECT_FLOAT_EQ(w.subGoal.z, -20) << wallFrom;
        gPlayerPos.set(-9000, 30, -9000);
        bool walled = false;
        ASSERT_TRUE(runUntil(
            [&] {
                bsp->traceRay(w.position, w.position + M3tVectorf(0, 1, 0));
                walled = walled || bsp->trace.allSolid;
                return w.position.x > 400;
            },
            10))
            << wallFrom;
        EXPECT_FALSE(walled) << wallFrom;
        lists.district(0).remove(&w);
    }
}

// A flight runs first, straight, to the one of his last two places farther
// from the threat, unless a wall stands between: then to the other one.
TEST_F(WallBesideTheWay, AFlightStartsFromAPlaceInSight) {
    build(-100);  // the wall across x 300 to 320, z -100 to 200
    ASSERT_TRUE(bsp);
    Place behindTheWall{{nullptr, nullptr}, nullptr, 100, 0, 100, 0, 0, kPlaceCrossingNorth, -1};
    Place inSight{{nullptr, nullptr}, nullptr, 600, 0, 0, 0, 0, kPlaceCrossingNorth, -1};
    for (bool walled : {true, false}) {
        SCOPED_TRACE(walled);
        AIWorkingDrinkingMan& w = worker();
        w.level = walled ? bsp.get() : nullptr;
        outWalking(w, 500, 0);
        w.previousPlace = &behindTheWall;
        w.currentPlace = &inSight;
        w.fleeFromPosition.set(900, 30, 0);  // east: the place farther from it is the western one
        w.setState(AIHuman::STATE_FLEE);
        frame(0.05f);
        const Place* first = walled ? &inSight : &behindTheWall;
        EXPECT_EQ(w.currentPlace, first);
        EXPECT_FLOAT_EQ(w.waypoint.x, first->x);
        lists.district(0).remove(&w);
    }
}

// A side-step round the next place that gives up (somebody stands on its
// way) leaves him where the next place may be out of sight: the walk goes on
// toward the place he was walking to.
TEST_F(WallBesideTheWay, AGivenUpSideStepHeadsBackForItsPlace) {
    level::LevelBuilder b;
    test::addRoom(b, {0, 0, -300}, {1000, 200, 300});
    b.addBox({130, 0, 15}, {150, 200, 35}, {});  // a pillar between him and the next place
    bsp = bspTest.loadLevel(b);
    ASSERT_TRUE(bsp);
    Place current{{nullptr, nullptr}, nullptr, 500, 0, 0, 0, 0, kPlaceCrossingNorth, -1};
    Place next{{nullptr, nullptr}, nullptr, 500, 0, 250, 0, 0, kPlaceCrossingNorth, -1};
    Place last{{nullptr, nullptr}, nullptr, 500, 0, 280, 0, 0, kPlaceCrossingNorth, -1};
    AIWorkingDrinkingMan& w = worker();
    w.level = bsp.get();
    outWalking(w, 100, 0);
    w.waypoint.set(current.x, 30, current.z);
    w.markWaypointSide();
    w.currentPlace = &current;
    w.route = {&next, &last};
    gPlayerPos.set(140, 30, 0);                                             // in his way
    gamekit::RecordingHuman stander(journal, "Stander", lists.all, 95, 5);  // on the way to the side-step's point
    stander.active = 1;
    lists.district(0).add(&stander);
    frame(0.05f);
    ASSERT_EQ(w.state, AIHuman::STATE_DETOUR);
    ASSERT_FLOAT_EQ(w.waypoint.z, next.z) << "rounding toward the next place";
    ASSERT_TRUE(runUntil([&] { return w.state != AIHuman::STATE_DETOUR; }, 5));
    EXPECT_EQ(w.state, AIHuman::STATE_BLOCKED);
    EXPECT_FLOAT_EQ(w.waypoint.x, current.x);
    EXPECT_FLOAT_EQ(w.waypoint.z, current.z);
    lists.district(0).remove(&stander);
    lists.district(0).remove(&w);
}
