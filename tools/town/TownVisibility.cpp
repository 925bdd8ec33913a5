#include "tools/town/TownVisibility.h"

namespace town {

using level::PlanRect;
using level::VisibilityRows;

std::vector<PlanRect> doorPassages(const Building& b) {
    std::vector<PlanRect> out;
    const std::vector<PlanRect> outlines = b.outlines();
    const double t = kWallThickness;
    for (const Door& d : b.doors) {
        const PlanRect& o = outlines[size_t(d.room)];
        switch (d.side) {
            case kWestWall:
                out.push_back({o.x0, d.from, o.x0 + t, d.to});
                break;
            case kEastWall:
                out.push_back({o.x1 - t, d.from, o.x1, d.to});
                break;
            case kNorthWall:
                out.push_back({d.from, o.z0, d.to, o.z0 + t});
                break;
            default:
                out.push_back({d.from, o.z1 - t, d.to, o.z1});
                break;
        }
    }
    return out;
}

VisibilityRows townVisibility(const TownPlan& plan, const TownClusters& clusters, int threads) {
    // Buildings that no straight line passes through stand in the way;
    // the others are seen through, as if they were open ground.
    std::vector<PlanRect> occluders;
    for (const Building& b : plan.buildings)
        if (b.closedThrough())
            for (const PlanRect& o : b.outlines()) occluders.push_back(o);

    level::PlanVisibility streets;
    for (const PlanRect& s : clusters.streets) {
        std::vector<PlanRect> parts = {s};
        for (const PlanRect& o : occluders) {
            std::vector<PlanRect> next;
            for (const PlanRect& p : parts) level::subtractRect(p, o, next);
            parts = std::move(next);
        }
        streets.addRegion(parts);
    }
    for (const PlanRect& o : occluders) streets.addOccluder(o);
    const VisibilityRows outdoors = streets.compute(kViewpointSpacing, threads);

    // Each building's street squares at its way in: those at its doors, or
    // every square it stands on when it is seen through.
    const int n = clusters.count, first = clusters.firstStreet;
    const int streetCount = int(clusters.streets.size());
    std::vector<std::vector<int>> entries(plan.buildings.size());
    for (size_t i = 0; i < plan.buildings.size(); ++i) {
        const Building& b = plan.buildings[i];
        const std::vector<PlanRect> ways = b.closedThrough() ? doorPassages(b) : b.outlines();
        for (int s = 0; s < streetCount; ++s)
            for (const PlanRect& w : ways)
                if (clusters.streets[size_t(s)].touches(w)) {
                    entries[i].push_back(s);
                    break;
                }
    }

    VisibilityRows rows(n);
    auto addOutdoors = [&](int row, int street) {
        for (int s = 0; s < streetCount; ++s)
            if (outdoors.get(street, s)) rows.set(row, first + s);
    };
    for (int s = 0; s < streetCount; ++s) addOutdoors(first + s, s);
    // From a door a viewer sees what is seen from any square of the door.
    for (size_t i = 0; i < plan.buildings.size(); ++i)
        for (int e : entries[i]) {
            for (int f : entries[i]) addOutdoors(first + e, f);
            for (int c : clusters.buildingClusters[i]) {
                rows.set(c, first + e);
                addOutdoors(c, e);
            }
        }
    for (size_t i = 0; i < plan.buildings.size(); ++i)
        for (int c : clusters.buildingClusters[i])
            for (int d : clusters.buildingClusters[i]) rows.set(c, d);

    // Whoever sees a way into a building sees into it.
    const VisibilityRows before = rows;
    for (int r = 0; r < n; ++r)
        for (size_t i = 0; i < plan.buildings.size(); ++i) {
            bool reaches = false;
            for (int e : entries[i]) reaches |= before.get(r, first + e);
            if (!reaches) continue;
            for (int e : entries[i]) rows.set(r, first + e);
            for (int c : clusters.buildingClusters[i]) rows.set(r, c);
        }

    // The air over the roofs sees everything and is seen from everywhere.
    for (int r = 0; r < n; ++r) {
        rows.set(r, clusters.sky);
        rows.set(clusters.sky, r);
        rows.set(r, r);
    }
    // A sightline runs both ways.
    VisibilityRows out = rows;
    for (int a = 0; a < n; ++a)
        for (int c = 0; c < n; ++c)
            if (rows.get(c, a)) out.set(a, c);
    return out;
}

}  // namespace town
