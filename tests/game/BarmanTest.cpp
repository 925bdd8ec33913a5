// The barman's first attitude and offer, the turns of his attitude by kills,
// shots, bribes and Draxo's visits, the daily service, and his walks behind
// the bar.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "ai/AIBarman.h"
#include "ai/AIPopulation.h"
#include "game/ProgramState.h"
#include "platform/Random.h"
#include "tests/game/BarmanKit.h"
#include "tests/gamekit/Humans.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/PubRecord.h"
#include "town/TownGraph.h"

namespace {

// Checks a barman by calling his methods directly, with no frames run in between. A test makes him
// with make(district, pubIndex, kind), sets the pub record and the town-wide globals by hand,
// makes the call, and reads the result back from three places that have to agree: the barman's own
// fields, his pub's offer and globals such as gBarmanAttitudes and gNewsLevel. Where chance
// matters, the draws are scripted just before the call that uses them, so the number and order of
// draws inside a method are part of what is tested. The walking tests compare the whole planned
// route, place by place.
class Barman : public barmankit::BarmanKit {};

TEST_F(Barman, FirstAttitudeByKindAndDifficultyPricesTheOffer) {
    // Rows are kinds and columns difficulties. The values follow kind + difficulty - 1, held
    // within 0 to 3: kind 0 at difficulty 0 gives -1 and so 0, kind 2 at difficulty 1 gives 2, and
    // kind 3 at difficulty 2 gives 4 and so 3.
    const int expected[4][3] = {{0, 0, 1}, {0, 1, 2}, {1, 2, 3}, {2, 3, 3}};
    for (int difficulty = 0; difficulty < 3; ++difficulty)
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(::testing::Message() << "difficulty " << difficulty << " kind " << kind);
            gDifficulty = difficulty;
            AIBarman& b = make(1, 0, kind);
            const PubOffer& o = b.pub->offer;
            // Fatal on a mismatch, because the switch below chooses its price checks by this
            // attitude.
            ASSERT_EQ(b.attitude, expected[kind][difficulty]);
            EXPECT_EQ(o.attitude, b.attitude);
            EXPECT_EQ(gBarmanAttitudes[1][0], b.attitude);
            EXPECT_EQ(b.previousAttitude, b.attitude);
            // This follows the kind and not the attitude: at difficulty 2 kind 2 also starts at
            // attitude 3, yet he does not call Draxo.
            EXPECT_EQ(b.callsAntagonist, kind == 3);
            EXPECT_EQ(b.state, AIBarman::STATE_AWAY);
            EXPECT_EQ(b.step, 1);
            switch (b.attitude) {
                case AIBarman::FRIEND:
                    EXPECT_TRUE(isPrice(o.gunPrice, gBarmanFriendPistolPrice));
                    EXPECT_TRUE(isPrice(o.riflePrice, gBarmanFriendRiflePrice));
                    // A price of -1 means the thing is not on offer; a friend has nothing to be
                    // bribed for.
                    EXPECT_EQ(o.bribePrice, -1);
                    EXPECT_EQ(o.pistolAmmoPrice, gBarmanFriendPistolAmmoPrice);
                    EXPECT_EQ(o.pistolAmmoShown, b.pub->pistolAmmoStock);
                    break;
                case AIBarman::NEUTRAL:
                    EXPECT_TRUE(isPrice(o.gunPrice, gBarmanNeutralPistolPrice));
                    EXPECT_TRUE(isPrice(o.riflePrice, gBarmanNeutralRiflePrice));
                    // Outside district 0 a chance roll decides whether a neutral barman can be
                    // bribed, so both outcomes are accepted here.
                    EXPECT_TRUE(o.bribePrice == -1 || isPrice(o.bribePrice, gBarmanNeutralBribe));
                    EXPECT_EQ(o.rifleAmmoPrice, gBarmanRifleAmmoPrice);
                    EXPECT_EQ(o.rifleAmmoShown, b.pub->rifleAmmoStock);
                    break;
                default:
                    EXPECT_EQ(o.gunPrice, -1);
                    EXPECT_EQ(o.riflePrice, -1);
                    // Hostile barmen show no pistol ammunition, but the offer still carries
                    // ammunition prices at double rate: 80 becomes 160 for the pistol.
                    EXPECT_EQ(o.pistolAmmoShown, 0);
                    EXPECT_EQ(o.rifleAmmoPrice, 2 * gBarmanRifleAmmoPrice);
                    EXPECT_EQ(o.pistolAmmoPrice, 2 * gBarmanPistolAmmoPrice);
                    if (b.attitude == AIBarman::ANTAGONIST_FRIEND) {
                        EXPECT_EQ(o.bribePrice, -1);
                    }
                    break;
            }
            // He carries nothing, or 200, 300 or 400.
            EXPECT_TRUE(b.money == 0 || (b.money >= 200 && b.money <= 400 && b.money % 100 == 0));
        }
    EXPECT_EQ(gBarmanServiceChance, 30);
    EXPECT_EQ(gBarmanPistolAmmoPrice, 80);
}

