// The town level's visibility: it must never hide a cluster that a sightline
// reaches from another, and it should hide what the buildings block.
#include <cmath>
#include <random>

#include "tests/tools/town/TownFixture.h"
#include "tools/town/TownLevel.h"
#include "tools/town/TownVisibility.h"
#include "town/TownGeometry.h"
#include "town/TownGraph.h"

using namespace towntest;

namespace {

// The leaves of each cluster, with their boxes in world axes.
struct Clusters {
    struct Box {
        M3tVectorf lo, hi;
    };
    std::vector<std::vector<Box>> boxes;
    std::vector<M3tVectorf> centres;

    explicit Clusters(const GLBsp& l) : boxes(size_t(l.visVectorCount)), centres(size_t(l.visVectorCount)) {
        for (int32_t i = 0; i < l.leaves.count; ++i) {
            const GLBspLeaf& leaf = l.leaves[i];
            if (leaf.cluster < 0 || leaf.cluster >= l.visVectorCount) continue;
            // Converted bounds: the file's y becomes minus z, so z runs from maxs to mins.
            const Box b = {at(leaf.mins[0], leaf.mins[1], leaf.maxs[2]), at(leaf.maxs[0], leaf.maxs[1], leaf.mins[2])};
            if (b.hi.x - b.lo.x < 1 || b.hi.y - b.lo.y < 1 || b.hi.z - b.lo.z < 1) continue;
            boxes[size_t(leaf.cluster)].push_back(b);
        }
        for (size_t c = 0; c < boxes.size(); ++c) {
            double x = 0, z = 0;
            for (const Box& b : boxes[c]) x += (b.lo.x + b.hi.x) / 2, z += (b.lo.z + b.hi.z) / 2;
            if (!boxes[c].empty()) centres[c] = at(x / boxes[c].size(), 0, z / boxes[c].size());
        }
    }

    // A point of the cluster's open space, or false when none was found.
    bool pointIn(const GLBsp& l, int cluster, std::mt19937& rng, M3tVectorf& out) const {
        const std::vector<Box>& list = boxes[size_t(cluster)];
        if (list.empty()) return false;
        std::uniform_real_distribution<float> unit(0, 1);
        for (int tries = 0; tries < 16; ++tries) {
            const Box& b = list[rng() % list.size()];
            out = at(b.lo.x + (b.hi.x - b.lo.x) * unit(rng), b.lo.y + (b.hi.y - b.lo.y) * unit(rng),
                     b.lo.z + (b.hi.z - b.lo.z) * unit(rng));
            const int leaf = l.findLeaf(out.x, out.y, out.z);
            if (leaf >= 0 && l.leaves[leaf].cluster == cluster) return true;
        }
        return false;
    }
};

TEST_F(TownTest, NoSightlineJoinsTwoClustersTheVisibilityHides) {
    GLBsp& l = level();
    const int n = l.visVectorCount;
    const Clusters clusters(l);
    std::vector<std::pair<int, int>> near, far;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            if (l.clusterVisible(a, b) || clusters.boxes[size_t(a)].empty() || clusters.boxes[size_t(b)].empty())
                continue;
            const M3tVectorf& p = clusters.centres[size_t(a)];
            const M3tVectorf& q = clusters.centres[size_t(b)];
            (std::hypot(p.x - q.x, p.z - q.z) < 1500 ? near : far).push_back({a, b});
        }
    // The buildings hide a good part of the town from any one place.
    EXPECT_GT(double(near.size() + far.size()), 0.2 * double(n) * double(n));
    ASSERT_FALSE(near.empty());

    // Dense sightlines between hidden pairs, those close together first
    // (where a door or a gap between houses is most likely missed).
    std::mt19937 rng(20240611);
    int rays = 0, clear = 0;
    for (int k = 0; k < 1600; ++k) {
        const std::vector<std::pair<int, int>>& pool = k % 4 == 3 ? far : near;
        const std::pair<int, int> pair = pool[rng() % pool.size()];
        for (int r = 0; r < 40; ++r) {
            M3tVectorf from, to;
            if (!clusters.pointIn(l, pair.first, rng, from) || !clusters.pointIn(l, pair.second, rng, to)) continue;
            ++rays;
            l.traceRay(from, to);
            if (l.trace.fraction < 1) continue;
            if (++clear <= 10)
                ADD_FAILURE() << "cluster " << pair.first << " does not see " << pair.second << " though (" << from.x
                              << ", " << from.y << ", " << from.z << ") sees (" << to.x << ", " << to.y << ", " << to.z
                              << ")";
        }
    }
    EXPECT_GT(rays, 50000);
    EXPECT_EQ(clear, 0);
}

int clusterAt(const GLBsp& l, double x, double y, double z) {
    const int leaf = l.findLeaf(float(x), float(y), float(z));
    return leaf < 0 ? -1 : l.leaves[leaf].cluster;
}

