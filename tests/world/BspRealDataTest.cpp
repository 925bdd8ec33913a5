// The loader and the collision on real maps no one here wrote: Debian's
// OpenArena packages. Skipped when they are not installed, except under CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/DRZipFile.h"
#include "platform/Headless.h"
#include "tests/support/Offscreen.h"
#include "tests/world/RealMaps.h"
#include "world/GLBsp.h"
#include "world/GLBspBezierPatch.h"
#include "world/GLBspLoader.h"

namespace {

// The one spawn point of these maps with nothing under it for 784 units: a
// stray start of a deathmatch map.
// Whether a curved face lies under the point within 512 units: the level's
// collision knows brushes only, so such a floor is no floor to it.
bool patchUnder(const GLBsp& level, const M3tVectorf& p) {
    for (int f = 0; f < level.faces.count; ++f) {
        const auto* patch = dynamic_cast<const GLBspPatch*>(level.faces.at(f));
        for (int k = 0; patch && k < patch->pieceCount; ++k) {
            float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
            for (const float* c : patch->pieces[k].controls)
                for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
            if (lo[0] <= p.x && p.x <= hi[0] && lo[2] <= p.z && p.z <= hi[2] && lo[1] <= p.y && hi[1] >= p.y - 512)
                return true;
        }
    }
    return false;
}

bool isKnownFloating(const std::string& map, const M3tVectorf& p) {
    return map == "maps/oa_bases7.bsp" && p.x == 1920 && p.y == 592 && p.z == 0;
}

// Every map loads; from each spawn point a ray straight down meets a floor
// within 512 units, and a box dropped there comes to rest on it.
TEST(BspRealData, EveryMapLoadsAndItsSpawnPointsStandOnFloors) {
    const std::vector<realmaps::MapEntry> maps = realmaps::allMaps();
    if (maps.empty()) {
        if (std::getenv("CI")) FAIL() << "no maps under " << realmaps::folder() << " (CI installs them)";
        GTEST_SKIP() << "no game data under " << realmaps::folder();
    }
    test::OffscreenContext context(16, 16);
    ASSERT_TRUE(context.ok());
    pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});  // textures that fail to decode

    const M3tVectorf box(10, 10, 10);
    int withoutStart = 0, shortGrid = 0, spawns = 0, onPatches = 0;
    for (const realmaps::MapEntry& map : maps) {
        SCOPED_TRACE(map.archive + ": " + map.name);
        DRZipFile zip(map.archive.c_str());
        ASSERT_TRUE(zip.readEntry(map.name.c_str()));
        const std::vector<M3tVectorf> points = realmaps::spawnPoints(zip.entryData, zip.entrySize);
        zip.closeEntry(true);
        GLBspLoader loader(zip, 2.5f, nullptr);
        std::unique_ptr<GLBsp> level(loader.load(map.name.c_str()));
        ASSERT_TRUE(level) << loader.failure();
        withoutStart += level->playerStarts.count == 0;
        shortGrid += level->gridCells.count != level->gridCount[0] * level->gridCount[1] * level->gridCount[2];
        EXPECT_FALSE(points.empty());

        for (const M3tVectorf& spawn : points) {
            ++spawns;
            const bool floating = isKnownFloating(map.name, spawn);
            level->traceRay(spawn, spawn - M3tVectorf(0, 512, 0));
            if (floating) {
                EXPECT_EQ(level->trace.fraction, 1.0f);
                continue;
            }
            if (level->trace.fraction == 1.0f && patchUnder(*level, spawn)) {
                ++onPatches;
                continue;
            }
            ASSERT_LT(level->trace.fraction, 1.0f) << "no floor under " << spawn.x << " " << spawn.y << " " << spawn.z;
            const float floor = level->trace.end.y;

            M3tVectorf p = spawn;
            for (int i = 0; i < 100; ++i) {
                const M3tVectorf before = p;
                M3tVectorf v(0, -8, 0);
                level->stepSlideMove(p, v, box);
                if (p.x == before.x && p.y == before.y && p.z == before.z) break;
            }
            const M3tVectorf rested = p;
            M3tVectorf v(0, -8, 0);
            level->stepSlideMove(p, v, box);
            EXPECT_NEAR(p.x, rested.x, 1e-3f);
            EXPECT_NEAR(p.y, rested.y, 1e-3f);
            EXPECT_NEAR(p.z, rested.z, 1e-3f);
            // It stands on walkable ground, at most a step above or below where the
            // ray met the floor (the box is wider than the ray; on slopes it slides).
            level->traceBox(p, p - M3tVectorf(0, 1, 0), box);
            EXPECT_LT(level->trace.fraction, 0.01f);
            EXPECT_GE(level->trace.normal.y, 0.7f);
            EXPECT_NEAR(p.y - box.y, floor, 24.0f) << spawn.x << " " << spawn.y << " " << spawn.z;

            level->lookupLightCell(spawn.x, spawn.y, spawn.z);
            GLCamera* none = nullptr;
            level->isPointVisible(none, spawn.x, spawn.y, spawn.z);
        }
    }
    std::printf(
        "%zu maps, %d spawn points (%d over curved floors only); %d maps without \"info_player_start\", %d with "
        "fewer light volumes than cells\n",
        maps.size(), spawns, onPatches, withoutStart, shortGrid);
}

}  // namespace