TEST_F(Barman, NeutralBribeDependsOnDistrictAndTheBribableFlag) {
    // District 0 with weapons: always priced, whatever the chance roll.
    AIBarman& seller = make(0, 0, 1);
    ASSERT_EQ(seller.attitude, AIBarman::NEUTRAL);
    EXPECT_TRUE(isPrice(seller.pub->offer.bribePrice, gBarmanNeutralBribe));
    // Soured from a friend elsewhere: not bribable.
    AIBarman& friendly = make(1, 1, 0);
    friendly.worsenAttitude();
    EXPECT_EQ(friendly.attitude, AIBarman::NEUTRAL);
    EXPECT_EQ(friendly.pub->offer.bribePrice, -1);
    EXPECT_EQ(friendly.callsPolice, 0);
    // On to hostile and Draxo's friend: he calls the police while they live, not in district 3.
    friendly.worsenAttitude();
    EXPECT_EQ(friendly.attitude, AIBarman::HOSTILE);
    EXPECT_EQ(friendly.callsPolice, 1);
    AIBarman& blocker = make(3, 0, 1);
    blocker.worsenAttitude();
    EXPECT_EQ(blocker.attitude, AIBarman::HOSTILE);
    EXPECT_EQ(blocker.callsPolice, 0);
    // The count is kept by district, so emptying district 2 concerns the barman made there on the
    // next line.
    gPolicemenAlive[2] = 0;
    AIBarman& lonely = make(2, 0, 1);
    lonely.worsenAttitude();
    EXPECT_EQ(lonely.callsPolice, 0);
}

TEST_F(Barman, DraxosSecondCountedVisitTurnsHimAndPostsTheNews) {
    // Kinds 2, 2 and 3 start as hostile, hostile and Draxo's friend, so the district is wholly
    // Draxo's once the first two have turned. The pointers are used after later make() calls, so
    // the barmen must stay where they are in memory.
    AIBarman* b[3] = {&make(2, 0, 2), &make(2, 1, 2), &make(2, 2, 3)};
    ASSERT_EQ(b[0]->attitude, AIBarman::HOSTILE);
    // A first visit changes nothing but is news to tell.
    b[0]->pub->antagonistVisitCounter = 1;
    b[0]->countAntagonistVisit(5, 14);
    EXPECT_EQ(b[0]->attitude, AIBarman::HOSTILE);
    EXPECT_EQ(b[0]->antagonistVisitDay, 5);
    b[0]->pub->antagonistVisitCounter = 2;
    b[0]->countAntagonistVisit(6, 14);
    EXPECT_EQ(b[0]->attitude, AIBarman::ANTAGONIST_FRIEND);
    EXPECT_EQ(b[0]->paidByAntagonist, 1);
    EXPECT_EQ(b[0]->pub->antagonistVisitCounter, 0);
    // Level 9 stands for no news. The turn of the last barman in the district below posts level 5.
    EXPECT_EQ(gNewsLevel, 9);  // the second pub is hostile still
    b[1]->pub->antagonistVisitCounter = 2;
    b[1]->countAntagonistVisit(6, 15);
    EXPECT_EQ(gNewsLevel, 5);
    EXPECT_EQ(gNewsDistrict, 2);

    // Cleared again so that the level 8 below can come from this barman alone. Two visits move him
    // one step, from neutral to hostile, which is a different piece of news from a district lost
    // to Draxo.
    gNewsLevel = 9;
    AIBarman& neutral = make(0, 1, 1);
    neutral.pub->antagonistVisitCounter = 2;
    neutral.countAntagonistVisit(6, 14);
    EXPECT_EQ(neutral.attitude, AIBarman::HOSTILE);
    EXPECT_EQ(gNewsLevel, 8);
    EXPECT_EQ(gNewsDistrict, 0);
}

