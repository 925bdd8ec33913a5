// The layout of the town's network as the level was drawn: which places each
// cell has, where its building stands, and the irregular links of the streets.
// The builder reads these; nothing else should need them.
#pragma once

#include "town/TownGeometry.h"
#include "town/TownGraph.h"

// A place by cell and kind within one district; a kind of -1 ends a list.
struct CellPlaceRef {
    int column = 0, row = 0, kind = -1;
};

// A cell in a list that ends at column -1.
struct ListedCell {
    int column = -1, row = -1;
};

// Cell maps, [district][row][column]: a hex digit of crossing points (1 kind 2,
// 2 kind 3, 4 kind 4, 8 kind 5; "." none), then "#" for a pub, "*" for a
// building drawn as a random goal, "o" for another building.
extern const char* const kDistrictMaps[kDistrictCount][kCellsPerSide][kCellsPerSide];

// Access and building offsets from the cell centre for a group of cells.
inline constexpr int kMaxFormCells = 30;
struct BuildingForm {
    int district;
    int accessX, accessZ;
    int buildingX, buildingZ;
    ListedCell cells[kMaxFormCells];
};
extern const BuildingForm kBuildingForms[];
extern const int kBuildingFormCount;

// District 0 crossing points that lie off the usual 150: kind 4 at cx + 350,
// kind 3 at cz - 300.
inline constexpr int kWideEastCrossingOffset = 350;
inline constexpr int kDeepNorthCrossingOffset = 300;
extern const ListedCell kWideEastCrossings[];
extern const ListedCell kDeepNorthCrossings[];

// The pubs: cell, access, building and the three inner places (kinds 6, 7, 8).
struct PubLayout {
    TownCell cell;
    TownPoint access, building;
    TownPoint inner6, inner7, inner8;
};
extern const PubLayout kPubLayouts[kDistrictCount][kPubsPerDistrict];

// Draxo's houses in district 2, in the order of gAntagonistStartPlaces; each
// has two rooms beside its building.
extern const TownCell kAntagonistHouseCells[kAntagonistHouses];
inline constexpr int kAntagonistRoomX = -200;
inline constexpr int kAntagonistRoomZ = 210;

// Random goals per district, in the order the game draws from.
extern const ListedCell kRandomDestinationTable[kDistrictCount][kRandomDestinationSlots];

// Gate tables by number, as the border roads are made.
enum GateTable { kGates03, kGates30, kGates12, kGates21, kGates32, kGates23, kGates01, kGates10, kGateTableCount };
struct GateRef {
    int table, index;
};
// The last gates of the four roads, joined around the centre crossing.
extern const GateRef kCentreJoins[][2];
extern const int kCentreJoinCount;
// Gates that open into a district's streets.
struct GateStreetLink {
    GateRef gate;
    int district;
    CellPlaceRef street;
};
extern const GateStreetLink kGateStreetLinks[];
extern const int kGateStreetLinkCount;

// The level's irregular streets, squares and sight lines: two-way links from
// one place to each of a list, and a few one-way links.
inline constexpr int kMaxLinkGroup = 7;
struct LevelLinkGroup {
    int district;
    CellPlaceRef from;
    CellPlaceRef to[kMaxLinkGroup];
};
extern const LevelLinkGroup kLevelLinks[];
extern const int kLevelLinkGroupCount;
struct OneWayLevelLink {
    int district;
    CellPlaceRef from, to;
};
extern const OneWayLevelLink kOneWayLevelLinks[];
extern const int kOneWayLevelLinkCount;
