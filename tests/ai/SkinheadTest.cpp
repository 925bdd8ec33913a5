#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIPopulation.h"
#include "ai/AISkinhead.h"
#include "platform/Headless.h"
#include "platform/Random.h"
#include "tests/gamekit/GameTest.h"
#include "tests/gamekit/StandinBodies.h"
#include "tests/support/Offscreen.h"
#include "tests/world/BspFixture.h"
#include "tools/level/LevelBuilder.h"
#include "town/GameState.h"
#include "town/Gangs.h"
#include "town/HudMessages.h"
#include "town/SpotGroup.h"
#include "town/TownGraph.h"
#include "world/GLBot.h"

namespace {

using gamekit::RecordingHuman;

// A street cell of the district whose building the town's lookup finds, with
// a north crossing for a spot group.
const Place* streetCell(int district) {
    for (int r = 1; r < kCellsPerSide - 1; ++r)
        for (int c = 1; c < kCellsPerSide - 1; ++c) {
            Place* p = gamekit::cellPlace(district, c, r, kPlaceBuilding);
            Place* found = nullptr;
            int d = 0;
            if (p && gamekit::cellPlace(district, c, r, kPlaceCrossingNorth) &&
                placeAt(int(p->x), int(p->z), found, d) && found)
                return p;
        }
    return nullptr;
}

// Draxo as the skinheads know him: the character gAntagonist names.
void makeAntagonist(AIHuman& who) { gAntagonist = reinterpret_cast<AIDraxo*>(&who); }

class Skinhead : public gamekit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        gPlayerPos.set(-100000, 30, 100000);
    }
    void TearDown() override {
        gAntagonist = nullptr;
        GameTest::TearDown();
    }

    AISkinhead& skin(int district = 3, SpotGroup* group = nullptr) {
        const Place* home = streetCell(district);
        bodies.push_back(gamekit::bareBody());
        skins.push_back(std::make_unique<AISkinhead>(nullptr, bodies.back().get(), "Skin", district, home->column,
                                                     home->row, nullptr, &registry, group, nullptr, 0, nullptr,
                                                     lists.all));
        AISkinhead& s = *skins.back();
        lists.district(district).add(&s);
        return s;
    }
    // Out on the street, facing +x.
    AISkinhead& outSkin(int district = 3) {
        AISkinhead& s = skin(district);
        s.active = 1;
        s.turnTowards(M3tVectorf(s.position.x + 100, 30, s.position.z));
        return s;
    }
    // At the first slot of his street's spot group in district 3, the player
    // 300 to his side; null when the slot cannot be had.
    AISkinhead* atSpot() {
        const Place* home = streetCell(3);
        spots = std::make_unique<SpotGroup>(nullptr, 3, home->column, home->row);
        if (!spots->slots[0].place) return nullptr;
        AISkinhead& s = skin(3, spots.get());
        s.active = 1;
        s.goToSpotGroup();
        if (spots->slots[0].occupant != &s) return nullptr;
        s.setState(AISkinhead::STATE_SPOT);
        gPlayerPos.set(s.position.x + 300, 30, s.position.z);
        return &s;
    }
    void frames(AISkinhead& s, int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) s.update(nullptr, dt);
    }
    bool speechHas(const char* text) const {
        return std::strstr(gSpeechLine1, text) || std::strstr(gSpeechLine2, text);
    }

    AIPopulation registry{nullptr};
    std::vector<std::unique_ptr<GLBot>> bodies;
    std::vector<std::unique_ptr<AISkinhead>> skins;
    std::unique_ptr<SpotGroup> spots;  // atSpot's, given up before the skinheads
};

