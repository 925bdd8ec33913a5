// The town's walking network: street crossings, buildings, pub rooms and the
// gates of the border roads, with the directed links between them. Built once
// per game; the venues add their own places right after it.
#pragma once

#include "town/TownGeometry.h"

struct Place;

// One directed link; a place's links stay in the order they were made, which
// decides between routes of equal cost.
struct PlaceLink {
    Place* place;
    PlaceLink* next;
};

struct PlaceLinks {
    PlaceLink* first;
    PlaceLink* last;
};

struct Place {
    PlaceLinks links;
    Place* next;  // in gPlaceList
    float x, y, z;
    int column, row;
    int kind;
    int index = 0;  // 0 .. gPlaceCount - 1 in the order newPlace made them
};

struct PlaceList {
    Place* first;
    Place* last;
};

// Kinds 0 to 5 are a place's slot in its cell; venues use 6 and above.
enum PlaceKind {
    kPlaceBuilding = 0,
    kPlaceAccess = 1,
    kPlaceCrossingWest = 2,   // toward column c - 1
    kPlaceCrossingNorth = 3,  // toward row r - 1
    kPlaceCrossingEast = 4,   // toward column c + 1
    kPlaceCrossingSouth = 5,  // toward row r + 1
    kPlaceCellKinds = 6,
    kPlaceGate = 100,
};

struct TownCell {
    int column, row;
};

inline constexpr int kRandomDestinationSlots = 30;
inline constexpr int kAntagonistHouses = 3;

extern PlaceList gPlaceList;
extern int gPlaceCount;       // places made by newPlace since the last build began
extern int gTownGraphBuilds;  // builds since program start: whatever caches places rebuilds when it changes
extern Place* gCellGrid[kDistrictCount][kCellsPerSide][kCellsPerSide]
                       [kPlaceCellKinds];  // [district][row][column][kind]
extern TownCell gPubCells[kDistrictCount][kPubsPerDistrict];
extern TownCell gRandomDestinations[kDistrictCount][kRandomDestinationSlots];
extern int gRandomDestinationCounts[kDistrictCount];
extern Place* gPubPlaces[kDistrictCount][kPubsPerDistrict][3];  // kinds 6, 7, 8
extern Place* gAntagonistStartPlaces[kAntagonistHouses][2];     // houses (6,4), (8,2), (9,4) of district 2

// Gate tables, named by the district whose side they stand on and the district
// their road leads to.
extern Place* gGates03[kGateRowCount];
extern Place* gGates30[kGateRowCount];
extern Place* gGates12[kGateRowCount];
extern Place* gGates21[kGateRowCount];
extern Place* gGates01[kGateColumnCount];
extern Place* gGates10[kGateColumnCount];
extern Place* gGates32[kGateColumnCount];
extern Place* gGates23[kGateColumnCount];

// Appends a place with no links to gPlaceList.
Place* newPlace(float x, float y, float z, int column, int row, int kind);
// One direction only; null when either end is missing.
PlaceLink* linkPlace(Place* place, Place* other);

// Fills every table above. A second call first releases the places of the
// previous build (venue places included).
void buildTownGraph();

// The district of the point and the place that stands for it. The district is
// always set; the place is null when the answer is false.
bool placeAt(int x, int z, Place*& place, int& district);

// One of the district's pubs, or district 0's cell (0, 9): route planning keeps
// flight routes out of these.
bool isPubCell(int district, int column, int row);

float groundDistanceSquaredInt(int ax, int az, int bx, int bz);
