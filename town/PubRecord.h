// One pub: the customers' seats, the bar the barman walks behind, the
// ammunition stock, the barman's offer to the player, the services he runs
// against Draxo, Draxo's visits and the tip the barman leaves for him. Each
// record adds its places to the town graph when it is made.
#pragma once
#include <cstdint>

#include "town/VenueLayout.h"

class AIHuman;
struct Place;

inline constexpr int gPubSeats = kPubSeatCount;

enum PubAttitude { kPubFriend = 0, kPubNeutral = 1, kPubHostile = 2, kPubAntagonistFriend = 3 };

// The barman's current offer to the player; a price of -1 is not offered.
struct PubOffer {
    int attitude;
    int bribePrice;
    int gunPrice;
    int riflePrice;
    int pistolAmmoShown;
    int rifleAmmoShown;
    int pistolAmmoPrice;
    int rifleAmmoPrice;
    uint8_t hireOffered;
    uint8_t showdownOffered;
    int skinheadsPerHire;
    int hirePrice;
};

// What the barman tells Draxo: the kind (his attitude), a day and hour, and the
// bytes Draxo reads: rifle rounds on sale, the barman keeps him, the bad drink.
struct AntagonistTip {
    int kind, day, hour;
    uint8_t riflesOnSale, keepHim, trick;
};

struct PubSeat {
    Place* place;
    float facing[3];
    AIHuman* occupant;  // reserved by
    uint8_t occupied;   // sits there waiting to be served
    int index;
};

class PubRecord {
public:
    int district, column, row;
    uint8_t sellsWeapons;
    int pistolAmmoStock = 0, rifleAmmoStock = 0;
    int moneyLow = 0, moneyHigh = 0;  // tens of dollars
    int pubIndex;
    Place* building = nullptr;
    uint8_t barmanPresent = 0;
    PubSeat seats[gPubSeats] = {};
    int nextFreeSeat = -1;  // -1: none known
    int sectionBounds[4] = {};
    uint8_t anySeatOccupied = 0, barmanCalled = 0, playerPresent = 0, playerAtBar = 0;
    int barPosition = 0;
    uint8_t bribePaid = 0;
    PubOffer offer = {};
    uint8_t talked = 0;
    int moneyDayStamp = 0;
    uint8_t playerVisitNoted = 0, skinheadsHired = 0, playerKnown = 0;
    int serviceDayStamp = 0;
    uint8_t antagonistPresent = 0;
    int tipWords[3] = {1, 0, 0};
    uint8_t tipValid = 0;
    uint8_t keepHimService = 0, badDrinkService = 0;
    uint8_t antagonistGreeted = 0;
    int antagonistVisitCounter = 0;  // days on which Draxo came by since the player's last entry
    uint8_t antagonistVisitCounted = 0;
    int lastVisitDay = 0, lastVisitHour = 0;
    int antagonistVisitDay = 0;  // the day the barman last talked to Draxo
    Place* barPlaces[kPubBarPlaceCount] = {};
    float barFacings[kPubBarPlaceCount][3] = {};
    Place* doorPlace = nullptr;
    Place* cornerPlace = nullptr;
    Place* counterPlace = nullptr;
    int barmanWaitingSpot = 2;
    uint8_t closed = 0;

    // Sets the class-wide values by gDifficulty, draws the stocks and lays the
    // pub's places out from the cell's access place (none without it).
    PubRecord(int district, int pubIndex, uint8_t sellsWeapons, int column, int row, int shift);

    // Seats. A full pub, or one whose next free seat is not known, answers
    // seat 0 without reserving it.
    PubSeat* reserveSeat(AIHuman* human);
    PubSeat* findAndReserveSeat(AIHuman* human);
    void releaseSeatOf(AIHuman* human);
    void markSeat(int seat);
    bool isSeatFree(int seat) const;
    void releaseSeat(int seat);
    int firstOccupiedSeat() const;  // -2: none

    // The barman.
    void barmanAway();
    void barmanBack();
    bool isOpen(int hour) const;  // an hour above 27 asks whether the barman is present
    int servingSection(uint8_t ask) const;
    // The index of the bar place given, or otherwise when it is none of them.
    int barPlaceReached(const Place* place, int otherwise) const {
        for (int i = 0; i < kPubBarPlaceCount; ++i)
            if (place && barPlaces[i] == place) return i;
        return otherwise;
    }

    // The player.
    int playerEnters();  // dollars found, or -1
    void playerLeaves();
    void playerStepsToBar(int z);
    void playerLeavesBar();
    void markBribePaid();
    PubOffer currentOffer();
    void markSkinheadsHired();
    int takePistolAmmo(int n);
    int takeRifleAmmo(int n);

    // Draxo.
    void noteAntagonistVisit(AntagonistTip& tip, int n);
    void noteAntagonistVisitAt(AntagonistTip& tip, int day, int hour, int n);
    void antagonistLeaves(uint8_t speak);
    void setAntagonistTip(int a, int b, int c);

private:
    void layOutPlaces(int shift);
    int firstSeatWithoutOccupant() const;
    PubSeat* takeSeat(int seat, AIHuman* human);
    void countAntagonistVisit(int day, int hour);
    void handOutTip(AntagonistTip& tip, int n);
};
