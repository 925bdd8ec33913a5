/*
 * Holds one pub's state and answers for its customers, its barman, the player and Draxo.
 * Construction publishes the difficulty's values, draws the stocks and joins the pub's places to
 * the town graph. A seat carries two separate marks, a reservation and a customer waiting to be
 * served, and nextFreeSeat is a hint that barmanAway blanks. The player's entering and stepping to
 * the bar set the flags that servingSection reads, while offers and services that end stamp the
 * day in serviceDayStamp.
 */
#include "town/PubRecord.h"

#include "core/Dice.h"
#include "platform/Random.h"
#include "town/Difficulty.h"
#include "town/GameState.h"
#include "town/Gangs.h"
#include "town/HudMessages.h"
#include "town/TownGraph.h"
#include "town/VenueSlots.h"

namespace {

// Easy, normal, hard.
struct PubTuning {
    int moneyChance, hirePrice, perHire, stockFactor;
    int moneyRanges[3][2];  // district 0; districts 1 and 3; district 2
};
constexpr PubTuning kPubTuning[3] = {
    {67, 1500, 5, 3, {{8, 11}, {18, 28}, {37, 52}}},
    {65, 1800, 3, 2, {{7, 10}, {15, 25}, {35, 50}}},
    {63, 2000, 2, 1, {{6, 9}, {14, 24}, {33, 48}}},
};

const PubTuning& tuning() { return kPubTuning[difficultyColumn(gDifficulty)]; }

int moneyRangeRow(int district) { return district == 0 ? 0 : district == 2 ? 2 : 1; }

// A visit before 05:00 counts for the previous day.
int visitDay(int day, int hour) { return hour < 5 ? day - 1 : day; }

}  // namespace

PubRecord::PubRecord(int district, int pubIndex, uint8_t sellsWeapons, int column, int row, int shift)
    : district(district), column(column), row(row), sellsWeapons(sellsWeapons), pubIndex(pubIndex) {
    // These go into class-wide values, so each new record sets them again for all pubs. They must
    // be set before the offer and the stocks, which read them.
    const PubTuning& t = tuning();
    gPubMoneyChance = t.moneyChance;
    gSkinheadHirePrice = t.hirePrice;
    gSkinheadsPerHire = t.perHire;
    gPistolStockFactor = t.stockFactor;
    gRifleStockFactor = t.stockFactor;
    moneyLow = t.moneyRanges[moneyRangeRow(district)][0];
    moneyHigh = t.moneyRanges[moneyRangeRow(district)][1];

    offer.skinheadsPerHire = gSkinheadsPerHire;
    offer.hirePrice = gSkinheadHirePrice;
    offer.hireOffered = 0;

    // Stock is a whole number of clips, from one up to the factor: 1 to 3 on easy, 1 or 2 on
    // normal, and exactly one on hard, where the remainder is 0.
    pistolAmmoStock = (pf::rand() % gPistolStockFactor + 1) * gPistolClipSize;
    rifleAmmoStock = (pf::rand() % gRifleStockFactor + 1) * gRifleClipSize;

    for (int i = 0; i < gPubSeats; ++i) seats[i].index = i;
    building = venueCellPlace(district, column, row, kPlaceBuilding);
    layOutPlaces(shift);
}

void PubRecord::layOutPlaces(int shift) {
    // Facings and bounds are filled before the access place is looked up, so a pub without one
    // still has them, while its place pointers stay null.
    for (int i = 0; i < gPubSeats; ++i)
        for (int k = 0; k < 3; ++k) seats[i].facing[k] = kPubSeats[i].facing[k];
    for (int i = 0; i < kPubBarPlaceCount; ++i)
        for (int k = 0; k < 3; ++k) barFacings[i][k] = kPubBarPlaces[i].facing[k];
    for (int k = 0; k < 4; ++k) sectionBounds[k] = 0;

    Place* access = venueCellPlace(district, column, row, kPlaceAccess);
    if (!access) return;
    const float x = access->x + kPubLayoutX + float(shift), z = access->z;
    auto make = [&](const VenueSlot& s) { return newVenuePlace(x + s.dx, z + s.dz, column, row, s.kind); };
    for (PubSeat& seat : seats) seat.place = make(kPubSeats[seat.index]);
    for (int i = 0; i < kPubBarPlaceCount; ++i) barPlaces[i] = make(kPubBarPlaces[i]);
    VenueSlot door = kPubDoorPlace;
    if (district == 0 && pubIndex == 1) door.dz = kPubDoorZDistrict0Pub1;
    doorPlace = make(door);
    cornerPlace = make(kPubCornerPlace);
    counterPlace = make(kPubCounterPlace);

    // Each bound lies midway between two neighbouring seats. The sum is cut to an integer before
    // halving: z -2100 and -2051 give -4151 / 2 = -2075.
    for (int k = 0; k < 4; ++k) sectionBounds[k] = int(seats[k].place->z + seats[k + 1].place->z) / 2;

    for (PubSeat& seat : seats) linkBothWays(seat.place, access);
    Place* line[2 + kPubBarPlaceCount + 1] = {cornerPlace, doorPlace};
    for (int i = 0; i < kPubBarPlaceCount; ++i) line[2 + i] = barPlaces[i];
    line[2 + kPubBarPlaceCount] = counterPlace;
    for (int i = 1; i < int(sizeof line / sizeof line[0]); ++i) linkBothWays(line[i - 1], line[i]);
}

