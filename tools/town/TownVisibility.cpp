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

// A rectangle in a door's own axes: u along its wall, v outward from the
// wall's outer face.
struct DoorFrame {
    const Door& door;
    PlanRect outline;

    PlanRect map(const PlanRect& r) const {
        switch (door.side) {
            case kWestWall:
                return {r.z0, outline.x0 - r.x1, r.z1, outline.x0 - r.x0};
            case kEastWall:
                return {r.z0, r.x0 - outline.x1, r.z1, r.x1 - outline.x1};
            case kNorthWall:
                return {r.x0, outline.z0 - r.z1, r.x1, outline.z0 - r.z0};
            default:
                return {r.x0, r.z0 - outline.z1, r.x1, r.z1 - outline.z1};
        }
    }
};

// Whether a sightline from some point of a room's cell may leave through the
// door and reach the target. Beyond the wall every such line keeps within
// the wedge bounded by the steepest lines from the cell past the opening's
// two ends; the walls of the doorway only narrow it further.
bool throughDoor(const Building& b, const Door& d, const PlanRect& cell, const PlanRect& target) {
    const DoorFrame frame{d, b.outlines()[size_t(d.room)]};
    const PlanRect c = frame.map(cell), t = frame.map(target);
    // x is along the wall and z outward in the mapped rectangles.
    const double near = -c.z1, far = -c.z0;
    if (near <= 0) return true;  // a cell beside the wall's line: no wedge
    if (t.z1 < 0) return false;
    const double low = d.from - c.x1, high = d.to - c.x0;
    const double lowSlope = low / (low < 0 ? near : far), highSlope = high / (high > 0 ? near : far);
    // The depths within the target where the wedge meets its width:
    // d.from + lowSlope * depth <= t.x1 and d.to + highSlope * depth >= t.x0.
    double lo = std::max(0.0, t.z0), hi = t.z1;
    auto keep = [&](double a, double slope) {  // a + slope * depth <= 0
        if (slope > 0)
            hi = std::min(hi, -a / slope);
        else if (slope < 0)
            lo = std::max(lo, -a / slope);
        else if (a > 0)
            hi = -1;
    };
    keep(d.from - t.x1, lowSlope);
    keep(t.x0 - d.to, -highSlope);
    return lo <= hi + 1e-6;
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
    // A viewer in a doorway sees out only across the building's mouths, and
    // from a room's cell only what lies also within the wedge through the door.
    const std::vector<std::vector<PlanRect>> mouthRects = [&] {
        std::vector<std::vector<PlanRect>> out;
        for (const Building& b : plan.buildings) out.push_back(doorMouths(b));
        return out;
    }();
    for (size_t i = 0; i < plan.buildings.size(); ++i) {
        const Building& b = plan.buildings[i];
        for (size_t k = 0; k < mouths[i].size(); ++k) {
            const int m = mouths[i][k];
            const Door& door = b.doors[k];
            for (int e : entries[i]) addOutdoors(first + e, m);
            for (int c : clusters.buildingClusters[i]) {
                const PlanRect& cell = clusters.buildingBoxes[size_t(c)];
                for (int s = 0; s < streetCount; ++s)
                    if (outdoors.get(m, s) && throughDoor(b, door, cell, clusters.streets[size_t(s)]))
                        rows.set(c, first + s);
                // The rooms of another building are seen across both mouths.
                for (size_t j = 0; j < plan.buildings.size(); ++j) {
                    if (j == i) continue;
                    bool sees = false;
                    for (size_t w = 0; w < mouths[j].size() && !sees; ++w)
                        sees = outdoors.get(m, mouths[j][w]) && throughDoor(b, door, cell, mouthRects[j][w]);
                    if (sees)
                        for (int o : clusters.buildingClusters[j]) rows.set(c, o);
                }
            }
        }
        for (int c : clusters.buildingClusters[i]) {
            for (int e : entries[i]) rows.set(c, first + e);
            for (int o : clusters.buildingClusters[i]) rows.set(c, o);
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
