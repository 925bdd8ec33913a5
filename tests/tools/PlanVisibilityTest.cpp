/*
 * Checks plan visibility in three ways: cutting a rectangle by a hole, small layouts with a known
 * answer, and random layouts tested by sampling. Occluders and regions are added first and compute
 * comes last, so that its rows take in the whole layout; the index of a region, counted from 0 in
 * the order of adding, then addresses the rows. The random test holds the rows against its own
 * segment test, crosses, and the last test compares one thread with four.
 */
#include "tools/level/PlanVisibility.h"

#include <gtest/gtest.h>

#include <random>

using level::PlanRect;
using level::PlanVisibility;

namespace {

// Rectangles that do not meet give an intersection with swapped bounds; swapped on both axes, the
// bare product would be positive.
double area(const PlanRect& r) { return r.empty() ? 0 : (r.x1 - r.x0) * (r.z1 - r.z0); }

PlanRect intersection(const PlanRect& a, const PlanRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.z0, b.z0), std::min(a.x1, b.x1), std::min(a.z1, b.z1)};
}

// The parts must miss the hole and each other, and their areas must add up to what is left. For
// the hole over a corner that is 6000 less 20 by 20, so 5600. Shared edges do not count as
// overlap.
TEST(SubtractRect, PartsCoverWhatIsLeftOnceEach) {
    const PlanRect from = {0, 0, 100, 60};
    const PlanRect holes[] = {
        {20, 10, 40, 30},    // inside
        {80, 40, 150, 90},   // over a corner
        {-10, 20, 110, 30},  // across
        {200, 0, 300, 60},   // apart
        {-5, -5, 105, 65},   // over all
        {0, 0, 100, 30},     // the lower half, edge on edge
    };
    for (const PlanRect& hole : holes) {
        std::vector<PlanRect> parts;
        level::subtractRect(from, hole, parts);
        double total = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            total += area(parts[i]);
            EXPECT_FALSE(parts[i].overlaps(hole));
            for (size_t j = i + 1; j < parts.size(); ++j) EXPECT_FALSE(parts[i].overlaps(parts[j]));
        }
        EXPECT_DOUBLE_EQ(total, area(from) - area(intersection(from, hole))) << hole.x0 << " " << hole.z0;
    }
}

TEST(PlanVisibility, AWallBetweenHidesAndAGapInItShows) {
    for (bool gap : {false, true}) {
        PlanVisibility v;
        const int a = v.addRegion({{0, 0, 100, 100}});
        const int b = v.addRegion({{0, 400, 100, 500}});
        const int c = v.addRegion({{300, 0, 400, 100}});  // beside a: the wall does not stand between
        // The gap lies between x = 40 and x = 60, so the line at x = 50 joins a and b.
        if (gap) {
            v.addOccluder({-2000, 200, 40, 300});
            v.addOccluder({60, 200, 2000, 300});
        } else {
            v.addOccluder({-2000, 200, 2000, 300});
        }
        const level::VisibilityRows rows = v.compute(10);
        EXPECT_EQ(rows.get(a, b), gap);
        EXPECT_EQ(rows.get(b, a), gap);
        EXPECT_TRUE(rows.get(a, c));
        EXPECT_TRUE(rows.get(a, a));
    }
}

// Viewpoints are taken at most the spacing apart, so a narrow region such as
// the strip before a door has its viewpoints close together: a wall thinner
// than the spacing still stands between it and what lies behind.
TEST(PlanVisibility, ANarrowRegionKeepsAWallThinnerThanTheSpacing) {
    PlanVisibility v;
    const int strip = v.addRegion({{0, 0, 10, 1}});
    const int behind = v.addRegion({{0, 400, 100, 500}});
    v.addOccluder({-2000, 20, 2000, 100});
    const level::VisibilityRows rows = v.compute(100);
    EXPECT_FALSE(rows.get(strip, behind));
    EXPECT_FALSE(rows.get(behind, strip));
}

