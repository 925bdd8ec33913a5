#include "tools/town/TownVisibility.h"

namespace town {

using level::PlanRect;
using level::VisibilityRows;

namespace {
constexpr double kMouthDepth = 1;
}  // namespace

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

std::vector<PlanRect> doorMouths(const Building& b) {
    std::vector<PlanRect> out;
    const std::vector<PlanRect> outlines = b.outlines();
    for (const Door& d : b.doors) {
        const PlanRect& o = outlines[size_t(d.room)];
        switch (d.side) {
            case kWestWall:
                out.push_back({o.x0 - kMouthDepth, d.from, o.x0, d.to});
                break;
            case kEastWall:
                out.push_back({o.x1, d.from, o.x1 + kMouthDepth, d.to});
                break;
            case kNorthWall:
                out.push_back({d.from, o.z0 - kMouthDepth, d.to, o.z0});
                break;
            default:
                out.push_back({d.from, o.z1, d.to, o.z1 + kMouthDepth});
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
    // A sightline from inside a closed building leaves it through a door's
    // opening, so it meets the opening's outer edge: the door's mouth, a
    // region of its own, sees whatever a room behind it may see outdoors.
    const int streetCount = int(clusters.streets.size());
    std::vector<std::vector<int>> mouths(plan.buildings.size());
    for (size_t i = 0; i < plan.buildings.size(); ++i)
        if (plan.buildings[i].closedThrough())
            for (const PlanRect& m : doorMouths(plan.buildings[i])) mouths[i].push_back(streets.addRegion({m}));
    for (const PlanRect& o : occluders) streets.addOccluder(o);
    const VisibilityRows outdoors = streets.compute(kViewpointSpacing, threads);

    // Each building's ways in: the street squares at its doors, or every
    // square it stands on when it is seen through; and a closed building's
    // door mouths.
    const int n = clusters.count, first = clusters.firstStreet;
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
    auto addOutdoors = [&](int row, int region) {
        for (int s = 0; s < streetCount; ++s)
            if (outdoors.get(region, s)) rows.set(row, first + s);
    };
    for (int s = 0; s < streetCount; ++s) addOutdoors(first + s, s);
    // From a door's square a viewer sees what is seen from any square of the
    // door; from inside a closed building, what its mouths see, and a
    // building seen through is open ground.
    for (size_t i = 0; i < plan.buildings.size(); ++i)
        for (int e : entries[i]) {
            for (int f : entries[i]) addOutdoors(first + e, f);
            for (int c : clusters.buildingClusters[i]) {
                rows.set(c, first + e);
                if (mouths[i].empty()) addOutdoors(c, e);
            }
        }
    for (size_t i = 0; i < plan.buildings.size(); ++i) {
        for (int m : mouths[i])
            for (int c : clusters.buildingClusters[i]) addOutdoors(c, m);
        for (int c : clusters.buildingClusters[i])
            for (int d : clusters.buildingClusters[i]) rows.set(c, d);
    }

    // Whoever sees a way into a building sees into it: a street square that
    // a mouth sees, or one of the squares of a building seen through; and
    // the rooms of a building whose mouth sees it.
    const VisibilityRows before = rows;
    for (size_t i = 0; i < plan.buildings.size(); ++i) {
        std::vector<int> ways;
        if (mouths[i].empty())
            for (int e : entries[i]) ways.push_back(first + e);
        for (int r = 0; r < n; ++r) {
            bool reaches = false;
            for (int w : ways) reaches |= before.get(r, w);
            if (!reaches) continue;
            for (int w : ways) rows.set(r, w);
            for (int c : clusters.buildingClusters[i]) rows.set(r, c);
        }
        for (int m : mouths[i])
            for (size_t j = 0; j < plan.buildings.size(); ++j) {
                bool sees = j == i;
                for (int w : mouths[j]) sees |= outdoors.get(m, w);
                if (mouths[j].empty())
                    for (int e : entries[j]) sees |= outdoors.get(m, e);
                if (!sees) continue;
                for (int c : clusters.buildingClusters[i])
                    for (int d : clusters.buildingClusters[j]) rows.set(c, d);
            }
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
