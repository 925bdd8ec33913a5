// The pub record's seats, opening hours, serving sections, the player's
// visits, stocks, offers and Draxo's visits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/ProgramState.h"
#include "platform/Random.h"
#include "platform/Timing.h"
#include "tests/town/VenueTestSupport.h"
#include "town/GameState.h"
#include "town/HudMessages.h"
#include "town/PubRecord.h"
#include "town/TownGraph.h"

namespace {

using venuetest::who;

// Each case builds its own pub through make(), and the PubDay base supplies the global day, hour
// and difficulty the record reads. A case that needs another difficulty has to set it before
// calling make(), because prices, chances and stocks are worked out while the record is being
// built.
class Pub : public venuetest::PubDay {
protected:
    // The pub's two stock draws come first.
    static std::unique_ptr<PubRecord> make(int district = 0, int pub = 0, std::vector<int> draws = {0, 0}) {
        // The script has to be in place before the constructor runs, since the constructor takes
        // the pistol draw and then the rifle draw from it. A later scriptRandom call in a case
        // therefore starts after the stock draws.
        pf::scriptRandom(draws);
        const TownCell& cell = gPubCells[district][pub];
        return std::make_unique<PubRecord>(district, pub, 1, cell.column, cell.row, 0);
    }
};

// Pointer distance from the start of the seat array gives the seat number. A null seat maps to -1,
// so a failed lookup shows up as a mismatch and not as a crash.
int seatIndex(const PubRecord& pub, const PubSeat* seat) { return seat ? int(seat - pub.seats) : -1; }

// ---- seats ------------------------------------------------------------------

TEST_F(Pub, SeatsAreReservedInTurnOnlyWhileAFreeSeatIsKnown) {
    auto pub = make();
    EXPECT_EQ(pub->nextFreeSeat, -1);
    // The barman is away: seat 0 answers, nobody's.
    EXPECT_EQ(seatIndex(*pub, pub->reserveSeat(who(0))), 0);
    // The seat handed back without a barman is a fallback and not a booking: no occupant is
    // written, so a caller must not take a returned seat as proof of a reservation.
    EXPECT_EQ(pub->seats[0].occupant, nullptr);

    pub->barmanBack();
    EXPECT_TRUE(pub->barmanPresent);
    EXPECT_EQ(pub->nextFreeSeat, 0);
    // nextFreeSeat moves up by one with each booking and falls to -1 after the last seat, which is
    // the same value as when the barman is away.
    for (int i = 0; i < gPubSeats; ++i) {
        EXPECT_EQ(seatIndex(*pub, pub->reserveSeat(who(i))), i);
        EXPECT_EQ(pub->seats[i].occupant, who(i));
        EXPECT_EQ(pub->seats[i].index, i);
        EXPECT_EQ(pub->nextFreeSeat, i + 1 < gPubSeats ? i + 1 : -1);
    }
    // Full: seat 0 answers and stays its holder's.
    EXPECT_EQ(seatIndex(*pub, pub->reserveSeat(who(20))), 0);
    // This variant searches the seats itself and does not rely on nextFreeSeat, yet with a full
    // pub it ends in the same fallback to seat 0.
    EXPECT_EQ(seatIndex(*pub, pub->findAndReserveSeat(who(20))), 0);
    EXPECT_EQ(pub->seats[0].occupant, who(0));

    // With no free seat known (-1), a release makes the released seat the known one. The release
    // of seat 2 below finds 5 already known and leaves it, although 2 is lower.
    pub->releaseSeatOf(who(5));
    EXPECT_EQ(pub->seats[5].occupant, nullptr);
    EXPECT_EQ(pub->nextFreeSeat, 5);
    pub->releaseSeatOf(who(2));
    EXPECT_EQ(pub->nextFreeSeat, 5);  // a known free seat stays the next
    EXPECT_EQ(seatIndex(*pub, pub->reserveSeat(who(21))), 5);
    EXPECT_EQ(pub->nextFreeSeat, 2);  // then the lowest free one

    // Going away forgets the known free seat but keeps the bookings: seat 2 is still empty, and
    // reserveSeat nevertheless answers with seat 0 and books nothing.
    pub->barmanAway();
    EXPECT_FALSE(pub->barmanPresent);
    EXPECT_EQ(pub->nextFreeSeat, -1);
    EXPECT_EQ(seatIndex(*pub, pub->reserveSeat(who(22))), 0);
    EXPECT_EQ(pub->seats[2].occupant, nullptr);
    // Draxo's search finds the free seat with none known.
    EXPECT_EQ(seatIndex(*pub, pub->findAndReserveSeat(who(22))), 2);
    EXPECT_EQ(pub->seats[2].occupant, who(22));
    EXPECT_EQ(pub->nextFreeSeat, -1);
    pub->releaseSeatOf(who(22));
    // The barman's return looks the free seat up again. Seat 2 was just given up and the others
    // are still held, so 2 is the answer.
    pub->barmanBack();
    EXPECT_EQ(pub->nextFreeSeat, 2);
}

TEST_F(Pub, ReleasingWhatNobodyHoldsChangesNothing) {
    auto pub = make();
    pub->barmanBack();
    pub->reserveSeat(who(0));
    pub->reserveSeat(who(1));
    pub->markSeat(0);
    pub->markSeat(1);
    // Seats 0 and 1 are taken, so this is 2. It must survive the releases below.
    const int next = pub->nextFreeSeat;
    // A civilian home from somewhere else, and nobody at all.
    pub->releaseSeatOf(who(9));
    // Empty seats have a null occupant, so comparing pointers alone would match seat 2 here. A
    // null civilian has to count as holding no seat.
    pub->releaseSeatOf(nullptr);
    EXPECT_EQ(pub->seats[0].occupant, who(0));
    EXPECT_EQ(pub->seats[1].occupant, who(1));
    EXPECT_TRUE(pub->seats[0].occupied);
    EXPECT_TRUE(pub->seats[1].occupied);
    EXPECT_FALSE(pub->seats[2].occupied);
    EXPECT_EQ(pub->nextFreeSeat, next);
    EXPECT_TRUE(pub->anySeatOccupied);

    // Seat numbers outside the pub.
    for (int seat : {-1, gPubSeats, 1000}) {
        // -1 lies before the array and gPubSeats is the first number past its end. Marking and
        // releasing such a seat leaves the record as it was, and it never counts as free, so
        // nobody can be sent to it.
        pub->markSeat(seat);
        pub->releaseSeat(seat);
        EXPECT_FALSE(pub->isSeatFree(seat)) << seat;
    }
    EXPECT_EQ(pub->firstOccupiedSeat(), 0);
    EXPECT_TRUE(pub->anySeatOccupied);
}

TEST_F(Pub, OccupiedFlagsAndTheAnyOccupiedFlag) {
    auto pub = make();
    pub->barmanBack();
    // -2 means that no seat is flagged as occupied.
    EXPECT_EQ(pub->firstOccupiedSeat(), -2);
    EXPECT_TRUE(pub->isSeatFree(3));
    // The occupied flag is separate from the reservation: seats 3 and 6 are flagged here without
    // anyone having booked them.
    pub->markSeat(3);
    pub->markSeat(6);
    EXPECT_FALSE(pub->isSeatFree(3));
    EXPECT_TRUE(pub->anySeatOccupied);
    EXPECT_EQ(pub->firstOccupiedSeat(), 3);
    // Clearing one flag must not simply clear anySeatOccupied. Seat 6 is still flagged, so the
    // summary stays true and the first occupied seat moves from 3 to 6.
    pub->releaseSeat(3);  // served
    EXPECT_TRUE(pub->isSeatFree(3));
    EXPECT_TRUE(pub->anySeatOccupied);
    EXPECT_EQ(pub->firstOccupiedSeat(), 6);
    // Leaving clears the seat's flag with the reservation.
    pub->reserveSeat(who(0));
    pub->markSeat(0);
    // Seat 0 is now the last flagged one, so the releaseSeatOf call that follows has to clear both
    // its flag and the summary.
    pub->releaseSeat(6);
    EXPECT_TRUE(pub->anySeatOccupied);
    pub->releaseSeatOf(who(0));
    EXPECT_TRUE(pub->isSeatFree(0));
    EXPECT_FALSE(pub->anySeatOccupied);
    EXPECT_EQ(pub->firstOccupiedSeat(), -2);
}

// ---- the barman ---------------------------------------------------------------

TEST_F(Pub, OpeningHours) {
    // The barman is still away in the loop below, and the pub nevertheless counts as open from 12
    // through 3: the timetable and his presence are separate questions. Hours may run on past
    // midnight, so 27 is answered like 3.
    auto pub = make();
    const struct {
        int hour;
        bool open;
    } hours[] = {{0, true}, {3, true}, {4, false}, {11, false}, {12, true}, {23, true}, {26, true}, {27, true}};
    for (const auto& h : hours) EXPECT_EQ(pub->isOpen(h.hour), h.open) << h.hour;
    // 500 asks whether the barman is there.
    EXPECT_FALSE(pub->isOpen(500));
    pub->barmanBack();
    EXPECT_TRUE(pub->isOpen(500));
    EXPECT_TRUE(pub->isOpen(28));
    // The closed flag overrides the timetable, both at noon and in the hours after midnight.
    pub->closed = 1;
    EXPECT_FALSE(pub->isOpen(12));
    EXPECT_FALSE(pub->isOpen(3));
}

TEST_F(Pub, ServingSection) {
    auto pub = make();
    // The argument decides how a player who is not at the bar is reported. With 0 the answer is -2
    // whether or not he is inside; with 1 it is -2 when he is outside and -1 when he is inside but
    // away from the bar.
    EXPECT_EQ(pub->servingSection(0), -2);
    EXPECT_EQ(pub->servingSection(1), -2);
    pub->playerEnters();
    EXPECT_EQ(pub->servingSection(0), -2);
    EXPECT_EQ(pub->servingSection(1), -1);
    // The section is the number of bounds that z has reached, so a bound belongs to the section
    // above it: -251 gives 0, -250 gives 1, and -200 has passed -250 and -210 and gives 2. Four
    // ascending bounds make five sections.
    const int bounds[4] = {-250, -210, -170, -130};
    std::copy(bounds, bounds + 4, pub->sectionBounds);
    const struct {
        int z, section;
    } cases[] = {{-300, 0}, {-251, 0}, {-250, 1}, {-200, 2}, {-170, 3}, {-131, 3}, {-130, 4}, {0, 4}};
    for (const auto& c : cases) {
        pub->playerStepsToBar(c.z);
        EXPECT_EQ(pub->servingSection(0), c.section) << c.z;
        EXPECT_EQ(pub->servingSection(1), c.section) << c.z;
    }
    // Stepping back from the bar keeps the player inside, hence -1; leaving the pub then turns it
    // into -2.
    pub->playerLeavesBar();
    EXPECT_EQ(pub->servingSection(1), -1);
    pub->playerLeaves();
    EXPECT_EQ(pub->servingSection(1), -2);
}

// ---- the player ---------------------------------------------------------------

TEST_F(Pub, MoneyOncePerDayWithTheVisitBefore5CountingForThePreviousDay) {
    const struct {
        int hour, stamp;
        bool found;
        int stampAfter;
    } cases[] = {
        {3, 3, true, 4},    // before 05:00 on day 5 the visit is day 4's
        {3, 4, false, 4},   //
        {10, 4, true, 5},   // later that day it is day 5's
        {10, 5, false, 5},  //
        {4, 4, false, 4},   //
        {5, 4, true, 5},    //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":00, stamp " << c.stamp);
        auto pub = make();
        pub->barmanBack();
        pub->moneyDayStamp = c.stamp;
        gHour = c.hour;
        // This comes after make(), which installs a script of its own. Once the barman is present,
        // the chance is rolled even if the stamp already rules money out: a refused entry leaves
        // the second 0 next, a successful one leaves 777.
        pf::scriptRandom({0, 0, 777});  // the chance roll, the amount
        const int dollars = pub->playerEnters();
        // An amount draw of 0 gives the lowest find for normal difficulty in district 0, which is
        // 70. -1 stands for no money, so it cannot be mistaken for a sum.
        EXPECT_EQ(dollars, c.found ? 70 : -1);
        EXPECT_EQ(pub->moneyDayStamp, c.stampAfter);
        // The chance is drawn once per entry, the amount only when money is found.
        EXPECT_EQ(pf::rand(), c.found ? 777 : 0);
    }
}

// Money is found when the roll modulo 100 is below the chance, and the amount climbs from low to
// high in steps of 10. Difficulty 5 gets the same values as 2, so values above the known range
// fall to the hardest setting.
TEST_F(Pub, MoneyChanceAndAmountsByDifficultyAndDistrict) {
    const struct {
        int difficulty, district, chance, low, high;
    } cases[] = {
        {0, 0, 67, 80, 110},  {1, 0, 65, 70, 100},  {2, 0, 63, 60, 90},   {0, 1, 67, 180, 280},
        {1, 1, 65, 150, 250}, {1, 3, 65, 150, 250}, {2, 3, 63, 140, 240}, {0, 2, 67, 370, 520},
        {1, 2, 65, 350, 500}, {2, 2, 63, 330, 480}, {5, 2, 63, 330, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " district " << c.district);
        gDifficulty = c.difficulty;
        // For 80 to 110 the span is 3, giving four possible amounts. Draw 0 pays 80, draw 3 pays
        // 110 and draw 4 wraps round to 80. With a chance of 67, rolls 66 and 166 succeed while 67
        // fails.
        const int span = (c.high - c.low) / 10;
        const struct {
            int roll, amountDraw, dollars;
        } draws[] = {{c.chance - 1, 0, c.low},
                     {c.chance - 1 + 100, span, c.high},
                     {c.chance - 1, span + 1, c.low},
                     {c.chance, 0, -1},
                     {99, 0, -1}};
        for (const auto& d : draws) {
            auto pub = make(c.district, 1);
            EXPECT_EQ(gPubMoneyChance, c.chance);
            pub->barmanBack();
            pf::scriptRandom({d.roll, d.amountDraw});
            EXPECT_EQ(pub->playerEnters(), d.dollars) << "roll " << d.roll << " draw " << d.amountDraw;
        }
    }
}

// Only the money depends on the barman. The player's presence, the reset of Draxo's visit count
// and the clearing of playerVisitNoted happen on entry regardless. The kept stamp means an empty
// visit does not use up the day's money.
TEST_F(Pub, EnteringWithTheBarmanAwayFindsNothingAndKeepsTheStamp) {
    auto pub = make();
    pub->moneyDayStamp = 2;
    pub->antagonistVisitCounter = 3;
    pub->playerVisitNoted = 1;
    pf::scriptRandom({0, 0});
    EXPECT_EQ(pub->playerEnters(), -1);
    EXPECT_EQ(pub->moneyDayStamp, 2);
    EXPECT_EQ(pf::rand(), 0);  // nothing drawn
    EXPECT_EQ(pub->antagonistVisitCounter, 0);
    EXPECT_TRUE(pub->playerPresent);
    EXPECT_FALSE(pub->playerVisitNoted);
}

// A bribe price of -1 means none is asked, while 0 already counts as a price. It moves a hostile
// barman's call from the entry to the bar. The barman is away in every row, so the call does not
// depend on his presence.
TEST_F(Pub, WhoCallsTheBarman) {
    const struct {
        int attitude, bribe;
        bool onEntry, atBar;
    } cases[] = {
        {kPubFriend, -1, true, true},
        {kPubNeutral, -1, false, true},
        {kPubNeutral, 50, false, true},
        {kPubHostile, -1, true, false},
        {kPubHostile, 0, false, true},
        {kPubHostile, 200, false, true},
        {kPubAntagonistFriend, -1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "attitude " << c.attitude << " bribe " << c.bribe);
        auto pub = make();
        pub->offer.attitude = c.attitude;
        pub->offer.bribePrice = c.bribe;
        pub->playerEnters();
        EXPECT_EQ(bool(pub->barmanCalled), c.onEntry);
        // Leaving clears the call made on entry, so the flag read after stepping to the bar comes
        // from that step alone.
        pub->playerLeaves();
        EXPECT_FALSE(pub->barmanCalled);
        pub->playerStepsToBar(-100);
        EXPECT_EQ(bool(pub->barmanCalled), c.atBar);
        EXPECT_TRUE(pub->playerAtBar);
        EXPECT_EQ(pub->barPosition, -100);
    }
}

TEST_F(Pub, LeavingWithdrawsAStandingOfferAndStampsOnlyThen) {
    auto pub = make();
    pub->playerEnters();
    pub->playerVisitNoted = 1;
    pub->barmanCalled = 1;
    pub->playerLeaves();
    EXPECT_FALSE(pub->playerPresent);
    EXPECT_FALSE(pub->barmanCalled);
    EXPECT_FALSE(pub->playerVisitNoted);
    // No deal was on offer, so leaving does not stamp the day.
    EXPECT_EQ(pub->serviceDayStamp, 0);
    // Hire and showdown are tried one at a time, on days 7 and 8, so that either offer alone must
    // cause the stamp and the second round cannot pass on the first one's value.
    for (int which = 0; which < 2; ++which) {
        pub->offer.hireOffered = which == 0;
        pub->offer.showdownOffered = which == 1;
        gDay = 7 + which;
        pub->playerLeaves();
        EXPECT_FALSE(pub->offer.hireOffered);
        EXPECT_FALSE(pub->offer.showdownOffered);
        EXPECT_EQ(pub->serviceDayStamp, gDay);
    }
    pub->markBribePaid();
    EXPECT_TRUE(pub->bribePaid);
    pub->offer.hireOffered = 1;
    gDay = 11;
    // Accepting the hire withdraws the offer and stamps the day at once, without waiting for the
    // player to leave.
    pub->markSkinheadsHired();
    EXPECT_FALSE(pub->offer.hireOffered);
    EXPECT_TRUE(pub->skinheadsHired);
    EXPECT_EQ(pub->serviceDayStamp, 11);
}

// ---- values by difficulty and the stocks -------------------------------------------

TEST_F(Pub, ValuesAndStocksByDifficulty) {
    // Stock is a base of 10 pistol or 5 rifle rounds times (draw modulo factor) + 1. With factor
    // 3, a draw of 32765 leaves 2, so the rifle stock is 5 * 3 = 15. With factor 1 each draw gives
    // the base. Difficulty -1 is treated like 2.
    const struct {
        int difficulty;
        std::vector<int> draws;
        int pistol, rifle;
        int hirePrice, perHire, factor;
    } cases[] = {
        {0, {0, 0}, 10, 5, 1500, 5, 3},      {0, {2, 32765}, 30, 15, 1500, 5, 3},    {1, {0, 1}, 10, 10, 1800, 3, 2},
        {1, {32767, 3}, 20, 10, 1800, 3, 2}, {2, {32767, 32767}, 10, 5, 2000, 2, 1}, {-1, {7, 9}, 10, 5, 2000, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " draws " << c.draws[0]);
        gDifficulty = c.difficulty;
        auto pub = make(2, 0, c.draws);
        EXPECT_EQ(pub->pistolAmmoStock, c.pistol);
        EXPECT_EQ(pub->rifleAmmoStock, c.rifle);
        EXPECT_EQ(gSkinheadHirePrice, c.hirePrice);
        EXPECT_EQ(gSkinheadsPerHire, c.perHire);
        EXPECT_EQ(gPistolStockFactor, c.factor);
        EXPECT_EQ(gRifleStockFactor, c.factor);
        // The offer carries its own copy of the price and the head count, filled in during
        // construction, but no hire is on offer yet.
        EXPECT_EQ(pub->offer.hirePrice, c.hirePrice);
        EXPECT_EQ(pub->offer.skinheadsPerHire, c.perHire);
        EXPECT_FALSE(pub->offer.hireOffered);
    }
}

TEST_F(Pub, FreshRecord) {
    auto pub = make(1, 2);
    EXPECT_EQ(pub->district, 1);
    EXPECT_EQ(pub->pubIndex, 2);
    EXPECT_EQ(pub->column, gPubCells[1][2].column);
    EXPECT_EQ(pub->row, gPubCells[1][2].row);
    EXPECT_TRUE(pub->sellsWeapons);
    EXPECT_FALSE(pub->barmanPresent);
    EXPECT_EQ(pub->barmanWaitingSpot, 2);
    EXPECT_FALSE(pub->closed);
    EXPECT_EQ(pub->tipWords[0], 1);
    EXPECT_EQ(pub->tipWords[1], 0);
    EXPECT_EQ(pub->tipWords[2], 0);
    EXPECT_FALSE(pub->tipValid);
    EXPECT_EQ(pub->antagonistVisitCounter, 0);
    EXPECT_EQ(pub->moneyDayStamp, 0);
    // The grid is indexed by row and then column, the reverse of the order in which the
    // constructor takes them.
    EXPECT_EQ(pub->building, gCellGrid[1][pub->row][pub->column][kPlaceBuilding]);
}

// A request is met in full or not at all: asking for 5 of 4 rounds yields 0 and changes nothing,
// while asking for exactly 4 empties the stock.
TEST_F(Pub, TakingAmmunitionOnlyWhenTheStockHoldsIt) {
    auto pub = make(0, 0, {1, 0});  // normal: 20 pistol rounds, 5 rifle rounds
    ASSERT_EQ(pub->pistolAmmoStock, 20);
    pub->rifleAmmoStock = 4;
    // The offer shows its own count, and taking rounds lowers both numbers. They have to be set
    // together here or they would drift apart.
    pub->offer.rifleAmmoShown = 4;
    EXPECT_EQ(pub->takeRifleAmmo(5), 0);
    EXPECT_EQ(pub->rifleAmmoStock, 4);
    EXPECT_EQ(pub->offer.rifleAmmoShown, 4);
    EXPECT_EQ(pub->takeRifleAmmo(4), 4);
    EXPECT_EQ(pub->rifleAmmoStock, 0);
    EXPECT_EQ(pub->offer.rifleAmmoShown, 0);
    EXPECT_EQ(pub->takePistolAmmo(10), 10);
    EXPECT_EQ(pub->offer.pistolAmmoShown, 10);
    EXPECT_EQ(pub->takePistolAmmo(11), 0);
    // A negative request must be refused, because subtracting it would add rounds to the stock.
    EXPECT_EQ(pub->takePistolAmmo(-5), 0);
    EXPECT_EQ(pub->pistolAmmoStock, 10);
    EXPECT_EQ(pub->offer.pistolAmmoShown, 10);
}

// ---- Draxo --------------------------------------------------------------------------

TEST_F(Pub, DraxosVisitsCountOncePerDay) {
    auto pub = make();
    AntagonistTip tip{};
    pub->antagonistGreeted = 1;
    // noteAntagonistVisit takes its time from the global day and hour, and it also marks him
    // present and not yet greeted.
    gDay = 5, gHour = 14;
    pub->noteAntagonistVisit(tip, 0);
    EXPECT_TRUE(pub->antagonistPresent);
    EXPECT_FALSE(pub->antagonistGreeted);
    EXPECT_FALSE(pub->antagonistVisitCounted);
    EXPECT_EQ(pub->antagonistVisitCounter, 1);
    EXPECT_EQ(pub->lastVisitDay, 5);
    EXPECT_EQ(pub->lastVisitHour, 14);
    // Coming in again the same day is the same day's visit.
    gHour = 18;
    pub->noteAntagonistVisit(tip, 0);
    EXPECT_EQ(pub->antagonistVisitCounter, 1);
    EXPECT_EQ(pub->lastVisitHour, 18);
    gDay = 6, gHour = 12;
    pub->noteAntagonistVisit(tip, 0);
    EXPECT_EQ(pub->antagonistVisitCounter, 2);

    // On his way: the day and hour given, the 05:00 rule on that hour.
    pub->antagonistPresent = 0;
    // Both flags now hold the opposite of what an actual arrival sets, which shows that
    // noteAntagonistVisitAt leaves them alone: he is still on his way.
    pub->antagonistGreeted = 1;
    pub->noteAntagonistVisitAt(tip, 7, 3, 0);  // day 6's
    EXPECT_EQ(pub->antagonistVisitCounter, 2);
    EXPECT_TRUE(pub->antagonistVisitCounted);
    // The day is stored as given, 7, although the visit was counted as day 6's. The next
    // comparison is made against this stored 7.
    EXPECT_EQ(pub->lastVisitDay, 7);
    EXPECT_EQ(pub->lastVisitHour, 3);
    EXPECT_FALSE(pub->antagonistPresent);
    EXPECT_TRUE(pub->antagonistGreeted);
    pub->noteAntagonistVisitAt(tip, 8, 4, 0);  // day 7's, not later than the last visit's day 7
    EXPECT_EQ(pub->antagonistVisitCounter, 2);
    // Hour 5 already belongs to its own day, so day 9 is compared with the stored 8 and counts.
    pub->noteAntagonistVisitAt(tip, 9, 5, 0);
    EXPECT_EQ(pub->antagonistVisitCounter, 3);

    // Not on the day the barman talked to him.
    pub->antagonistVisitDay = 10;
    // Day 10 is later than the stored day 9 and would count, but it equals antagonistVisitDay,
    // which blocks it. Day 11 is past both.
    pub->noteAntagonistVisitAt(tip, 10, 20, 0);
    EXPECT_EQ(pub->antagonistVisitCounter, 3);
    pub->noteAntagonistVisitAt(tip, 11, 20, 0);
    EXPECT_EQ(pub->antagonistVisitCounter, 4);

    // The player's entry starts the count again.
    pub->playerEnters();
    EXPECT_EQ(pub->antagonistVisitCounter, 0);
}

TEST_F(Pub, TheTipForDraxo) {
    auto pub = make(0, 0, {0, 1});  // normal: 10 rifle rounds
    ASSERT_EQ(pub->rifleAmmoStock, 10);
    // The three values are passed on as the tip's kind, day and hour.
    pub->setAntagonistTip(2, 4, 13);
    pub->tipValid = 1;
    pub->keepHimService = 1;
    AntagonistTip tip{};
    // The last argument is the number of rifle rounds he wants. Ten in stock for ten wanted is
    // enough; 11 further down is not.
    pub->noteAntagonistVisitAt(tip, 5, 14, 10);
    EXPECT_EQ(tip.kind, 2);
    EXPECT_EQ(tip.day, 4);
    EXPECT_EQ(tip.hour, 13);
    EXPECT_TRUE(tip.riflesOnSale);
    EXPECT_TRUE(tip.keepHim);
    EXPECT_FALSE(tip.trick);
    // Fewer rounds than he wants: the flag goes for good.
    pub->keepHimService = 0;
    pub->badDrinkService = 1;
    pub->noteAntagonistVisit(tip, 11);
    EXPECT_FALSE(tip.riflesOnSale);
    EXPECT_FALSE(tip.keepHim);
    EXPECT_TRUE(tip.trick);
    EXPECT_FALSE(pub->tipValid);
    // Even a wish for 0 rounds no longer gets a yes, since the previous call cleared tipValid and
    // enough stock alone does not bring it back.
    pub->noteAntagonistVisit(tip, 0);
    EXPECT_FALSE(tip.riflesOnSale);
}

// The line is spoken when four conditions hold together: speech is requested, the barman is a
// friend, the player is alive and the player is known to him. Each later row breaks one of them.
// The service still ends and the day is still stamped in every row.
TEST_F(Pub, DraxoLeavingEndsTheServicesAndTellsOnlyAFriendWhoKnowsTheLivingPlayer) {
    const char* kLine = "'Halo, it's me again. Draxo is LEAVING my pub now.'";
    const struct {
        uint8_t speak;
        int attitude;
        uint8_t playerDead, known;
        bool told;
    } cases[] = {
        {1, kPubFriend, 0, 1, true},  {0, kPubFriend, 0, 1, false}, {1, kPubNeutral, 0, 1, false},
        {1, kPubFriend, 1, 1, false}, {1, kPubFriend, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.speak) << c.attitude << int(c.playerDead) << int(c.known));
        // The first row leaves a line on show, so the globals are reset before each row. The day
        // and the speaker are set after the reset so that it cannot undo them.
        resetProgramState();
        gDay = 9;
        gSpeakerKind = 1;
        auto pub = make();
        pub->offer.attitude = c.attitude;
        pub->playerKnown = c.known;
        gPlayerDead = c.playerDead;
        pub->antagonistPresent = 1;
        pub->keepHimService = 1;
        pub->antagonistLeaves(c.speak);
        EXPECT_FALSE(pub->antagonistPresent);
        EXPECT_FALSE(pub->keepHimService);
        EXPECT_EQ(pub->serviceDayStamp, 9);
        EXPECT_EQ(bool(gSpeechShown), c.told);
        if (c.told) {
            EXPECT_EQ(std::string(gSpeechLine1), kLine);
            EXPECT_EQ(gSpeechExpiry, pf::wallClockSeconds() + 3);
            // The speaker started as 1, so this proves that the spoken line sets it to 0 itself.
            EXPECT_EQ(gSpeakerKind, 0);
        }
    }
}

