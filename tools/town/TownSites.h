// The points and lines of the town's walking network that the level must
// keep open: the town graph's places and links, and the places and links the
// venues add to it (pub seats and bar lines, the hall, the squares' standing
// places), each with the building whose room holds it.
#pragma once
#include <vector>

struct Place;

namespace town {

struct SitePoint {
    double x = 0, z = 0;
};

// A building of the graph: its building place (kind 0) and cell.
struct BuildingSite {
    const Place* place = nullptr;
    int district = 0, column = 0, row = 0;
    const Place* access = nullptr;  // the cell's access place
    int pub = -1;                   // the pub of its district it is, or -1
    bool hideout = false;           // one of Draxo's houses
    bool hall = false;              // the hall of the indoor places
};

// A place; `building` is the index of the building whose room holds it, -1 outdoors.
struct Site {
    SitePoint at;
    int building = -1;
};

struct SiteLine {
    SitePoint a, b;
    int buildingA = -1, buildingB = -1;
    bool required = true;  // false: the venue links it only where the level leaves the line clear

    bool ownedBy(int building) const { return building >= 0 && (buildingA == building || buildingB == building); }
};

struct TownSites {
    std::vector<BuildingSite> buildings;
    std::vector<Site> sites;
    std::vector<SiteLine> lines;
};

// Builds the town graph and gathers everything above from it.
TownSites gatherSites();

}  // namespace town
