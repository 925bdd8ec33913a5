// The hall: twenty places in two rows beyond a building's access place, handed
// out one at a time like a square's slots.
#pragma once

#include "town/VenueLayout.h"

class AIHuman;
struct Place;

inline constexpr int gIndoorSpotSlots = kIndoorSpotRows * kIndoorSpotsPerRow;

struct IndoorSlot {
    Place* place;
    AIHuman* occupant;  // null: free
};

class IndoorSpots {
public:
    int district = 0;
    IndoorSlot slots[gIndoorSpotSlots] = {};
    int nextFreeSlot = 0;  // -1: none known

    IndoorSpots() = default;
    // Anchored at the cell's access place; without it the hall has no places.
    IndoorSpots(int district, int column, int row);

    // Null when every slot is taken.
    IndoorSlot* reserveSlot(AIHuman* human);
    void releaseSlot(AIHuman* human);
};
