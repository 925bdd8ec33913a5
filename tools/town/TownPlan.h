// The town's ground plan, worked out from the town graph and the town's
// fixed geometry: where each building stands, its room and its doors, and
// the open areas the rules need. Buildings stand only where the graph has a
// building place; every line of the walking network keeps a walker's box of
// room on either side, except where it enters its own building by a door.
#pragma once
#include <string>
#include <vector>

#include "tools/level/PlanVisibility.h"
#include "tools/town/TownSites.h"

namespace town {

using level::PlanRect;

// The ground the town covers, inside its wall.
inline constexpr PlanRect kTownArea = {0, -16800, 16700, 0};

inline constexpr double kWallThickness = 8;
// From every line of the network to every wall it does not pass a door of:
// a walker's half box (10) and room to spare.
inline constexpr double kClearance = 12;
// Around the places inside a building: a walker's half box and a little more.
inline constexpr double kSiteMargin = 12;
// Around the rooms where the player triggers something (home, work, the club,
// the gym): the player's half box (14), so that he reaches every point of
// them, and room to spare.
inline constexpr double kRoomMargin = 16;
// Open ground kept around the points where the rules put the player.
inline constexpr double kPointMargin = 48;
inline constexpr double kMinDoorWidth = 80;

enum class Use { House, Pub, Home, Workplace, Hideout, Hall };
enum WallSide { kWestWall, kEastWall, kNorthWall, kSouthWall };  // at x0, x1, z0, z1

// An opening in one wall of one room: z for the west and east walls, x for the others.
struct Door {
    int room;  // 0 the main room, k alcove k - 1
    int side;
    double from, to;
};

// A wall inside a main room that closes off a side room, with its doors.
struct Partition {
    PlanRect wall;
    bool alongZ = false;                           // the wall runs along z (else along x)
    std::vector<std::pair<double, double>> doors;  // along its length
};

struct Building {
    int site = 0;  // in TownSites::buildings and the owner number of its sites
    int district = 0, column = 0, row = 0;
    SitePoint place;
    Use use = Use::House;
    int pub = -1;
    PlanRect interior;              // the main room: its walls' inner faces
    std::vector<PlanRect> alcoves;  // small rooms that open off it over their whole height
    PlanRect footprint;             // the main room with its walls
    std::vector<Door> doors;
    std::vector<int> passing;           // lines that cross the building through its doors
    std::vector<Partition> partitions;  // Draxo's houses: the side rooms
    bool hasCounter = false;
    PlanRect counter;              // the pub's bar counter
    std::vector<PlanRect> barTop;  // the counter's top board, see makeCounter

    // The main room first, then the alcoves; each with its walls.
    std::vector<PlanRect> rooms() const;
    std::vector<PlanRect> outlines() const;
    bool holds(double x, double z) const;  // in one of its rooms
    // Every door in one wall: no straight line passes through the building.
    bool closedThrough() const;
};

enum class AreaUse { Club, Gym, Clear };

struct OpenArea {
    PlanRect rect;
    AreaUse use;
};

struct TownPlan {
    TownSites sites;
    std::vector<Building> buildings;
    std::vector<OpenArea> areas;
};

// False, with the reason, when the town cannot be laid out.
bool planTown(TownPlan& plan, std::string& error);

// Whether the segment meets the closed rectangle; when it does, [t0, t1] is
// the part of it (0 at a, 1 at b) inside.
bool segmentMeets(const SitePoint& a, const SitePoint& b, const PlanRect& r, double& t0, double& t1);

}  // namespace town
