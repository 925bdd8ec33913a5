/*
 * Builds the town's walking graph from the layout tables and finds the graph place for a ground
 * point. buildTownGraph frees the old graph, makes each district's cells and links them, then adds
 * the border roads and the pub rooms, which hook onto places already made. Every place hangs on
 * gPlaceList, which owns it, while the grid, gate and pub tables hold plain pointers into that
 * list. Null stands for a place the map does not have, and the linking helpers skip it, so the
 * tables can be walked without checks. placeAt reads the same tables and needs a finished build.
 */
#include "town/TownGraph.h"

#include <cstdint>
#include <initializer_list>

#include "town/TownTables.h"

PlaceList gPlaceList = {nullptr, nullptr};
// Also the number given to the next place, so changing the order in which places are made changes
// their numbers.
int gPlaceCount = 0;
// Each build deletes the places of the one before, so a Place pointer kept from an earlier count
// is dangling.
int gTownGraphBuilds = 0;
// The row comes before the column here, unlike in the parameters of cellPlace. Both run to 11, so
// the compiler does not notice a swap.
Place* gCellGrid[kDistrictCount][kCellsPerSide][kCellsPerSide][kPlaceCellKinds];
TownCell gPubCells[kDistrictCount][kPubsPerDistrict];
TownCell gRandomDestinations[kDistrictCount][kRandomDestinationSlots];
int gRandomDestinationCounts[kDistrictCount];
// The last index is 0 for the place of kind 6, 1 for kind 7 and 2 for kind 8.
Place* gPubPlaces[kDistrictCount][kPubsPerDistrict][3];
Place* gAntagonistStartPlaces[kAntagonistHouses][2];

Place* gGates03[kGateRowCount];
Place* gGates30[kGateRowCount];
Place* gGates12[kGateRowCount];
Place* gGates21[kGateRowCount];
Place* gGates01[kGateColumnCount];
Place* gGates10[kGateColumnCount];
Place* gGates32[kGateColumnCount];
Place* gGates23[kGateColumnCount];

