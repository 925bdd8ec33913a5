// The town level: the planned town described to the level writer (floor,
// walls, rooms, roofs, the player's start, clusters and their visibility,
// the light) and written as "maps/kob_full_map.bsp".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/level/LevelBuilder.h"
#include "tools/town/TownPlan.h"

namespace town {

inline constexpr const char* kTownMapName = "maps/kob_full_map.bsp";

// Heights, in world units above the floor (which lies at 0).
inline constexpr double kFloorDepth = 32;
inline constexpr double kDoorHeight = 128;
inline constexpr double kCeilingHeight = 224;  // the rooms' ceilings
inline constexpr double kWallTop = 240;
inline constexpr double kRoofTop = 256;
// The counter and its top board. A walker's box (up to 40 at his walking
// height of 30) and the sightlines at 30 and 60 pass under and over the part
// of the board that reaches out over the seats; the standing player's box
// (up to 57) meets its edge.
inline constexpr double kCounterHeight = 42;
inline constexpr double kBarTopHeight = 48;
inline constexpr double kTownWallHeight = 320;
inline constexpr double kTownWallThickness = 64;
inline constexpr double kPlayerStartHeight = 30;
// The signs' boards: over the doors, and on a post by the gym and the club.
inline constexpr double kSignWidth = 112, kSignHeight = 56, kSignFoot = kDoorHeight + 8;
inline constexpr double kPostSignWidth = 64, kPostSignFoot = 140;
// The post under the sign, and how far it stands out from its open ground.
inline constexpr double kPostHalfWidth = 3, kPostStep = 24;

// Street clusters are squares of this side over the town's ground.
inline constexpr double kClusterSide = 350;

// Rooms are cut into cells of at most this side, a cluster each.
inline constexpr double kRoomCellSide = 200;

// Where the town's clusters are: one per room cell of each building, then the
// street squares, then the air over the roofs.
struct TownClusters {
    std::vector<std::vector<int>> buildingClusters;  // per building
    std::vector<level::PlanRect> buildingBoxes;      // per building cluster, in order
    int firstStreet = 0;
    std::vector<level::PlanRect> streets;
    int sky = 0;
    int count = 0;
};

// Describes the plan to the builder; false with the reason when the builder
// refuses a part of it.
bool describeTown(const TownPlan& plan, level::LevelBuilder& builder, TownClusters& clusters, std::string& error);

struct TownLevelOptions {
    int threads = 0;  // 0: as many as the machine has, at most 8
};

// Plans, describes and builds the town level in the 17-lump layout.
bool compileTown(std::vector<uint8_t>& bytes, std::string& error, const TownLevelOptions& options = {});

}  // namespace town
