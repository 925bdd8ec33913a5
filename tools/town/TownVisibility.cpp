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

namespace {
// The parts of a building's walls that every sightline crossing the plan
// meets: a line that passes through the building enters by one door and
// leaves by another in a different wall, and in between it keeps inside the
// box round the two openings; outside those boxes the building stands in the way.
std::vector<PlanRect> blockingParts(const Building& b) {
    const std::vector<PlanRect> passages = doorPassages(b);
    std::vector<PlanRect> holes;
    for (size_t i = 0; i < b.doors.size(); ++i)
        for (size_t j = i + 1; j < b.doors.size(); ++j) {
            const Door &d = b.doors[i], &e = b.doors[j];
            const PlanRect &p = passages[i], &q = passages[j];
            const bool oneWall =
                d.side == e.side && (d.side == kWestWall || d.side == kEastWall ? p.x0 == q.x0 : p.z0 == q.z0);
            if (oneWall) continue;
            holes.push_back({std::min(p.x0, q.x0), std::min(p.z0, q.z0), std::max(p.x1, q.x1), std::max(p.z1, q.z1)});
        }
    std::vector<PlanRect> parts = b.outlines();
    for (const PlanRect& h : holes) {
        std::vector<PlanRect> next;
        for (const PlanRect& p : parts) level::subtractRect(p, h, next);
        parts = std::move(next);
    }
    return parts;
}
}  // namespace

VisibilityRows townVisibility(const TownPlan& plan, const TownClusters& clusters, int threads) {
    std::vector<PlanRect> outlines, occluders;
    for (const Building& b : plan.buildings) {
        for (const PlanRect& o : b.outlines()) outlines.push_back(o);
        for (const PlanRect& o : blockingParts(b)) occluders.push_back(o);
    }

    level::PlanVisibility streets;
    for (const PlanRect& s : clusters.streets) {
        std::vector<PlanRect> parts = {s};
        for (const PlanRect& o : outlines) {
            std::vector<PlanRect> next;
            for (const PlanRect& p : parts) level::subtractRect(p, o, next);
            parts = std::move(next);
        }
        streets.addRegion(parts);
    }
    // A sightline from inside a building leaves it through a door's opening,
    // so it meets the opening's outer edge: the door's mouth, a region of its
    // own, sees whatever a room behind it may see outdoors.
    const int streetCount = int(clusters.streets.size());
    std::vector<std::vector<int>> mouths(plan.buildings.size());
    for (size_t i = 0; i < plan.buildings.size(); ++i)
        for (const PlanRect& m : doorMouths(plan.buildings[i])) mouths[i].push_back(streets.addRegion({m}));
    for (const PlanRect& o : occluders) streets.addOccluder(o);
    const VisibilityRows outdoors = streets.compute(kViewpointSpacing, threads);

    // Each building's ways in: the street squares at its doors.
    const int n = clusters.count, first = clusters.firstStreet;
    std::vector<std::vector<int>> entries(plan.buildings.size());
    for (size_t i = 0; i < plan.buildings.size(); ++i) {
        const std::vector<PlanRect> ways = doorPassages(plan.buildings[i]);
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
    // A viewer in a doorway, or inside, sees out only across the mouths.
    for (size_t i = 0; i < plan.buildings.size(); ++i)
        for (int m : mouths[i]) {
            for (int e : entries[i]) addOutdoors(first + e, m);
            for (int c : clusters.buildingClusters[i]) addOutdoors(c, m);
        }
    for (size_t i = 0; i < plan.buildings.size(); ++i)
        for (int c : clusters.buildingClusters[i]) {
            for (int e : entries[i]) rows.set(c, first + e);
            for (int d : clusters.buildingClusters[i]) rows.set(c, d);
        }

    // The rooms of two buildings see each other when a mouth of one sees a
    // mouth of the other.
    for (size_t i = 0; i < plan.buildings.size(); ++i)
        for (int m : mouths[i])
            for (size_t j = 0; j < plan.buildings.size(); ++j) {
                bool sees = j == i;
                for (int w : mouths[j]) sees |= outdoors.get(m, w);
                if (!sees) continue;
                for (int c : clusters.buildingClusters[i])
                    for (int d : clusters.buildingClusters[j]) rows.set(c, d);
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