namespace {

struct GateTableInfo {
    Place** gates;
    int count;
};

// In the order of the GateTable numbers.
const GateTableInfo kGateTables[kGateTableCount] = {
    {gGates03, kGateRowCount},    {gGates30, kGateRowCount},    {gGates12, kGateRowCount},
    {gGates21, kGateRowCount},    {gGates32, kGateColumnCount}, {gGates23, kGateColumnCount},
    {gGates01, kGateColumnCount}, {gGates10, kGateColumnCount},
};

// Answers null outside the table, unlike clampedGate, so a link to a gate that does not exist is
// dropped instead of going to the end gate.
Place* gateAt(int table, int index) {
    if (table < 0 || table >= kGateTableCount) return nullptr;
    const GateTableInfo& t = kGateTables[table];
    return index >= 0 && index < t.count ? t.gates[index] : nullptr;
}

// The place lookup holds a gate index within its table.
Place* clampedGate(const GateTableInfo& t, int index) {
    if (index < 0) index = 0;
    if (index >= t.count) index = t.count - 1;
    return t.gates[index];
}

bool validCell(int district, int column, int row) {
    return district >= 0 && district < kDistrictCount && column >= 0 && column < kCellsPerSide && row >= 0 &&
           row < kCellsPerSide;
}

Place* cellPlace(int district, int column, int row, int kind) {
    // Cells beyond the grid answer null, which lets linkDistrict ask for column 11 or row -1 at
    // the edges without a test of its own.
    if (!validCell(district, column, row) || kind < 0 || kind >= kPlaceCellKinds) return nullptr;
    return gCellGrid[district][row][column][kind];
}

Place* cellPlace(int district, const CellPlaceRef& ref) { return cellPlace(district, ref.column, ref.row, ref.kind); }

// Does not look for an existing link: joining the same pair twice gives each place a second link
// to the other.
void linkBoth(Place* a, Place* b) {
    if (!a || !b) return;
    linkPlace(a, b);
    linkPlace(b, a);
}

// Each next pointer is read before its node is deleted. The tables still point at the freed places
// afterwards, so clearTables must follow before anyone reads them.
void releasePlaces() {
    Place* p = gPlaceList.first;
    while (p) {
        PlaceLink* link = p->links.first;
        while (link) {
            PlaceLink* nextLink = link->next;
            delete link;
            link = nextLink;
        }
        Place* nextPlace = p->next;
        delete p;
        p = nextPlace;
    }
    gPlaceList.first = gPlaceList.last = nullptr;
    gPlaceCount = 0;
}

void clearTables() {
    for (auto& district : gCellGrid)
        for (auto& row : district)
            for (auto& cell : row)
                for (Place*& p : cell) p = nullptr;
    for (const GateTableInfo& t : kGateTables)
        for (int i = 0; i < t.count; ++i) t.gates[i] = nullptr;
    for (auto& district : gPubPlaces)
        for (auto& pub : district)
            for (Place*& p : pub) p = nullptr;
    for (auto& house : gAntagonistStartPlaces) house[0] = house[1] = nullptr;
    // An unused slot becomes (0, 0), which is also a real cell, so readers must stop at
    // gRandomDestinationCounts.
    for (auto& district : gRandomDestinations)
        for (TownCell& cell : district) cell = {0, 0};
}

// The digit is a set of four bits, one per crossing. A character outside 0-9 and a-f, capitals
// included, gives 0 and so no crossings.
int mapDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

bool listed(const ListedCell* list, int column, int row) {
    // The list has no length: it must end with an entry whose column is negative, or the loop runs
    // past it.
    for (; list->column >= 0; ++list)
        if (list->column == column && list->row == row) return true;
    return false;
}

const BuildingForm* buildingForm(int district, int column, int row) {
    for (int i = 0; i < kBuildingFormCount; ++i) {
        const BuildingForm& form = kBuildingForms[i];
        if (form.district == district && listed(form.cells, column, row)) return &form;
    }
    return nullptr;
}

void makeCell(int district, int column, int row) {
    const DistrictFrame& frame = kDistrictFrames[district];
    // For district 0, column 1, row 2 the centre is x = 164 + 700 = 864, z = -7219 + 1400 = -5819.
    const float cx = float(frame.x0 + kCellPitch * column);
    const float cz = float(frame.z0 + kCellPitch * row);
    const char* code = kDistrictMaps[district][row][column];
    const int digit = mapDigit(code[0]);
    Place** cell = gCellGrid[district][row][column];

    float eastOffset = kCrossingOffset;
    float northOffset = kCrossingOffset;
    if (district == 0 && listed(kWideEastCrossings, column, row)) eastOffset = kWideEastCrossingOffset;
    if (district == 0 && listed(kDeepNorthCrossings, column, row)) northOffset = kDeepNorthCrossingOffset;
    // Bit 1 is west, 2 north, 4 east and 8 south, with north toward smaller z. A 'b' is 11 = 8 + 2
    // + 1: every crossing but the east one.
    if (digit & 1) cell[kPlaceCrossingWest] = newPlace(cx - kCrossingOffset, 0, cz, column, row, kPlaceCrossingWest);
    if (digit & 2) cell[kPlaceCrossingNorth] = newPlace(cx, 0, cz - northOffset, column, row, kPlaceCrossingNorth);
    if (digit & 4) cell[kPlaceCrossingEast] = newPlace(cx + eastOffset, 0, cz, column, row, kPlaceCrossingEast);
    if (digit & 8) cell[kPlaceCrossingSouth] = newPlace(cx, 0, cz + kCrossingOffset, column, row, kPlaceCrossingSouth);

    // A one-character code means streets without a building. Testing the first character before
    // the second keeps the read inside an empty code.
    if (code[0] == '\0' || code[1] == '\0') return;
    const BuildingForm* form = buildingForm(district, column, row);
    if (!form) return;
    cell[kPlaceAccess] = newPlace(cx + form->accessX, 0, cz + form->accessZ, column, row, kPlaceAccess);
    cell[kPlaceBuilding] = newPlace(cx + form->buildingX, 0, cz + form->buildingZ, column, row, kPlaceBuilding);
}

void makeAntagonistRooms() {
    for (int i = 0; i < kAntagonistHouses; ++i) {
        const TownCell& house = kAntagonistHouseCells[i];
        // Needs the cells of district 2 already made. The two rooms get the building's kind but no
        // grid entry, so cellPlace still answers the building itself and the rooms are reached
        // through gAntagonistStartPlaces or the links.
        Place* building = cellPlace(2, house.column, house.row, kPlaceBuilding);
        if (!building) continue;
        const float x = building->x + kAntagonistRoomX;
        gAntagonistStartPlaces[i][0] =
            newPlace(x, 0, building->z - kAntagonistRoomZ, house.column, house.row, kPlaceBuilding);
        gAntagonistStartPlaces[i][1] =
            newPlace(x, 0, building->z + kAntagonistRoomZ, house.column, house.row, kPlaceBuilding);
    }
}

// Districts 0 and 1 have side streets that do not run through between two
// blocks: no column link where no building stands.
bool columnLinkBlocked(int district, int column, int row) {
    // The row tested is the southern one of the pair, since linkDistrict joins each row to the one
    // before it: in district 0, row 5 has no direct link to row 4 in these columns.
    if (column != 1 && column != 3 && column != 5) return false;
    if (district == 0) return row >= 5 && row <= 10;
    if (district == 1) return row >= 1 && row <= 10;
    return false;
}

void linkDistrict(int district) {
    for (int row = 0; row < kCellsPerSide; ++row)
        for (int column = 0; column < kCellsPerSide; ++column) {
            Place** cell = gCellGrid[district][row][column];
            // Starting b after a takes each pair once, so four crossings give six two-way links
            // and no duplicates.
            for (int a = kPlaceCrossingWest; a <= kPlaceCrossingSouth; ++a)
                for (int b = a + 1; b <= kPlaceCrossingSouth; ++b) linkBoth(cell[a], cell[b]);
            // Only the east and north neighbours are linked from here. The west and south ones
            // make the same links from their own side, and doing both would double them.
            linkBoth(cell[kPlaceCrossingEast], cellPlace(district, column + 1, row, kPlaceCrossingWest));

            Place* north = cellPlace(district, column, row - 1, kPlaceCrossingSouth);
            // Where a building has an access place, the way north runs through it: the crossings
            // on both sides are linked to it and not to each other.
            if (cell[kPlaceAccess]) {
                linkBoth(cell[kPlaceAccess], cell[kPlaceCrossingNorth]);
                linkBoth(cell[kPlaceAccess], north);
            } else if (!columnLinkBlocked(district, column, row)) {
                linkBoth(cell[kPlaceCrossingNorth], north);
            }
            linkBoth(cell[kPlaceBuilding], cell[kPlaceAccess]);
        }

    if (district == 2)
        for (int i = 0; i < kAntagonistHouses; ++i) {
            const TownCell& house = kAntagonistHouseCells[i];
            Place* building = cellPlace(2, house.column, house.row, kPlaceBuilding);
            linkBoth(gAntagonistStartPlaces[i][0], building);
            linkBoth(gAntagonistStartPlaces[i][1], building);
        }

    for (int i = 0; i < kLevelLinkGroupCount; ++i) {
        const LevelLinkGroup& group = kLevelLinks[i];
        if (group.district != district) continue;
        Place* from = cellPlace(district, group.from);
        // A group ends at a negative kind or when it is full. The index is tested first, so a full
        // group needs no end mark.
        for (int k = 0; k < kMaxLinkGroup && group.to[k].kind >= 0; ++k)
            linkBoth(from, cellPlace(district, group.to[k]));
    }
    for (int i = 0; i < kOneWayLevelLinkCount; ++i) {
        const OneWayLevelLink& link = kOneWayLevelLinks[i];
        // A single linkPlace call makes the way passable from the first place to the second and
        // not back.
        if (link.district == district) linkPlace(cellPlace(district, link.from), cellPlace(district, link.to));
    }
}

void makeDistrict(int district) {
    for (int row = 0; row < kCellsPerSide; ++row)
        for (int column = 0; column < kCellsPerSide; ++column) makeCell(district, column, row);
    // The rooms come after the cells, whose building places they are measured from, and before
    // linkDistrict, which ties them in. All cells must exist before linking too, since a cell
    // links to its neighbours.
    if (district == 2) makeAntagonistRooms();

    const ListedCell* goals = kRandomDestinationTable[district];
    for (int i = 0; i < kRandomDestinationSlots && goals[i].column >= 0; ++i)
        gRandomDestinations[district][i] = {goals[i].column, goals[i].row};

    linkDistrict(district);
}

// One border road: two tables of gates facing each other, made entry by entry
// and linked as a ladder.
struct RoadSide {
    int table;
    float x, z;    // entry 0
    float dx, dz;  // step to the next entry
    int column, row;
    // True when the entry number serves as the gate's column, on the roads running east-west;
    // otherwise it serves as the row.
    bool indexIsColumn;
};

void makeRoad(const RoadSide& a, const RoadSide& b) {
    // The first side's length drives both sides, so the two tables must be equally long.
    const int count = kGateTables[a.table].count;
    for (int k = 0; k < count; ++k) {
        for (const RoadSide* side : {&a, &b}) {
            float x = side->x + side->dx * float(k);
            float z = side->z + side->dz * float(k);
            // These entries leave the even step: entry 5 of gGates30 would fall at 200 + 5 * 700 =
            // 3700 and is put at 3530. The entries after them are still counted from entry 0 and
            // do not shift.
            if (side->table == kGates30 && k == 5) x = kGate30Entry5X;
            if (side->table == kGates30 && k == 6) x = kGate30Entry6X;
            if (side->table == kGates01 && k == 6) z = kGate01Entry6Z;
            // Gates keep the index on the road and, across it, the row or
            // column just outside the grid on their side (-1 or 11).
            const int column = side->indexIsColumn ? k : side->column;
            // Entry 4 of gGates03 gets column 4, row 11, and entry 4 of gGates10 gets column -1,
            // row 4. Neither passes validCell, so a gate's numbers do not name a grid cell.
            const int row = side->indexIsColumn ? side->row : k;
            kGateTables[side->table].gates[k] = newPlace(x, 0, z, column, row, kPlaceGate);
        }
        linkBoth(gateAt(a.table, k), gateAt(b.table, k));
        // The links go back to the previous entry because the next one is not made yet.
        if (k > 0) {
            linkBoth(gateAt(a.table, k - 1), gateAt(a.table, k));
            linkBoth(gateAt(b.table, k - 1), gateAt(b.table, k));
        }
    }
}

void makeBorderRoads() {
    // The sign of the step makes each table count toward the centre, so its highest entries lie
    // nearest the middle crossing.
    const float step = kGateSpacing;
    makeRoad({kGates03, kGateRowFirstXDistricts03, kGateRowZDistricts01, step, 0, 0, 11, true},
             {kGates30, kGateRowFirstXDistricts03, kGateRowZDistricts32, step, 0, 0, -1, true});
    makeRoad({kGates12, kGateRowFirstXDistricts12, kGateRowZDistricts01, -step, 0, 0, 11, true},
             {kGates21, kGateRowFirstXDistricts12, kGateRowZDistricts32, -step, 0, 0, -1, true});
    makeRoad({kGates32, kGateColumnXDistricts03, kGateColumnFirstZDistricts32, 0, step, 11, 0, false},
             {kGates23, kGateColumnXDistricts12, kGateColumnFirstZDistricts32, 0, step, -1, 0, false});
    makeRoad({kGates01, kGateColumnXDistricts03, kGateColumnFirstZDistricts01, 0, -step, 11, 0, false},
             {kGates10, kGateColumnXDistricts12, kGateColumnFirstZDistricts01, 0, -step, -1, 0, false});

    for (int i = 0; i < kCentreJoinCount; ++i) {
        const GateRef& a = kCentreJoins[i][0];
        const GateRef& b = kCentreJoins[i][1];
        linkBoth(gateAt(a.table, a.index), gateAt(b.table, b.index));
    }
    for (int i = 0; i < kGateStreetLinkCount; ++i) {
        // Streets are looked up in the grid, so the districts must be made before the roads.
        const GateStreetLink& link = kGateStreetLinks[i];
        linkBoth(gateAt(link.gate.table, link.gate.index), cellPlace(link.district, link.street));
    }
}

void makePubRooms() {
    for (int d = 0; d < kDistrictCount; ++d)
        for (int p = 0; p < kPubsPerDistrict; ++p) {
            const PubLayout& pub = kPubLayouts[d][p];
            Place* building = cellPlace(d, pub.cell.column, pub.cell.row, kPlaceBuilding);
            // These places carry column and row 0 whatever cell the pub stands in, so their cell
            // cannot be read from them. The building leads to kinds 6 and 7, while kind 8 is
            // reached through kind 6.
            Place* inner6 = newPlace(pub.inner6.x, 0, pub.inner6.z, 0, 0, 6);
            Place* inner8 = newPlace(pub.inner8.x, 0, pub.inner8.z, 0, 0, 8);
            Place* inner7 = newPlace(pub.inner7.x, 0, pub.inner7.z, 0, 0, 7);
            gPubPlaces[d][p][0] = inner6;
            gPubPlaces[d][p][1] = inner7;
            gPubPlaces[d][p][2] = inner8;
            linkBoth(building, inner6);
            linkBoth(building, inner7);
            linkBoth(inner6, inner8);
        }
}

// The nearest of the cell's places of kinds 1 to 5; a later kind wins a tie.
bool cellLookup(int district, int x, int z, int column, int row, Place*& place) {
    if (!validCell(district, column, row)) return false;
    // Also a limit: a place more than about 3162 units away is not taken. Within a grid cell the
    // distances stay far below that.
    float best = 10000000.0f;
    Place* const* cell = gCellGrid[district][row][column];
    // Starts after the building's kind, so this lookup does not answer a building; placeAt handles
    // the areas that do.
    for (int kind = kPlaceAccess; kind <= kPlaceCrossingSouth; ++kind) {
        Place* p = cell[kind];
        if (!p) continue;
        const float d = groundDistanceSquaredInt(x, z, int(p->x), int(p->z));
        if (d <= best) {
            best = d;
            place = p;
        }
    }
    // On a cell without such places this still holds the caller's value, so place must be null on
    // entry, as placeAt sets it.
    return place != nullptr;
}

bool answer(Place* found, Place*& place) {
    place = found;
    return found != nullptr;
}

// Where the lookup starts counting each road strip's gates (index = distance
// from here / 700, truncated toward zero, then held within the table).
constexpr int kGateCountFromX03 = 200;     // gGates03, gGates30: x - 200
constexpr int kGateCountFromZ01 = 0;       // gGates01: -z
// Facing tables count from different origins: z -1000 gives 1000 / 700 = 1 in gGates01 but 1400 /
// 700 = 2 in gGates10.
constexpr int kGateCountFromZ10 = 400;     // gGates10: 400 - z
constexpr int kGateCountFromX12 = 16650;   // gGates12, gGates21: 16650 - x
// Starting 350 before entry 0 puts the change of index midway between gates: entries 0 and 1 stand
// at -16400 and -15700, and the index becomes 1 at -16050.
constexpr int kGateCountFromZ32 = -16750;  // gGates32, gGates23: z + 16750

int gateIndex(int distance) { return distance / kGateSpacing; }

}  // namespace