TEST_F(TownTest, TheHomeIsSeenThroughItsDoorOnly) {
    GLBsp& l = level();
    const int home = clusterAt(l, kHomePosition.x, 60, kHomePosition.z);
    ASSERT_GE(home, 0);
    // The street squares: the clusters at the middles of the squares in the open.
    int streets = 0, seeing = 0;
    for (double x = town::kTownArea.x0 + town::kClusterSide / 2; x < town::kTownArea.x1; x += town::kClusterSide)
        for (double z = town::kTownArea.z0 + town::kClusterSide / 2; z < town::kTownArea.z1; z += town::kClusterSide) {
            bool indoors = false;
            for (const town::Building& b : plan().buildings)
                for (const level::PlanRect& o : b.outlines()) indoors |= o.contains(x, z);
            if (indoors) continue;
            ++streets;
            seeing += l.clusterVisible(clusterAt(l, x, 60, z), home);
        }
    EXPECT_GT(streets, 2000);
    EXPECT_LT(seeing, streets / 3);
    // From the street before its door the home is seen, and the street round the corner.
    const Place* access = gCellGrid[0][9][0][kPlaceAccess];
    ASSERT_NE(access, nullptr);
    const int door = clusterAt(l, access->x, 60, access->z);
    EXPECT_TRUE(l.clusterVisible(door, home));
    EXPECT_TRUE(l.clusterVisible(home, door));
    EXPECT_TRUE(l.clusterVisible(door, clusterAt(l, access->x, 60, access->z + town::kClusterSide)));
    // The air over the roofs sees it all.
    const int sky = clusterAt(l, kHomePosition.x, town::kRoofTop + 100, kHomePosition.z);
    for (int c = 0; c < l.visVectorCount; ++c) EXPECT_TRUE(l.clusterVisible(sky, c) && l.clusterVisible(c, sky)) << c;
}

// From inside the home and the pub by it, the street is seen through the
// door's opening only: a small part of what the street square before the
// door sees, since from deep in the room the opening is narrow.
TEST_F(TownTest, FromInsideTheStreetIsSeenThroughTheDoorsOpeningOnly) {
    GLBsp& l = level();
    const auto seenFrom = [&](int cluster) {
        int seen = 0;
        for (int c = 0; c < l.visVectorCount; ++c) seen += l.clusterVisible(cluster, c);
        return seen;
    };
    const TownRect& bar = kBarStrips[0][0];
    const struct {
        const char* name;
        TownPoint inside;
        const Place* access;
    } rooms[] = {
        {"home", {kHomePosition.x, kHomePosition.z}, gCellGrid[0][9][0][kPlaceAccess]},
        {"pub", {(bar.xFrom + bar.xTo) / 2.0f, (bar.zFrom + bar.zTo) / 2.0f}, gCellGrid[0][8][0][kPlaceAccess]},
    };
    for (const auto& room : rooms) {
        ASSERT_NE(room.access, nullptr) << room.name;
        const int inside = clusterAt(l, room.inside.x, 60, room.inside.z);
        const int door = clusterAt(l, room.access->x, 60, room.access->z);
        ASSERT_GE(inside, 0);
        ASSERT_GE(door, 0);
        EXPECT_TRUE(l.clusterVisible(inside, door) && l.clusterVisible(door, inside)) << room.name;
        EXPECT_LT(seenFrom(inside), seenFrom(door) / 8) << room.name;
    }
}

// Two buildings on open ground. A long hall with doors facing each other in
// its west and east walls is seen through along the line of its doors only;
// a deep room with one door in its north wall sees, from its back, only the
// street ahead of the door, and from by the door more of it.
TEST(TownVisibilityRows, AHallIsSeenThroughInLineWithItsDoorsAndADeepRoomThroughANarrowOpening) {
    town::TownPlan plan;
    town::Building hall;
    hall.interior = {100, -500, 200, 500};
    hall.doors = {{0, town::kWestWall, 140, 160}, {0, town::kEastWall, 140, 160}};
    town::Building deep;
    deep.interior = {1000, 0, 1400, 400};
    deep.doors = {{0, town::kNorthWall, 1190, 1210}};
    plan.buildings = {hall, deep};

    town::TownClusters clusters;
    clusters.buildingClusters = {{0}, {1, 2, 3, 4}};
    clusters.buildingBoxes = {hall.interior};
    for (int k = 0; k < 4; ++k) clusters.buildingBoxes.push_back({1000, 100.0 * k, 1400, 100.0 * (k + 1)});
    clusters.firstStreet = 5;
    clusters.streets = {
        {400, 140, 420, 160},      // east of the hall, in line with its doors
        {-200, 140, -180, 160},    // west of it, in line
        {-200, 300, -180, 320},    // west of it, out of line
        {600, -60, 620, -40},      // north-west of the deep room's door, at a low angle
        {1190, -300, 1210, -280},  // straight ahead of that door
    };
    clusters.sky = 10;
    clusters.count = 11;
    const level::VisibilityRows rows = town::townVisibility(plan, clusters, 1);
    const int east = 5, west = 6, aside = 7, low = 8, ahead = 9, back = 4;
    EXPECT_TRUE(rows.get(east, west) && rows.get(west, east));
    EXPECT_TRUE(rows.get(0, east) && rows.get(0, west));
    EXPECT_FALSE(rows.get(east, aside));
    EXPECT_FALSE(rows.get(aside, east));
    EXPECT_TRUE(rows.get(back, ahead) && rows.get(ahead, back));
    EXPECT_FALSE(rows.get(back, low));
    EXPECT_FALSE(rows.get(low, back));
    EXPECT_TRUE(rows.get(1, low));
}

}  // namespace
