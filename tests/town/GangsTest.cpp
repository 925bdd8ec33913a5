// The skinhead gangs' members test, and the pub offer that depends on it.
#include <gtest/gtest.h>

#include <memory>

#include "ai/AIHuman.h"
#include "game/ProgramState.h"
#include "town/GameState.h"
#include "town/Gangs.h"
#include "town/PubRecord.h"
#include "town/TownGraph.h"

namespace {

class Gangs : public ::testing::Test {
protected:
    void SetUp() override { resetProgramState(); }
    void TearDown() override { resetProgramState(); }

    // A gang of five, the ones marked dead dead, and a hole where null.
    void fill(int gang, const char* members) {
        for (const char* m = members; *m; ++m) {
            if (*m == '_') {
                gSkinheadGangs[gang].add(nullptr);
                continue;
            }
            people_[used_].dead = *m == 'x';
            gSkinheadGangs[gang].add(&people_[used_++]);
        }
    }

    AIHuman people_[16];
    int used_ = 0;
};

TEST_F(Gangs, CountsTheLivingMembersOfDistrict3sGangs) {
    fill(0, "aaxa_x");  // three living
    fill(2, "xx");
    const struct {
        int district, gang, n;
        bool has;
    } cases[] = {
        {3, 0, 3, true},   {3, 0, 4, false}, {3, 0, 0, true},   {3, 1, 0, true},  {3, 1, 1, false},
        {3, 2, 1, false},  {3, 2, 0, true},  {3, 2, -1, true},  {0, 0, 0, false}, {2, 0, 1, false},
        {3, -1, 0, false}, {3, 3, 0, false}, {-3, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gangHasMembers(c.district, c.gang, c.n), c.has) << c.district << " " << c.gang << " " << c.n;
}

TEST_F(Gangs, TheHireOfferStandsWhileTheGangCanSendEnough) {
    buildTownGraph();
    gDifficulty = 1;  // three per hire
    fill(1, "aaxa");
    const TownCell& cell = gPubCells[3][1];
    PubRecord pub(3, 1, 0, cell.column, cell.row, -10);
    ASSERT_EQ(gSkinheadsPerHire, 3);
    pub.offer.hireOffered = 1;
    pub.offer.showdownOffered = 1;
    EXPECT_TRUE(pub.currentOffer().hireOffered);
    people_[0].dead = 1;
    const PubOffer offer = pub.currentOffer();
    EXPECT_FALSE(offer.hireOffered);
    EXPECT_TRUE(offer.showdownOffered);
    EXPECT_FALSE(pub.offer.hireOffered);
    // Withdrawn for good: the gang coming back to life does not bring it back.
    people_[0].dead = 0;
    EXPECT_FALSE(pub.currentOffer().hireOffered);

    // Outside district 3 no gang stands behind a hire offer.
    PubRecord home(0, 0, 0, gPubCells[0][0].column, gPubCells[0][0].row, -7);
    home.offer.hireOffered = 1;
    EXPECT_FALSE(home.currentOffer().hireOffered);
    buildTownGraph();
}

}  // namespace