// The list owns the new place, so callers must not delete it. It is not entered in any table; the
// caller does that.
Place* newPlace(float x, float y, float z, int column, int row, int kind) {
    Place* p = new Place{{nullptr, nullptr}, nullptr, x, y, z, column, row, kind, gPlaceCount++};
    if (gPlaceList.last)
        gPlaceList.last->next = p;
    else
        gPlaceList.first = p;
    gPlaceList.last = p;
    return p;
}

// Makes one direction only and appends it, so a place's links keep the order in which they were
// made.
PlaceLink* linkPlace(Place* place, Place* other) {
    if (!place || !other) return nullptr;
    PlaceLink* link = new PlaceLink{other, nullptr};
    if (place->links.last)
        place->links.last->next = link;
    else
        place->links.first = link;
    place->links.last = link;
    return link;
}

void buildTownGraph() {
    // Frees everything on the list, including places added through newPlace after the last build.
    // Whoever keeps such pointers must fetch or make them again.
    releasePlaces();
    ++gTownGraphBuilds;
    for (int d = 0; d < kDistrictCount; ++d) {
        for (int p = 0; p < kPubsPerDistrict; ++p) gPubCells[d][p] = kPubLayouts[d][p].cell;
        int count = 0;
        while (count < kRandomDestinationSlots && kRandomDestinationTable[d][count].column >= 0) ++count;
        gRandomDestinationCounts[d] = count;
    }
    // Must come before the districts are made: makeCell writes only the places its map code asks
    // for, and the other entries would keep pointers to freed places.
    clearTables();

    for (int d = 0; d < kDistrictCount; ++d) makeDistrict(d);
    makeBorderRoads();
    makePubRooms();
}

