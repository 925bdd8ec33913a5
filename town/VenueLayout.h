// Where the venues put their places: offsets from the town graph's place each
// venue is anchored at. The venue records add these places to the graph, and
// the town level keeps the floor open under them.
#pragma once

#include "town/TownGeometry.h"

// A venue place relative to its anchor, the way its occupant faces and its kind.
struct VenueSlot {
    float dx, dz;
    float facing[3];
    int kind;
};

struct VenueSite {
    int district, column, row;
};

// ---- squares: three standing places by a cell's kind-3 crossing ------------

inline constexpr int kSpotGroupCount = 10;
inline constexpr VenueSite kSpotGroupSites[kSpotGroupCount] = {
    {3, 5, 10}, {3, 4, 5}, {3, 0, 6}, {3, 1, 1}, {1, 2, 9}, {1, 5, 9}, {1, 6, 2}, {2, 6, 8}, {2, 9, 6}, {2, 8, 9},
};
inline constexpr int kSpotGroupSlotCount = 3;
inline constexpr VenueSlot kSpotGroupSlots[kSpotGroupSlotCount] = {
    {0, 0, {1, 0, 1}, 6},
    {70, 0, {-1, 0, 1}, 7},
    {35, 35, {0, 0, -1}, 8},
};

// ---- the hall: twenty places in two rows beyond a building's access place ---

inline constexpr VenueSite kIndoorSpotsSite = {1, 6, 3};
inline constexpr int kIndoorSpotRows = 2;
inline constexpr int kIndoorSpotsPerRow = 10;
inline constexpr float kIndoorSpotRowX[kIndoorSpotRows] = {700, 500};  // slots 0-9, then 10-19
inline constexpr float kIndoorSpotZ[kIndoorSpotsPerRow] = {-300, 300, -250, 250, -200, 200, -150, 100, -100, 50};
inline constexpr int kIndoorSpotKinds[kIndoorSpotsPerRow] = {6, 7, 8, 7, 8, 7, 8, 7, 8, 7};

// ---- pubs -----------------------------------------------------------------

// The pub's places are laid out from X = access x + kPubLayoutX + the pub's
// shift and from the access place's z.
inline constexpr float kPubLayoutX = 255;
inline constexpr int kPubShifts[kDistrictCount][kPubsPerDistrict] = {
    {-7, 14, 17},
    {13, 33, 33},
    {-7, -20, -19},
    {5, -10, 9},
};

inline constexpr int kPubSeatCount = 8;
inline constexpr VenueSlot kPubSeats[kPubSeatCount] = {
    {0, -200, {1, 0, 0}, 6}, {0, -160, {1, 0, 0}, 7},   {0, -120, {1, 0, 0}, 8},    {0, -80, {1, 0, 0}, 9},
    {0, -40, {1, 0, 0}, 10}, {100, 100, {1, 0, 1}, 11}, {150, 125, {-1, 0, 0}, 12}, {100, 150, {1, 0, -1}, 13},
};

// Behind the bar: the barman's places, then the door, corner and counter
// places that close the bar line (corner - door - bar 0 ... bar 7 - counter).
inline constexpr int kPubBarPlaceCount = 8;
inline constexpr VenueSlot kPubBarPlaces[kPubBarPlaceCount] = {
    {50, -200, {-1, 0, 0}, 20}, {50, -160, {-1, 0, 0}, 21}, {50, -120, {-1, 0, 0}, 22},   {50, -80, {-1, 0, 0}, 23},
    {50, -40, {-1, 0, 0}, 24},  {125, 100, {-1, 0, 1}, 25}, {125, 100, {0.5f, 0, 1}, 26}, {125, 100, {-1, 0, 1}, 27},
};
inline constexpr VenueSlot kPubDoorPlace = {25, -250, {0, 0, 0}, 28};
inline constexpr float kPubDoorZDistrict0Pub1 = -230;  // the one pub whose door place stands nearer
inline constexpr VenueSlot kPubCornerPlace = {-75, -180, {0, 0, 0}, 29};
inline constexpr VenueSlot kPubCounterPlace = {175, -80, {0, 0, 0}, 30};