TEST_F(Skinhead, TuningAndMoneyByDifficulty) {
    struct Case {
        int difficulty, health, accuracy;
        float attack;
        int fireMin, fireMax;
        float range;
        int moneyAbove, lowest;
    } cases[] = {
        {0, 150, 50, 300, 16, 26, 3000, 60, 30},
        {1, 200, 60, 250, 13, 23, 4000, 50, 20},
        {2, 250, 70, 200, 10, 20, 5000, 40, 10},
    };
    for (const Case& c : cases) {
        gDifficulty = c.difficulty;
        // No rounds, then the money roll and its amount.
        pf::scriptRandom({99, c.moneyAbove, 3});
        AISkinhead& rich = skin();
        EXPECT_EQ(rich.money, c.lowest + 30);
        pf::scriptRandom({99, c.moneyAbove - 1, 3});
        EXPECT_EQ(skin().money, 0);
        EXPECT_EQ(rich.health, c.health);
        EXPECT_EQ(gSkinheadAccuracy, c.accuracy);
        EXPECT_EQ(gSkinheadAttackDistance, c.attack);
        EXPECT_EQ(gSkinheadFireMin, c.fireMin);
        EXPECT_EQ(gSkinheadFireMax, c.fireMax);
        EXPECT_EQ(gSkinheadRange, c.range);
        EXPECT_EQ(rich.playerBox, 35.0f);
        EXPECT_EQ(rich.state, AISkinhead::STATE_INSIDE);
        EXPECT_EQ(rich.outing, AISkinhead::OUTING_RANDOM);
    }
}

TEST_F(Skinhead, AFirstHitNearbyDecidesTheGun) {
    struct Case {
        int secondRoll;
        bool armed;
    } cases[] = {{40, false}, {41, true}};
    for (const Case& c : cases) {
        AISkinhead& s = outSkin();
        s.setState(AIHuman::STATE_WALK);
        gPlayerPos.set(s.position.x + 300, 30, s.position.z);
        pf::scriptRandom({0, 0, c.secondRoll - 1});  // damage, line, gun
        s.onHit(gPlayerPos, true, nullptr);
        EXPECT_EQ(s.gunRolled, 1);
        EXPECT_EQ(s.hasGun, c.armed ? 1 : 0);
        EXPECT_EQ(s.huntingPlayer, 1);
        if (c.armed) {
            EXPECT_EQ(s.state, AISkinhead::STATE_ATTACK);
        } else {
            EXPECT_EQ(s.state, AIHuman::STATE_WALK);
            EXPECT_EQ(s.outing, AISkinhead::OUTING_HOME);
            EXPECT_TRUE(speechHas("I'll remember you!"));
            // Back home he comes out again after 5 s, armed.
            s.setState(AISkinhead::STATE_INSIDE);
            frames(s, 1);
            EXPECT_EQ(s.hasGun, 1);
            EXPECT_EQ(s.waitUntil - s.clockNow, 5);
        }
    }
}

TEST_F(Skinhead, AKillCountsOnceInTheDistrictWhereHeDied) {
    AISkinhead& s = outSkin(3);
    s.district = 2;  // he has walked over
    s.health = 1;
    gPlayerPos.set(s.position.x + 300, 30, s.position.z);
    s.onHit(gPlayerPos, true, nullptr);
    s.onHit(gPlayerPos, true, nullptr);
    EXPECT_EQ(gPlayerKills[2], 1);
    EXPECT_EQ(gPlayerKills[3], 0);
    // Killed, he does not turn to fight.
    EXPECT_EQ(s.state, AIHuman::STATE_DYING);
    EXPECT_EQ(s.gunRolled, 0);
    frames(s, 2);
    EXPECT_EQ(s.state, AIHuman::STATE_DEAD);
    const M3tVectorf where = s.position;
    s.resetHome();
    s.turnOnPlayer();
    EXPECT_EQ(s.state, AIHuman::STATE_DEAD);
    EXPECT_EQ(s.position.x, where.x);
    EXPECT_EQ(s.huntingPlayer, 0);
}

TEST_F(Skinhead, ADeadSkinheadWithAGunKeepsHisLoot) {
    AISkinhead& s = outSkin();
    s.hasGun = 1;
    s.money = 0;
    s.state = AIHuman::STATE_DEAD;
    EXPECT_TRUE(s.hasLoot());
    EXPECT_EQ(s.takeWeapon(), 1);
    EXPECT_TRUE(s.hasLoot());
}