// ---- seats ------------------------------------------------------------------

int PubRecord::firstSeatWithoutOccupant() const {
    for (int i = 0; i < gPubSeats; ++i)
        if (!seats[i].occupant) return i;
    return -1;
}

PubSeat* PubRecord::takeSeat(int seat, AIHuman* human) {
    // A refused request also answers seat 0, so the pointer alone does not prove a reservation;
    // the seat's occupant does.
    if (seat < 0 || seat >= gPubSeats || seats[seat].occupant) return &seats[0];
    seats[seat].occupant = human;
    nextFreeSeat = firstSeatWithoutOccupant();
    return &seats[seat];
}

PubSeat* PubRecord::reserveSeat(AIHuman* human) { return takeSeat(nextFreeSeat, human); }

PubSeat* PubRecord::findAndReserveSeat(AIHuman* human) {
    // The scan lets a customer reserve right after barmanAway, when reserveSeat would pass -1 and
    // be refused.
    return takeSeat(nextFreeSeat != -1 ? nextFreeSeat : firstSeatWithoutOccupant(), human);
}

void PubRecord::releaseSeatOf(AIHuman* human) {
    if (!human) return;
    for (int i = 0; i < gPubSeats; ++i) {
        if (seats[i].occupant != human) continue;
        seats[i].occupant = nullptr;
        if (nextFreeSeat == -1) nextFreeSeat = i;
        releaseSeat(i);
        return;
    }
}

void PubRecord::markSeat(int seat) {
    if (seat < 0 || seat >= gPubSeats) return;
    seats[seat].occupied = 1;
    anySeatOccupied = 1;
}

// Looks at the waiting mark and not at the reservation, so a reserved seat that is not yet marked
// counts as free here.
bool PubRecord::isSeatFree(int seat) const { return seat >= 0 && seat < gPubSeats && !seats[seat].occupied; }

void PubRecord::releaseSeat(int seat) {
    if (seat < 0 || seat >= gPubSeats) return;
    seats[seat].occupied = 0;
    anySeatOccupied = firstOccupiedSeat() != -2;
}

int PubRecord::firstOccupiedSeat() const {
    for (int i = 0; i < gPubSeats; ++i)
        if (seats[i].occupied) return i;
    return -2;
}

// ---- the barman ---------------------------------------------------------------

void PubRecord::barmanAway() {
    barmanPresent = 0;
    nextFreeSeat = -1;
}

void PubRecord::barmanBack() {
    barmanPresent = 1;
    nextFreeSeat = firstSeatWithoutOccupant();
}

bool PubRecord::isOpen(int hour) const {
    // The presence question comes before the closed test, so a closed pub can still report its
    // barman. Otherwise the pub is open from noon to 03:59.
    if (hour > 27) return barmanPresent != 0;
    if (closed) return false;
    return hour >= 12 || hour < 4;
}

int PubRecord::servingSection(uint8_t ask) const {
    if (!playerPresent) return -2;
    if (!playerAtBar) return ask ? -1 : -2;
    // The first bound above the player's z names the section, so the bounds must rise with k. A z
    // equal to a bound falls in the next section.
    for (int k = 0; k < 4; ++k)
        if (sectionBounds[k] > barPosition) return k;
    return 4;
}

// ---- the player ---------------------------------------------------------------

