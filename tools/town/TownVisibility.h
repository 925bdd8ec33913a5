// Which cluster of the town level may see which. Buildings hide what lies
// behind them but for the lines through two of their doors; a room's cell is
// seen through the doors, within the wedge each opening leaves it; the air
// over the roofs sees and is seen from everywhere.
#pragma once

#include "tools/level/PlanVisibility.h"
#include "tools/town/TownLevel.h"
#include "tools/town/TownPlan.h"

namespace town {

// Viewpoints on the streets are taken this far apart.
inline constexpr double kViewpointSpacing = 50;

level::VisibilityRows townVisibility(const TownPlan& plan, const TownClusters& clusters, int threads = 0);

// The openings of a building's doors through its walls.
std::vector<level::PlanRect> doorPassages(const Building& b);
// The strips just outside them, as wide as each door.
std::vector<level::PlanRect> doorMouths(const Building& b);

}  // namespace town