TEST_F(Skinhead, ACommittedSkinheadNeverFiresThroughABlocker) {
    struct Case {
        bool committed;
        int clearRoll;  // 1 to 100
        bool fires;
    } cases[] = {{true, 1, false}, {true, 99, false}, {false, 49, false}, {false, 50, true}};
    for (const Case& c : cases) {
        clearHumans();
        AISkinhead& s = outSkin();
        gPlayerPos.set(s.position.x + 600, 30, s.position.z);
        RecordingHuman& inTheWay = add("InTheWay", 3, s.position.x + 200, s.position.z);
        s.setTarget(nullptr);
        s.committed = c.committed;
        s.lastSeenPosition = gPlayerPos;
        s.shotClock = s.nextShotTime + 1;
        journal.clear();
        // Spread rolls of 20 shoot straight at accuracy 60.
        pf::scriptRandom(c.committed ? std::vector<int>{20, 20, 0} : std::vector<int>{c.clearRoll - 1, 20, 20, 0});
        s.fireStep(0.0f);
        EXPECT_EQ(journal.starting("InTheWay.onHit").size(), c.fires ? 1u : 0u) << c.committed << c.clearRoll;
        if (!c.fires) {
            EXPECT_EQ(s.blocker, &inTheWay);
            EXPECT_TRUE(speechHas("Move, homie!"));
            EXPECT_EQ(s.nextShotTime, 1.0f);
            EXPECT_EQ(s.state, AISkinhead::STATE_SIDESTEP);
        }
    }
}

TEST_F(Skinhead, TheFirstShotOfAChaseWaitsTwoSeconds) {
    AISkinhead& s = outSkin();
    gPlayerPos.set(s.position.x + 600, 30, s.position.z);
    s.setTarget(nullptr);
    s.setState(AISkinhead::STATE_CHASE);
    frames(s, 1);
    int frame = 1;
    for (s.fireStep(0.05f); frame < 100 && s.shotClock > 0.0f; ++frame) s.fireStep(0.05f);
    EXPECT_NEAR(frame * 0.05f, 2.05f, 1e-3f);
}

TEST_F(Skinhead, AnUnhiredSkinheadLeavesDraxosWay) {
    RecordingHuman& draxo = add("Draxo", 4, 0, 0);
    makeAntagonist(draxo);
    AISkinhead& s = outSkin();
    s.gunRolled = s.hasGun = 1;
    s.setState(AIHuman::STATE_BLOCKED);
    s.obstacle = &draxo;
    s.obstacleIsPlayer = 0;
    frames(s, 1);
    EXPECT_EQ(s.hasGun, 0);
    EXPECT_EQ(s.state, AIHuman::STATE_WALK);
    EXPECT_EQ(s.outing, AISkinhead::OUTING_RANDOM);
    EXPECT_TRUE(journal.starting("Draxo.").empty());

    // Hired, the same meeting is a quarrel.
    AISkinhead& hired = outSkin();
    hired.hire(0);
    hired.setState(AIHuman::STATE_BLOCKED);
    hired.obstacle = &draxo;
    hired.obstacleIsPlayer = 0;
    hired.blockedTime = 6.0f;
    frames(hired, 1);
    EXPECT_EQ(hired.state, AISkinhead::STATE_ATTACK);
    EXPECT_EQ(hired.target, &draxo);
}

// Two skinheads on the very same point walk off their own ways: neither
// counts as in front of the other.
TEST_F(Skinhead, TwoOnOnePointWalkApart) {
    AISkinhead& a = outSkin();
    AISkinhead& b = outSkin();
    const M3tVectorf start = a.position;
    ASSERT_FLOAT_EQ(b.position.x, start.x);
    // Two places each, so that neither goes inside on taking the first.
    Place east[2] = {{{nullptr, nullptr}, nullptr, start.x + 500, 0, start.z, 0, 0, 0},
                     {{nullptr, nullptr}, nullptr, start.x + 900, 0, start.z, 0, 0, 0}};
    Place north[2] = {{{nullptr, nullptr}, nullptr, start.x, 0, start.z + 500, 0, 0, 0},
                      {{nullptr, nullptr}, nullptr, start.x, 0, start.z + 900, 0, 0, 0}};
    a.route = {&east[0], &east[1]};
    b.route = {&north[0], &north[1]};
    for (AISkinhead* s : {&a, &b}) {
        s->gunRolled = 1;
        s->setState(AIHuman::STATE_WALK);
    }
    for (int i = 0; i < 40; ++i) {
        frames(a, 1);
        frames(b, 1);
    }
    EXPECT_TRUE(a.active && b.active);
    EXPECT_GT(a.position.x - start.x, 100.0f);
    EXPECT_GT(b.position.z - start.z, 100.0f);
}

