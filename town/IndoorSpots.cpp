/*
 * Lays out a hall's places at fixed offsets from a building's access place, links each to it both
 * ways, and lends them to characters through the shared venue slot helpers.
 */
#include "town/IndoorSpots.h"

#include "town/TownGraph.h"
#include "town/VenueSlots.h"

IndoorSpots::IndoorSpots(int district, int column, int row) : district(district) {
    Place* access = venueCellPlace(district, column, row, kPlaceAccess);
    if (!access) return;
    for (int r = 0; r < kIndoorSpotRows; ++r)
        for (int i = 0; i < kIndoorSpotsPerRow; ++i) {
            Place* p = newVenuePlace(access->x + kIndoorSpotRowX[r], access->z + kIndoorSpotZ[i], column, row,
                                     kIndoorSpotKinds[i]);
            // Row by row: with ten places a row, r = 1 and i = 3 fill slot 13.
            slots[r * kIndoorSpotsPerRow + i].place = p;
            linkBothWays(p, access);
        }
}

// Works on the same slots and nextFreeSlot as releaseSlot.
IndoorSlot* IndoorSpots::reserveSlot(AIHuman* human) {
    return reserveVenueSlot(slots, gIndoorSpotSlots, nextFreeSlot, human);
}

void IndoorSpots::releaseSlot(AIHuman* human) { releaseVenueSlot(slots, gIndoorSpotSlots, nextFreeSlot, human); }
