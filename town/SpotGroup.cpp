/*
 * Places a group's standing spots around a cell's north crossing and ties them to the street
 * places around it. The constructor does all the graph work, and afterwards reserveSlot and
 * releaseSlot share the slots and the nextFreeSlot hint.
 */
#include "town/SpotGroup.h"

#include "town/TownGraph.h"
#include "town/VenueSlots.h"
#include "world/GLBsp.h"

SpotGroup::SpotGroup(GLBsp* level, int district, int column, int row) : level(level), district(district) {
    for (int i = 0; i < gSpotGroupSlots; ++i)
        for (int k = 0; k < 3; ++k) slots[i].facing[k] = kSpotGroupSlots[i].facing[k];
    if (column == kCellsPerSide) column = kCellsPerSide - 1;
    if (row == kCellsPerSide) row = kCellsPerSide - 1;
    const Place* anchor = venueCellPlace(district, column, row, kPlaceCrossingNorth);
    if (!anchor) return;
    // These are the crossings of the adjoining cells that face this one, plus the cell's own
    // access place. At the grid's edge the entry is null and gets no link. The anchor is not among
    // them: it gives the position only.
    Place* const neighbours[] = {
        row > 0 ? venueCellPlace(district, column, row - 1, kPlaceCrossingSouth) : nullptr,
        row < kCellsPerSide - 1 ? venueCellPlace(district, column, row + 1, kPlaceCrossingNorth) : nullptr,
        column > 0 ? venueCellPlace(district, column - 1, row, kPlaceCrossingEast) : nullptr,
        column < kCellsPerSide - 1 ? venueCellPlace(district, column + 1, row, kPlaceCrossingWest) : nullptr,
        venueCellPlace(district, column, row, kPlaceAccess),
    };
    for (int i = 0; i < gSpotGroupSlots; ++i) {
        const VenueSlot& layout = kSpotGroupSlots[i];
        SpotSlot& slot = slots[i];
        slot.place = newVenuePlace(anchor->x + layout.dx, anchor->z + layout.dz, column, row, layout.kind);
        // Each slot is tested by itself, so one may have links that another lacks.
        for (Place* n : neighbours)
            if (n && isLineClear(slot.place->x, slot.place->y, slot.place->z, n->x, n->y, n->z))
                linkBothWays(slot.place, n);
    }
}

SpotSlot* SpotGroup::reserveSlot(AIHuman* human) {
    return reserveVenueSlot(slots, gSpotGroupSlots, nextFreeSlot, human);
}

void SpotGroup::releaseSlot(AIHuman* human) { releaseVenueSlot(slots, gSpotGroupSlots, nextFreeSlot, human); }

bool SpotGroup::isLineClear(float x1, float y1, float z1, float x2, float, float z2) {
    if (!level) return true;
    return isGroundLineClear(*level, x1, y1, z1, x2, z2);
}
