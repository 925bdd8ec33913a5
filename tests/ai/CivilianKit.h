// What the civilian suites share: a body made in code with the animation
// tables of the town's bodies (18 legs, 13 torso), the town graph, the three
// pubs of a district, and the kit's stepper.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "ai/AICivilian.h"
#include "ai/AIPopulation.h"
#include "game/ProgramState.h"
#include "platform/Headless.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "tests/gamekit/Humans.h"
#include "tests/gamekit/Stepper.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/PubRecord.h"
#include "town/TownGraph.h"
#include "world/GLBone.h"
#include "world/GLBot.h"

namespace civilians {

inline GLBone* boneWith(int animations) {
    GLBone* bone = new GLBone;
    bone->frameCount = animations;
    auto* table = new GLAnimationRange[animations];
    for (int i = 0; i < animations; ++i) table[i] = GLAnimationRange(i, i, 0, 10);
    bone->setAnimations(table, animations);
    return bone;
}

// Legs and torso with the town's tables, no surfaces: no GL needed.
inline std::unique_ptr<GLBot> codeBody() {
    auto body = std::make_unique<GLBot>(false);
    body->setBone(boneWith(18));
    auto* torso = new GLModel(false);
    torso->setBone(boneWith(13));
    body->setTorso(torso);
    return body;
}

// Script of rolls: r of 1 to 100 comes from rand() = r - 1.
inline int roll(int r) { return r - 1; }

class Town : public ::testing::Test {
protected:
    void SetUp() override {
        resetProgramState();
        // The pubs add their places to the graph: each test starts from a fresh one.
        buildTownGraph();
        pf::scriptRandom({});
        gPlayerPos.set(-90000, 30, -90000);  // out of hearing unless a test moves him
        gDifficulty = 1;
        start = pf::wallClockSeconds();
    }
    void TearDown() override { pf::scriptRandom({}); }
    // The suites after these find the graph as it is built.
    static void TearDownTestSuite() { buildTownGraph(); }

    // The three pubs of a district, their barmen behind the bar.
    void openPubs(int district) {
        for (int i = 0; i < 3; ++i) {
            pf::scriptRandom({0, 0});
            const TownCell& cell = gPubCells[district][i];
            pubs[i] = std::make_unique<PubRecord>(district, i, 0, cell.column, cell.row, 0);
            pubs[i]->barmanBack();
            pubRecords[i] = pubs[i].get();
        }
        pf::scriptRandom({});
    }
    // Every seat of pub i reserved by somebody else.
    void fillPub(int i) {
        while (pubs[i]->nextFreeSeat != -1) pubs[i]->reserveSeat(&seatHolders[i]);
    }
    int seatsHeldBy(const AIHuman* h) const {
        int n = 0;
        for (const auto& pub : pubs)
            if (pub)
                for (const PubSeat& s : pub->seats) n += s.occupant == h;
        return n;
    }

    // One frame: every list in order, then the wall clock catches up with the summed time.
    void frame(float dt) { stepper.frame(dt); }
    void run(double seconds, float dt = 0.05f) { stepper.run(float(seconds), dt); }
    // Frames until the condition holds, at most the seconds given; whether it did.
    template <class Condition>
    bool runUntil(Condition done, double seconds, float dt = 0.05f) {
        const double end = stepper.elapsed() + seconds;
        while (!done()) {
            if (stepper.elapsed() >= end) return false;
            frame(dt);
        }
        return true;
    }
    int64_t secondsPassed() const { return pf::wallClockSeconds() - start; }

    // Out in the street at the place, the player far away.
    static void putInStreet(AICivilian& c, Place* street) {
        c.moveTo(street->x, street->z);
        c.currentPlace = c.previousPlace = street;
        c.active = 1;
        c.fleeFrom = nullptr;
        gPlayerPos.set(street->x + 5000, 30, street->z);
    }

    // The money by difficulty: the roll for having any and the amount's roll
    // (-1: none drawn); make builds one with the rolls scripted.
    struct MoneyCase {
        int difficulty, moneyRoll, amount, money;
    };
    template <class Make>
    static void expectMoney(std::initializer_list<MoneyCase> cases, Make make) {
        for (const MoneyCase& c : cases) {
            gDifficulty = c.difficulty;
            std::vector<int> rolls = {roll(c.moneyRoll)};
            if (c.amount >= 0) rolls.push_back(c.amount);
            EXPECT_EQ(make(rolls).money, c.money) << c.difficulty << " " << c.moneyRoll;
        }
    }

    // A flight's end: in the street, or after hiding for a stay of exactly
    // stay whole seconds (the stay's roll scripted), out again after it.
    void endFlight(AICivilian& c, bool hid, int stayRoll, int stay) {
        if (!hid) {
            c.setState(AIHuman::STATE_FLEE);
            c.step = 2;
            c.hideAtFleeEnd = 0;
            frame(0.05f);
            return;
        }
        c.setState(AICivilian::STATE_HIDING);
        c.hideAtFleeEnd = 1;
        pf::scriptRandom({stayRoll});
        frame(0.05f);
        EXPECT_FALSE(c.active);
        EXPECT_FALSE(c.hideAtFleeEnd);
        const int64_t in = c.clockNow;
        EXPECT_EQ(c.waitUntil - in, stay);
        ASSERT_TRUE(runUntil([&] { return c.state != AICivilian::STATE_HIDING; }, stay + 10)) << "hidden for good";
        EXPECT_EQ(c.clockNow, in + stay + 1);
        EXPECT_TRUE(c.active);
    }

    gamekit::TownLists lists;
    AIPopulation registry{nullptr};
    std::unique_ptr<PubRecord> pubs[3];
    PubRecord* pubRecords[3] = {};
    gamekit::Journal journal;
    gamekit::RecordingHuman seatHolders[3] = {
        {journal, "Holder0", lists.all}, {journal, "Holder1", lists.all}, {journal, "Holder2", lists.all}};
    gamekit::Stepper stepper{lists.all};
    int64_t start = 0;
};

// The first building of a district's cells that is not a pub, from the top left.
inline bool firstHomeCell(int district, int& column, int& row, int skip = 0) {
    for (row = 0; row < kCellsPerSide; ++row)
        for (column = 0; column < kCellsPerSide; ++column)
            if (gCellGrid[district][row][column][kPlaceBuilding] && !isPubCell(district, column, row) && skip-- <= 0)
                return true;
    return false;
}

}  // namespace civilians