// Blocked on every side past 5 s, unarmed: he leaves for a random place and
// starts his count afresh, not a new route every frame.
TEST_F(Skinhead, ALongBlockLeavesOnceNotEveryFrame) {
    AISkinhead& s = outSkin();
    s.gunRolled = 1;
    s.hasGun = 0;
    for (int i = 0; i < 8; ++i) {
        const float a = float(i) * 0.785398f;
        add("Ring", 3, s.position.x + 30 * std::cos(a), s.position.z + 30 * std::sin(a)).giveWayAnswer = 0;
    }
    s.setState(AIHuman::STATE_BLOCKED);
    s.blocked = 1;
    s.blockedTime = 6.0f;
    s.obstacle = humans.front().get();
    s.obstacleIsPlayer = 0;
    int leaves = 0;
    for (int i = 0; i < 60; ++i) {
        const bool wasBlocked = s.state == AIHuman::STATE_BLOCKED;
        frames(s, 1);
        leaves += wasBlocked && s.state == AIHuman::STATE_WALK;
    }
    EXPECT_EQ(leaves, 1);
}

// Hemmed in by his spot-group mates, who neither give way nor move off for
// a minute and more (the group on district 2's crossing (6, 8), as a
// whole-game soak found it): slot 0's mate stands in his way, slot 2's
// beside him where every detour round the first begins. Unarmed, past 5 s,
// he leaves for a random place; a goal whose way starts straight back into
// the one in his way is drawn again, so he walks off instead of standing
// there leave after leave.
TEST_F(Skinhead, LeavesTheOneInHisWayByAnotherWay) {
    const Place* crossing = gamekit::cellPlace(2, 6, 8, kPlaceCrossingNorth);
    ASSERT_TRUE(crossing);
    const M3tVectorf slot0(crossing->x, 30, crossing->z);
    AISkinhead& s = skin(2);
    s.active = 1;
    s.gunRolled = 1;
    s.hasGun = 0;
    const M3tVectorf start = slot0 + M3tVectorf(20, 0, 38);
    s.moveTo(start.x, start.z);
    Place* const before = s.currentPlace;
    const int count = std::min(gRandomDestinationCounts[2], kRandomDestinationSlots);
    // Which way the goal drawn with roll g sends him first, from here.
    auto wayFor = [&](int g) {
        pf::scriptRandom({g});
        s.leaveToRandomPlace();
        M3tVectorf to(s.waypoint.x - start.x, 0.0f, s.waypoint.z - start.z);
        s.currentPlace = s.previousPlace = before;
        s.route.clear();
        to.normalize();
        return to;
    };
    const M3tVectorf intoHim = (slot0 - start).normalized();
    int into = -1, away = -1;
    for (int g = 0; g < count; ++g) {
        const float along = wayFor(g).dot(intoHim);
        if (along > 0.9f && into < 0) into = g;
        if (along < 0.0f && away < 0) away = g;
    }
    ASSERT_GE(into, 0);
    ASSERT_GE(away, 0);

    RecordingHuman& inWay = add("Slot0", 2, slot0.x, slot0.z);
    add("Slot1", 2, slot0.x + 70, slot0.z).giveWayAnswer = 0;
    add("Slot2", 2, slot0.x + 35, slot0.z + 35).giveWayAnswer = 0;
    inWay.giveWayAnswer = 0;
    s.turnTowards(slot0);
    s.setState(AIHuman::STATE_BLOCKED);
    s.blocked = 1;
    s.blockedTime = 6.0f;
    s.obstacle = &inWay;
    s.obstaclePosition = inWay.position;
    s.obstacleIsPlayer = 0;
    // The quarrel's roll, the goal that leads into him, the one that does not.
    pf::scriptRandom({0, into, away});
    float farthest = 0.0f;
    for (int i = 0; i < 600; ++i) {
        if (i % 20 == 0) pf::headless::advanceWallClock(1);
        frames(s, 1);
        farthest = std::max(farthest, std::sqrt(AIHuman::groundDistanceSquared(s.position, start)));
    }
    EXPECT_GT(farthest, 200.0f) << "stayed within " << farthest << " of where he was hemmed in for 30 s";
}