TEST_F(Barman, ThePlayersShotTurnsHimAndReportsEvenWhenItKills) {
    struct Case {
        int kind;
        std::vector<int> draws;  // the attitude's draws, then the damage
        bool pistol;
        float distance;
        int attitude, state;
        uint8_t badlyHurt;
    };
    // Friend (kind 0): a rifle stock draw on turning hostile; others none.
    const Case cases[] = {
        {0, {0, 0}, false, 0, AIBarman::HOSTILE, AIHuman::STATE_DYING, 1},               // 140: lethal, badly hurt
        {1, {0}, false, 300, AIBarman::ANTAGONIST_FRIEND, AIHuman::STATE_DYING, 1},      // 100
        {1, {5}, false, 1000, AIBarman::ANTAGONIST_FRIEND, AIHuman::STATE_GIVE_WAY, 0},  // 85
        {1, {4}, false, 1000, AIBarman::ANTAGONIST_FRIEND, AIBarman::STATE_AWAY, 0},     // 84
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // The clip sizes, difficulty and police counts have to be set after this reset and before
        // make(), since the first attitude depends on the difficulty.
        resetProgramState();
        gPistolClipSize = 10;
        gRifleClipSize = 5;
        gDifficulty = 1;
        for (int& alive : gPolicemenAlive) alive = 3;
        AIBarman& b = make(1, 0, c.kind);
        b.state = AIBarman::STATE_AWAY;
        // Scripted after make(), so that onHit takes these draws. The attitude changes before the
        // damage is rolled, which is why the damage draw comes last. At distance 1000 it is added
        // to 80: a 5 gives 85 and knocks him aside, a 4 gives 84 and does not.
        pf::scriptRandom(c.draws);
        // The null shooter stands for the player. His shot costs two steps at once: friend (0) to
        // hostile (2), neutral (1) to Draxo's friend (3).
        b.onHit(M3tVectorf(b.position.x + c.distance, 30, b.position.z), c.pistol, nullptr);
        EXPECT_EQ(b.attitude, c.attitude);
        EXPECT_EQ(b.state, c.state);
        EXPECT_EQ(b.badlyHurt, c.badlyHurt);
        EXPECT_EQ(b.callsPolice, 1);
        EXPECT_TRUE(gWitnessReports[1].pending);
        EXPECT_EQ(gWitnessReports[1].shooter, nullptr);
    }
    // A pistol hit that leaves him alive never knocks him aside.
    AIBarman& b = make(0, 2, 1);
    // Enough health to survive the 130 points that a draw of 60 gives. That is well above the 85
    // at which a rifle hit makes him give way, so the weapon makes the difference.
    b.health = 1000;
    pf::scriptRandom({60});
    b.onHit(b.position, true, nullptr);
    EXPECT_NE(b.state, AIHuman::STATE_GIVE_WAY);
    EXPECT_EQ(b.health, 1000 - 130);
}

TEST_F(Barman, TheDeadKeepTheirAttitudeOfferAndMirror) {
    AIBarman& b = make(1, 2, 0);
    b.dead = 1;
    // The mirror is set to differ from his own attitude on purpose. Worsening and then improving
    // could cancel out in the attitude, but a write to the mirror would still show.
    gBarmanAttitudes[1][2] = AIBarman::ANTAGONIST_FRIEND;
    const int gun = b.pub->offer.gunPrice;
    b.worsenAttitude();
    b.improveAttitude();
    b.onHit(b.position, false, nullptr);
    EXPECT_EQ(b.attitude, AIBarman::FRIEND);
    EXPECT_EQ(b.pub->offer.gunPrice, gun);
    EXPECT_EQ(gBarmanAttitudes[1][2], AIBarman::ANTAGONIST_FRIEND);
    EXPECT_FALSE(gWitnessReports[1].pending);
}

