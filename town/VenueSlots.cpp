/*
 * Connects venues to the town graph with a bounds-checked lookup of cell places, new places at
 * ground height and two-way links.
 */
#include "town/VenueSlots.h"

#include "town/TownGraph.h"

Place* venueCellPlace(int district, int column, int row, int kind) {
    if (district < 0 || district >= kDistrictCount || column < 0 || column >= kCellsPerSide || row < 0 ||
        row >= kCellsPerSide || kind < 0 || kind >= kPlaceCellKinds)
        return nullptr;
    return gCellGrid[district][row][column][kind];
}

Place* newVenuePlace(float x, float z, int column, int row, int kind) { return newPlace(x, 0, z, column, row, kind); }

void linkBothWays(Place* a, Place* b) {
    // A null from venueCellPlace may be passed straight in.
    if (!a || !b) return;
    linkPlace(a, b);
    linkPlace(b, a);
}