// A side-step round somebody ends on its point, which sees the waypoint: the
// walk goes on from there, not from where the passed test let it end.
TEST_F(Skinhead, ASideStepEndsOnItsPoint) {
    AISkinhead& s = outSkin();
    const M3tVectorf start = s.position;
    s.waypoint.set(start.x + 30, 30, start.z + 400);
    s.subGoal.set(start.x + 30, 30, start.z);
    s.markSubGoalSide();
    s.setState(AIHuman::STATE_DETOUR);
    for (int i = 0; i < 40 && s.state == AIHuman::STATE_DETOUR; ++i) frames(s, 1);
    ASSERT_EQ(s.state, AIHuman::STATE_WALK);
    EXPECT_FLOAT_EQ(s.position.x, s.subGoal.x);
    EXPECT_FLOAT_EQ(s.position.z, s.subGoal.z);
    EXPECT_NEAR(s.heading.z, 1.0f, 1e-4f) << "facing the waypoint";
}

TEST_F(Skinhead, NobodyComesOutDuringTheShowdown) {
    AISkinhead& s2 = skin(2);
    AISkinhead& s3 = skin(3);
    gShowdownStarted = 1;
    frames(s2, 1);
    frames(s3, 1);
    EXPECT_EQ(s2.waitUntil, s2.clockNow);
    pf::headless::advanceWallClock(100);
    frames(s2, 3);
    frames(s3, 3);
    EXPECT_EQ(s2.state, AISkinhead::STATE_INSIDE);
    EXPECT_EQ(s3.state, AISkinhead::STATE_INSIDE);
    gShowdownStarted = 0;
    frames(s2, 2);
    EXPECT_EQ(s2.state, AIHuman::STATE_WALK);
    EXPECT_EQ(s2.active, 1);
}

TEST_F(Skinhead, TheSpotSlotIsGivenBackHoweverHeLeaves) {
    AISkinhead* spot = atSpot();
    ASSERT_TRUE(spot);
    AISkinhead& s = *spot;
    // An armed hit from 10 takes him into a fight; inside again, the slot is free.
    pf::scriptRandom({0, 0, 90});
    s.onHit(gPlayerPos, true, nullptr);
    EXPECT_EQ(s.state, AISkinhead::STATE_ATTACK);
    s.setState(AISkinhead::STATE_INSIDE);
    frames(s, 1);
    EXPECT_EQ(spots->slots[0].occupant, nullptr);

    // A full group sends him to a random place.
    for (SpotSlot& slot : spots->slots) slot.occupant = &s;
    spots->nextFreeSlot = -1;
    AISkinhead& late = skin(3, spots.get());
    late.goToSpotGroup();
    EXPECT_EQ(late.outing, AISkinhead::OUTING_RANDOM);
    EXPECT_EQ(late.state, AIHuman::STATE_WALK);
}

// The fatal hit may land after his own update of the frame: his slot and his
// place in the registry go at once, not at his next update.
TEST_F(Skinhead, AFatalHitGivesBackHisSlotAndSignsHimOutAtOnce) {
    AISkinhead* spot = atSpot();
    ASSERT_TRUE(spot);
    AISkinhead& s = *spot;
    const int pedestrians = registry.pedestrians.count();
    ASSERT_GT(pedestrians, 0);
    s.health = 1;
    s.onHit(gPlayerPos, true, nullptr);
    ASSERT_TRUE(s.dead);
    EXPECT_EQ(spots->slots[0].occupant, nullptr);
    EXPECT_EQ(registry.pedestrians.count(), pedestrians - 1);
    frames(s, 2);
    EXPECT_EQ(s.state, AIHuman::STATE_DEAD);
    EXPECT_EQ(registry.pedestrians.count(), pedestrians - 1);
}