TEST_F(Barman, TheServiceIsRolledOncePerCountingDayByDistrict) {
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        AIBarman& b = make(d, 0, 0);
        b.knowsPlayer = 1;
        // A stamp from another day, so that the roll is not refused as already made.
        b.pub->serviceDayStamp = 0;
        // The clock shows day 5, but the hours after midnight count to the day before, so the
        // stamp becomes 4.
        gHour = 3;  // still day 4
        pf::scriptRandom({99});
        ASSERT_TRUE(b.rollService());
        EXPECT_EQ(b.pub->serviceDayStamp, 4);
        const PubRecord& p = *b.pub;
        // The district alone decides which of the four services a successful roll raises, and the
        // other three must stay off.
        EXPECT_EQ(p.badDrinkService, d == 0);
        EXPECT_EQ(p.keepHimService, d == 1);
        EXPECT_EQ(p.offer.showdownOffered, d == 2);
        EXPECT_EQ(p.offer.hireOffered, d == 3);
        // Again the same counting day: no roll at all.
        pf::scriptRandom({99});
        EXPECT_FALSE(b.rollService());
        // The scripted 99 is still there to be taken, which proves that the refused call drew
        // nothing.
        EXPECT_EQ(pf::rand(), 99);
        gHour = 14;
    }
    // A failed roll stamps the day too; hired skinheads raise nothing.
    AIBarman& b = make(3, 1, 0);
    b.knowsPlayer = 1;
    b.pub->serviceDayStamp = 0;
    pf::scriptRandom({0});
    EXPECT_FALSE(b.rollService());
    EXPECT_EQ(b.pub->serviceDayStamp, 5);
    // Without clearing the stamp the call would be refused for the day, and the check on hired
    // skinheads would prove nothing.
    b.pub->serviceDayStamp = 0;
    b.pub->skinheadsHired = 1;
    pf::scriptRandom({99});
    EXPECT_FALSE(b.rollService());
    EXPECT_EQ(b.pub->offer.hireOffered, 0);
}

TEST_F(Barman, SomethingToTellNeedsARecordedUntoldVisit) {
    AIBarman& b = make(1, 0, 0);
    b.knowsPlayer = 1;
    // Both offers are cleared first, as the checks that follow switch one reason to talk on and
    // off at a time: an untold visit, kills in his district without a warning given, town news,
    // and a player he has not met.
    b.pub->offer.hireOffered = b.pub->offer.showdownOffered = 0;
    EXPECT_FALSE(b.hasSomethingToTell());
    b.countAntagonistVisit(5, 13);
    EXPECT_TRUE(b.hasSomethingToTell());
    b.antagonistVisitTold = 1;
    EXPECT_FALSE(b.hasSomethingToTell());
    gPlayerKills[1] = 2;
    EXPECT_TRUE(b.hasSomethingToTell());
    b.killWarningGiven = 1;
    gNewsLevel = 4;
    EXPECT_TRUE(b.hasSomethingToTell());
    gNewsLevel = 9;
    EXPECT_FALSE(b.hasSomethingToTell());
    b.knowsPlayer = 0;
    EXPECT_TRUE(b.hasSomethingToTell());
}