TEST_F(Pub, DraxoLeavingEndsABadDrinkQuietlyAndNoServiceLeavesTheStamp) {
    auto pub = make();
    pub->offer.attitude = kPubFriend;
    pub->playerKnown = 1;
    gDay = 4;
    // Everything needed for the spoken line is in place except a running keepHimService. Without a
    // service there is nothing to end, so day 4 is not stamped.
    pub->antagonistLeaves(1);
    EXPECT_EQ(pub->serviceDayStamp, 0);
    pub->badDrinkService = 1;
    pub->antagonistLeaves(1);
    EXPECT_FALSE(pub->badDrinkService);
    EXPECT_EQ(pub->serviceDayStamp, 4);
    EXPECT_FALSE(gSpeechShown);
}

// currentOffer is more than a read: once Draxo is dead it withdraws the hire and the showdown in
// the record itself before handing out the copy. The showdown set at the start is therefore gone
// from pub->offer as well.
TEST_F(Pub, TheOfferLosesItsDealsWhenDraxoIsDead) {
    auto pub = make(0, 1);
    pub->offer.showdownOffered = 1;
    PubOffer offer = pub->currentOffer();
    EXPECT_TRUE(offer.showdownOffered);
    gAntagonistDead = 1;
    pub->offer.hireOffered = 1;
    offer = pub->currentOffer();
    EXPECT_FALSE(offer.hireOffered);
    EXPECT_FALSE(offer.showdownOffered);
    EXPECT_FALSE(pub->offer.showdownOffered);
}

}  // namespace