TEST_F(Skinhead, FindingThePlayerDeadEndsTheGameOnce) {
    AISkinhead& s = outSkin();
    gPlayerPos.set(s.position.x + 300, 30, s.position.z);
    s.setTarget(nullptr);
    s.setState(AISkinhead::STATE_ATTACK);
    frames(s, 1);
    gPlayerDead = 1;
    frames(s, 2);
    EXPECT_EQ(gGameEnded, 1);
    EXPECT_EQ(gGameEndReported, 1);
    EXPECT_EQ(s.huntingPlayer, 0);
    EXPECT_EQ(s.outing, AISkinhead::OUTING_RANDOM);
}

TEST_F(Skinhead, TheGangGoesAfterDraxo) {
    RecordingHuman& draxo = add("Draxo", 4, 0, 0);
    makeAntagonist(draxo);
    const Place* there = streetCell(2);
    draxo.at(there->x, there->z);
    AISkinhead& a = skin(3);
    AISkinhead& b = skin(3);
    AISkinhead& fallen = skin(3);
    AISkinhead& unhired = skin(3);
    for (AISkinhead* s : {&a, &b, &fallen}) {
        s->hire(1);
        gSkinheadGangs[1].add(s);
    }
    gSkinheadGangs[1].add(nullptr);
    gSkinheadGangs[1].add(&draxo);  // not a skinhead: passed over
    gSkinheadGangs[2].add(&unhired);
    fallen.dead = 1;

    sendGangAfterAntagonist(2, 1);
    sendGangAfterAntagonist(3, 3);
    EXPECT_EQ(a.state, AISkinhead::STATE_INSIDE);

    sendGangAfterAntagonist(3, 1);
    for (AISkinhead* s : {&a, &b}) {
        EXPECT_EQ(s->state, AIHuman::STATE_WALK);
        EXPECT_EQ(s->outing, AISkinhead::OUTING_HUNT);
        EXPECT_EQ(s->active, 1);
        EXPECT_FALSE(s->route.empty());
    }
    EXPECT_EQ(fallen.state, AISkinhead::STATE_INSIDE);
    EXPECT_EQ(unhired.state, AISkinhead::STATE_INSIDE);
    EXPECT_EQ(unhired.outing, AISkinhead::OUTING_RANDOM);
}

class SkinheadLevel : public test::BspTest {
protected:
    void SetUp() override {
        test::BspTest::SetUp();
        resetProgramState();
        gamekit::useTownGraph();
        gPlayerPos.set(-100000, 30, 100000);
    }
    void TearDown() override { pf::scriptRandom({}); }

    // A skinhead out at (x, z) of a room with one more box in it; null when
    // the level did not load.
    AISkinhead* skinIn(const level::Vec3& roomLo, const level::Vec3& roomHi, const level::Vec3& boxLo,
                       const level::Vec3& boxHi, float x, float z) {
        level::LevelBuilder b;
        test::addRoom(b, roomLo, roomHi);
        b.addBox(boxLo, boxHi, {});
        bsp = load(build(b), "maps/skin.bsp");
        if (!bsp) return nullptr;
        const Place* home = streetCell(3);
        skin = std::make_unique<AISkinhead>(bsp.get(), body.get(), "Skin", 3, home->column, home->row, nullptr, nullptr,
                                            nullptr, nullptr, 0, nullptr, lists.all);
        skin->active = 1;
        skin->moveTo(x, z);
        return skin.get();
    }

    gamekit::TownLists lists;
    test::BspPtr bsp;
    std::unique_ptr<GLBot> body = gamekit::bareBody();
    std::unique_ptr<AISkinhead> skin;
};