// Whether the segment passes through the inside of the rectangle.
bool crosses(double ax, double az, double bx, double bz, const PlanRect& r) {
    // t0 and t1 bound the part of the segment inside the rectangle, as fractions of its length.
    // From (0, 5) to (10, 5) against {4, 0, 6, 10}, x narrows them to 0.4 and 0.6, and z, being
    // parallel, sets no limit.
    double t0 = 0, t1 = 1;
    const double o[2] = {ax, az}, d[2] = {bx - ax, bz - az}, lo[2] = {r.x0, r.z0}, hi[2] = {r.x1, r.z1};
    for (int i = 0; i < 2; ++i) {
        if (std::fabs(d[i]) < 1e-12) {
            if (o[i] <= lo[i] || o[i] >= hi[i]) return false;
            continue;
        }
        double ta = (lo[i] - o[i]) / d[i], tb = (hi[i] - o[i]) / d[i];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta), t1 = std::min(t1, tb);
    }
    // A miss gives a negative difference and a touched corner about 0, so neither counts as
    // blocked.
    return t1 - t0 > 1e-9;
}

// Random streets of rectangles between random blocks: no pair the answer
// hides is joined by any of many sampled sightlines, and some pairs are hidden.
TEST(PlanVisibility, NeverHidesWhatASightlineJoins) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    int hiddenPairs = 0;
    for (int layout = 0; layout < 12; ++layout) {
        PlanVisibility v;
        std::vector<PlanRect> occluders, regions;
        for (int i = 0; i < 14; ++i) {
            const double x = u(rng) * 1800, z = u(rng) * 1800;
            occluders.push_back({x, z, x + 60 + u(rng) * 300, z + 60 + u(rng) * 300});
            v.addOccluder(occluders.back());
        }
        for (int i = 0; i < 10; ++i) {
            const double x = u(rng) * 1900, z = u(rng) * 1900;
            regions.push_back({x, z, x + 20 + u(rng) * 100, z + 20 + u(rng) * 100});
            v.addRegion({regions.back()});
        }
        const level::VisibilityRows rows = v.compute(25, 2);
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b) {
                // A pair wrongly shown goes unnoticed here; the samples can only disprove a hidden
                // one.
                if (rows.get(a, b)) continue;
                ++hiddenPairs;
                for (int k = 0; k < 3000; ++k) {
                    const PlanRect &p = regions[size_t(a)], &q = regions[size_t(b)];
                    const double ax = p.x0 + u(rng) * (p.x1 - p.x0), az = p.z0 + u(rng) * (p.z1 - p.z0);
                    const double bx = q.x0 + u(rng) * (q.x1 - q.x0), bz = q.z0 + u(rng) * (q.z1 - q.z0);
                    bool blocked = false;
                    // Each sample may be blocked by a different occluder. One that starts inside
                    // an occluder counts as blocked too, as regions may lie over the blocks.
                    for (const PlanRect& o : occluders) blocked |= crosses(ax, az, bx, bz, o);
                    ASSERT_TRUE(blocked) << "layout " << layout << ": region " << a << " hidden from " << b
                                         << " though (" << ax << ", " << az << ") sees (" << bx << ", " << bz << ")";
                }
            }
    }
    // Without this floor, an answer that shows every pair would pass with nothing sampled.
    EXPECT_GT(hiddenPairs, 20);
}

TEST(PlanVisibility, RowsDoNotDependOnTheThreads) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1000);
    PlanVisibility v;
    for (int i = 0; i < 20; ++i) {
        const double x = u(rng), z = u(rng);
        v.addOccluder({x, z, x + 80, z + 40});
        v.addRegion({{z, x, z + 50, x + 50}, {x + 100, z, x + 120, z + 30}});
    }
    const level::VisibilityRows one = v.compute(20, 1), many = v.compute(20, 4);
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b) EXPECT_EQ(one.get(a, b), many.get(a, b));
}

}  // namespace