bool placeAt(int x, int z, Place*& place, int& district) {
    // The district is set even when no place is found and the answer is false.
    district = districtAt(float(x), float(z));
    place = nullptr;

    if (district == 0 && kHomeArea.halfOpenInside(x, z)) return answer(gCellGrid[0][9][0][kPlaceAccess], place);
    for (int p = 0; p < kPubsPerDistrict; ++p) {
        const PubArea& pub = kPubAreas[district][p];
        if (!pub.area.halfOpenInside(x, z)) continue;
        // The far strip is tested first and wins where the strips overlap: in pub 0 of district 0,
        // (300, -2200) answers the far end, although x is also below 386.
        if (z < pub.farZ) return answer(gPubPlaces[district][p][1], place);
        if (x < pub.nearX) {
            const TownCell& cell = gPubCells[district][p];
            return answer(cellPlace(district, cell.column, cell.row, kPlaceBuilding), place);
        }
        return answer(gPubPlaces[district][p][2], place);
    }

    const DistrictFrame& frame = kDistrictFrames[district];
    // A cell's lookup square starts half a pitch before its centre.
    const int cellX = frame.x0 - kCellPitch / 2;
    const int cellZ = frame.z0 - kCellPitch / 2;
    const auto gate = [&](int table, int value) {
        return answer(clampedGate(kGateTables[table], gateIndex(value)), place);
    };
    // Road strips come before the grid, and where two strips cross, the first test decides. In
    // district 0, (8000, -8000) goes to gGates03, entry 7800 / 700 = 11. In district 1, (8700,
    // -7900) goes to gGates10, where 8300 / 700 = 11 is held to the last entry, 10.
    switch (district) {
        case 0:
            if (z < kRoadStripZDistricts01) return gate(kGates03, x - kGateCountFromX03);
            if (x < kRoadStripXDistricts03) break;
            return gate(kGates01, kGateCountFromZ01 - z);
        case 1:
            if (x < kRoadStripXDistricts12) return gate(kGates10, kGateCountFromZ10 - z);
            if (z >= kRoadStripZDistricts01) break;
            return gate(kGates12, kGateCountFromX12 - x);
        case 2:
            if (z >= kRoadStripZDistricts32) return gate(kGates21, kGateCountFromX12 - x);
            if (x < kRoadStripXDistricts12) return gate(kGates23, z - kGateCountFromZ32);
            // The houses need their own test, because the cell lookup below would answer the
            // access place or a crossing instead.
            if (kAntagonistHouse64Area.halfOpenInside(x, z)) return answer(cellPlace(2, 6, 4, kPlaceBuilding), place);
            if (kAntagonistHouse94Area.halfOpenInside(x, z)) return answer(cellPlace(2, 9, 4, kPlaceBuilding), place);
            if (kAntagonistHouse82Area.halfOpenInside(x, z)) return answer(cellPlace(2, 8, 2, kPlaceBuilding), place);
            break;
        default:
            if (z >= kRoadStripZDistricts32) return gate(kGates30, x - kGateCountFromX03);
            if (x < kRoadStripXDistricts03) break;
            return gate(kGates32, z - kGateCountFromZ32);
    }
    // Division truncates toward zero, so points up to 699 units before the grid's first edge still
    // fall in column or row 0. In district 0 the edge is x = -186: x 864 gives 1050 / 700 = 1, and
    // x -500 gives 0. Farther out the index is negative and the lookup fails.
    return cellLookup(district, x, z, (x - cellX) / kCellPitch, (z - cellZ) / kCellPitch, place);
}

bool isPubCell(int district, int column, int row) {
    if (district < 0 || district >= kDistrictCount) return false;
    // The player's home cell counts as a pub cell too, although it is not in gPubCells. That table
    // is filled by buildTownGraph, so the answer needs a build first.
    if (district == 0 && column == 0 && row == 9) return true;
    for (const TownCell& cell : gPubCells[district])
        if (cell.column == column && cell.row == row) return true;
    return false;
}

float groundDistanceSquaredInt(int ax, int az, int bx, int bz) {
    // Whole-number differences; the squares in double so that no input wraps
    // (exact for every distance the town has).
    const double dz = double(int64_t(az) - bz), dx = double(int64_t(ax) - bx);
    // A float holds whole numbers exactly up to 16777216, the square of 4096, so beyond that
    // distance two slightly different results can compare equal.
    return float(dz * dz + dx * dx);
}