// A walk's side-step toward the next place that gives up, where a pillar
// hides that place: the walk heads again for the place it was walking to.
TEST_F(SkinheadLevel, AGivenUpSideStepHeadsBackForItsPlace) {
    AISkinhead* walker = skinIn({0, 0, -300}, {1000, 200, 300}, {130, 0, 15}, {150, 200, 35}, 100, 0);  // a pillar
    ASSERT_TRUE(walker) << failure;
    AISkinhead& s = *walker;
    lists.district(3).add(&s);
    Place current{{nullptr, nullptr}, nullptr, 500, 0, 0, 0, 0, kPlaceCrossingNorth, -1};
    Place next{{nullptr, nullptr}, nullptr, 500, 0, 250, 0, 0, kPlaceCrossingNorth, -1};
    s.currentPlace = &current;
    s.waypoint.set(next.x, 0, next.z);  // skipped to by the side-step
    s.subGoal.set(80, 30, 20);
    s.markSubGoalSide();
    s.blocked = 1;
    s.blockedTime = 2.5f;  // past the walk's limit: the first step refused ends it
    gamekit::Journal journal;
    gamekit::RecordingHuman stander(journal, "Stander", lists.all, 95, 5);
    stander.active = 1;
    lists.district(3).add(&stander);
    s.setState(AIHuman::STATE_DETOUR);
    for (int i = 0; i < 3 && s.state == AIHuman::STATE_DETOUR; ++i) s.update(nullptr, 0.05f);
    EXPECT_EQ(s.state, AIHuman::STATE_BLOCKED);
    EXPECT_FLOAT_EQ(s.waypoint.x, current.x);
    EXPECT_FLOAT_EQ(s.waypoint.z, current.z);
}

TEST_F(SkinheadLevel, ASideStepIntoAWallEndsWithinASecond) {
    // A room 0..1000 in x and z with a wall across x 480..520.
    AISkinhead* walker = skinIn({0, 0, 0}, {1000, 200, 1000}, {480, 0, 0}, {520, 200, 1000}, 440, 500);
    ASSERT_TRUE(walker) << failure;
    AISkinhead& s = *walker;
    s.subGoal.set(700, 30, 500);
    s.setState(AISkinhead::STATE_SIDESTEP);
    int frame = 0;
    for (; frame < 100 && s.state == AISkinhead::STATE_SIDESTEP; ++frame) s.update(nullptr, 0.05f);
    EXPECT_EQ(s.state, AISkinhead::STATE_CHASE);
    EXPECT_EQ(s.step, 1);
    EXPECT_LT(frame * 0.05f, 2.0f);
    EXPECT_LT(s.position.x, 480.0f);
}

}  // namespace

namespace {

// On the stand-in body the pistol hangs on the torso's weapon tag while he fights.
TEST_F(Skinhead, TheGunHangsOnTheTorsoWhileHeFights) {
    test::OffscreenContext context(16, 16);
    ASSERT_TRUE(context.ok());
    std::string error;
    std::unique_ptr<GLBot> body = gamekit::standinBody("skinhead", &error);
    ASSERT_TRUE(body) << error;
    ASSERT_TRUE(body->torso);
    const int tag = body->torso->tagIndex("tag_weapon");
    ASSERT_GE(tag, 0);
    std::unique_ptr<GLBot> gun = gamekit::bareBody();
    const Place* home = streetCell(3);
    AISkinhead s(nullptr, body.get(), "Skin", 3, home->column, home->row, nullptr, nullptr, nullptr, nullptr, 0,
                 gun.get(), lists.all);
    s.active = 1;
    gPlayerPos.set(s.position.x + 100, 30, s.position.z);
    s.turnTowards(gPlayerPos);
    s.turnOnPlayer();
    s.setState(AISkinhead::STATE_ATTACK);
    s.update(nullptr, 0.05f);
    EXPECT_EQ(body->torso->attachments[tag], gun.get());
    EXPECT_EQ(body->torsoAnimation(), AISkinhead::TORSO_IDLE);
    s.shotClock = s.nextShotTime + 1;
    gPlayerHealth = 100000;
    s.fireStep(0.0f);
    EXPECT_EQ(body->torsoAnimation(), AISkinhead::TORSO_FIRE);
    s.health = 0;
    s.state = AIHuman::STATE_DEAD;
    EXPECT_EQ(s.takeWeapon(), 1);
    EXPECT_EQ(body->torso->attachments[tag], nullptr);
}

}  // namespace