int PubRecord::playerEnters() {
    antagonistVisitCounter = 0;
    playerPresent = 1;
    playerVisitNoted = 0;
    const int attitude = offer.attitude;
    if (attitude == kPubFriend || attitude == kPubAntagonistFriend || (attitude == kPubHostile && offer.bribePrice < 0))
        barmanCalled = 1;
    if (!barmanPresent) return -1;

    const int day = visitDay(gDay, gHour);
    int dollars = -1;
    // The chance is drawn on every entry with the barman there, found or not.
    const bool lucky = roll100() <= gPubMoneyChance;
    // The stamp below is set even when the roll fails, so a visit day gives one chance. On easy,
    // district 0 yields 8 to 11 tens, or 80 to 110 dollars. With the barman away the return above
    // leaves the chance unused.
    if (lucky && moneyDayStamp < day) dollars = (pf::rand() % (moneyHigh - moneyLow + 1) + moneyLow) * 10;
    moneyDayStamp = day;
    return dollars;
}

void PubRecord::playerLeaves() {
    playerPresent = 0;
    barmanCalled = 0;
    playerVisitNoted = 0;
    // An offer still open when the player leaves lapses, and the day is stamped; without one the
    // stamp stays as it was.
    if (offer.hireOffered || offer.showdownOffered) {
        offer.hireOffered = 0;
        offer.showdownOffered = 0;
        serviceDayStamp = gDay;
    }
}

void PubRecord::playerStepsToBar(int z) {
    barPosition = z;
    playerAtBar = 1;
    const int attitude = offer.attitude;
    if (attitude == kPubFriend || attitude == kPubNeutral || (attitude == kPubHostile && offer.bribePrice >= 0))
        barmanCalled = 1;
}

void PubRecord::playerLeavesBar() { playerAtBar = 0; }

void PubRecord::markBribePaid() { bribePaid = 1; }

PubOffer PubRecord::currentOffer() {
    if (gAntagonistDead) {
        offer.hireOffered = 0;
        offer.showdownOffered = 0;
    } else if (offer.hireOffered && !gangHasMembers(district, pubIndex, gSkinheadsPerHire)) {
        offer.hireOffered = 0;
    }
    return offer;
}

void PubRecord::markSkinheadsHired() {
    offer.hireOffered = 0;
    skinheadsHired = 1;
    serviceDayStamp = gDay;
}

int PubRecord::takePistolAmmo(int n) {
    // All or nothing: a stock of 10 asked for 12 gives 0 and stays 10. A negative n is refused
    // because it would raise the stock.
    if (n < 0 || pistolAmmoStock < n) return 0;
    pistolAmmoStock -= n;
    offer.pistolAmmoShown = pistolAmmoStock;
    return n;
}

int PubRecord::takeRifleAmmo(int n) {
    if (n < 0 || rifleAmmoStock < n) return 0;
    rifleAmmoStock -= n;
    offer.rifleAmmoShown = rifleAmmoStock;
    return n;
}

// ---- Draxo ------------------------------------------------------------------------

void PubRecord::countAntagonistVisit(int day, int hour) {
    const int counted = visitDay(day, hour);
    // With the last visit on day 5, one at 02:00 on day 6 counts as day 5 and adds nothing.
    if (counted > lastVisitDay && counted > antagonistVisitDay) ++antagonistVisitCounter;
    lastVisitDay = day;
    lastVisitHour = hour;
}

void PubRecord::handOutTip(AntagonistTip& tip, int n) {
    // The flag is lowered in the record itself: once the rifle stock is below n, later tips carry
    // 0 too until the flag is set again elsewhere.
    tipValid = tipValid && rifleAmmoStock >= n;
    tip = {tipWords[0], tipWords[1], tipWords[2], tipValid, keepHimService, badDrinkService};
}

void PubRecord::noteAntagonistVisit(AntagonistTip& tip, int n) {
    antagonistPresent = 1;
    antagonistGreeted = 0;
    countAntagonistVisit(gDay, gHour);
    handOutTip(tip, n);
}

void PubRecord::noteAntagonistVisitAt(AntagonistTip& tip, int day, int hour, int n) {
    countAntagonistVisit(day, hour);
    antagonistVisitCounted = 1;
    handOutTip(tip, n);
}

void PubRecord::antagonistLeaves(uint8_t speak) {
    antagonistPresent = 0;
    if (keepHimService) {
        // Only the message depends on these conditions; the service ends and the day is stamped
        // either way.
        if (speak && offer.attitude == kPubFriend && !gPlayerDead && playerKnown) {
            gSpeakerKind = 0;
            say("'Halo, it's me again. Draxo is LEAVING my pub now.'", 3);
        }
        keepHimService = 0;
        serviceDayStamp = gDay;
    }
    if (badDrinkService) {
        badDrinkService = 0;
        serviceDayStamp = gDay;
    }
}

void PubRecord::setAntagonistTip(int a, int b, int c) {
    tipWords[0] = a;
    tipWords[1] = b;
    tipWords[2] = c;
}