// Having walked out to the player in the room, he stands at the corner: every
// way back behind the bar goes through its door, never across the bar.
TEST_F(Barman, FromTheCornerHeGoesBackThroughTheDoor) {
    AIBarman& b = make(0, 0, 0);
    PubRecord& p = *b.pub;
    // Seat 2 is also his waiting spot, so the first two walks must give the same route although
    // they choose their goals differently.
    p.seats[2].occupied = 1;
    ASSERT_EQ(p.firstOccupiedSeat(), 2);
    const struct {
        void (AIBarman::*walk)();
        std::vector<Place*> want;
    } cases[] = {
        {&AIBarman::walkToCustomer, {p.doorPlace, p.barPlaces[0], p.barPlaces[1], p.barPlaces[2]}},
        {&AIBarman::walkToWaitingPlace, {p.doorPlace, p.barPlaces[0], p.barPlaces[1], p.barPlaces[2]}},
        {&AIBarman::walkToCounter,
         {p.doorPlace, p.barPlaces[0], p.barPlaces[1], p.barPlaces[2], p.barPlaces[3], p.barPlaces[4], p.barPlaces[5],
          p.barPlaces[6], p.barPlaces[7], p.counterPlace}},
    };
    ASSERT_EQ(p.barmanWaitingSpot, 2);
    for (const auto& c : cases) {
        b.route.clear();
        // No bar place is his at the corner, which -1 records. All of this is set again for each
        // case because a walk changes it.
        b.barIndex = -1;
        b.currentPlace = b.previousPlace = p.cornerPlace;
        (b.*c.walk)();
        EXPECT_EQ(std::vector<Place*>(b.route.begin(), b.route.end()), c.want);
    }
}

// A flight broke off his walk to bar place 0 at place 1: the way out to the
// player starts there and passes place 0.
TEST_F(Barman, AWalkBrokenOffGoesOnFromTheBarPlaceReached) {
    AIBarman& b = make(0, 0, 0);
    PubRecord& p = *b.pub;
    p.playerPresent = 1;
    p.playerAtBar = 0;
    // The index names the goal he was walking to, while currentPlace holds the place he reached.
    // Planning from the index would leave place 0 out of the route.
    b.barIndex = 0;
    b.currentPlace = p.barPlaces[1];
    b.walkToOrder(1);
    const std::vector<Place*> want = {p.barPlaces[0], p.doorPlace, p.cornerPlace};
    EXPECT_EQ(std::vector<Place*>(b.route.begin(), b.route.end()), want);
    EXPECT_EQ(b.barIndex, -1);
}

TEST_F(Barman, WalksToThePlayersSectionPassEveryBarPlace) {
    struct Case {
        bool atBar;
        int barPosition;          // picks the section
        std::vector<int> places;  // bar indices; -1 door, -2 corner
    };
    AIBarman& b = make(0, 0, 0);
    PubRecord& p = *b.pub;
    const Case cases[] = {
        {true, p.sectionBounds[0] - 1, {1, 0}},
        {true, p.sectionBounds[3] + 1, {3, 4}},
        {false, 0, {1, 0, -1, -2}},
    };
    p.playerPresent = 1;
    for (const Case& c : cases) {
        // Starting from place 2, which is not itself in the route, he goes down to 0 or up to 4,
        // so both directions along the bar are covered.
        b.barIndex = 2;
        b.route.clear();
        p.playerAtBar = c.atBar;
        p.barPosition = c.barPosition;
        b.walkToOrder(1);
        std::vector<Place*> want;
        for (int i : c.places) want.push_back(i == -1 ? p.doorPlace : i == -2 ? p.cornerPlace : p.barPlaces[i]);
        EXPECT_EQ(std::vector<Place*>(b.route.begin(), b.route.end()), want);
        EXPECT_EQ(b.walkMode, AIBarman::WALK_PLAYER);
        EXPECT_EQ(b.state, AIHuman::STATE_WALK);
    }
    // The player gone: he stays and is no longer called.
    p.playerPresent = 0;
    p.barmanCalled = 1;
    b.route.clear();
    // The loop left him walking, so a waiting state and step 2 are set up to show that the state
    // is kept and the step goes back to 1.
    b.state = AIBarman::STATE_WAITING;
    b.step = 2;
    b.walkToOrder(1);
    EXPECT_EQ(b.step, 1);
    EXPECT_EQ(b.state, AIBarman::STATE_WAITING);
    EXPECT_EQ(p.barmanCalled, 0);
    EXPECT_TRUE(b.route.empty());
}

}  // namespace
