// Every real map no one here wrote (Debian's OpenArena packages) drawn by the
// world pass with its textures at 640 x 480: from its first spawn point, and
// from every spawn point once with the visibility data and once without.
// Skipped when they are not installed, except under CI.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/world/RealMapView.h"
#include "tests/world/RealMaps.h"
#include "tests/world/SpawnView.h"

namespace {

using realmaps::TexturedMapView;
constexpr int kWidth = TexturedMapView::kWidth, kHeight = TexturedMapView::kHeight;
// The one picture kept for a person to look at.
const char* const kShownMap = "maps/oa_dm1.bsp";

using realmaps::mapLabel;

bool sameColour(const test::Rgba& a, const test::Rgba& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Where a map's own visibility data hides what is in plain view: from the
// viewer's cluster, slivers of these clusters far off through a gap (the two
// bases of one map, mirrored).
struct DataHole {
    const char* archive;  // the archive's file name
    const char* map;
    int32_t viewer;
    std::set<int32_t> clusters;
};
const DataHole kDataHoles[] = {
    {"pak1-maps.pk3", "maps/ctf_compromise.bsp", 1381, {755, 763}},
    {"pak1-maps.pk3", "maps/ctf_compromise.bsp", 685, {1279, 1299}},
};

// The clusters the map's data is known to hide from the viewer in error.
std::set<int32_t> knownHoles(const realmaps::MapEntry& map, int32_t viewer) {
    const std::string archive = map.archive.substr(map.archive.find_last_of('/') + 1);
    for (const DataHole& hole : kDataHoles)
        if (archive == hole.archive && map.name == hole.map && viewer == hole.viewer) return hole.clusters;
    return {};
}

class RealMapDraw : public ::testing::TestWithParam<realmaps::MapEntry> {};

TEST_P(RealMapDraw, RendersFromItsFirstSpawnPointWithItsTextures) {
    const realmaps::MapEntry& map = GetParam();
    TexturedMapView view(map);
    ASSERT_TRUE(view.ok()) << view.failure();
    if (view.texturesOpen()) {
        int32_t textured = 0;
        for (int32_t i = 0; i < view.level().textures.count; ++i) textured += view.level().textures.data[i] != nullptr;
        EXPECT_GT(textured, 0) << "no texture found in " << realmaps::textureArchivePath();
    }

    DRZipFile zip(map.archive.c_str());
    realmaps::Spawn spawn;
    ASSERT_TRUE(realmaps::readSpawn(zip, map.name.c_str(), spawn)) << "no spawn point";
    std::set<uint32_t> colours;
    for (const test::Rgba& p : view.draw(spawn)) colours.insert(p.r | p.g << 8 | p.b << 16);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_GT(colours.size(), 1u) << "a picture of one colour";
    if (map.name == kShownMap || colours.size() == 1) {
        EXPECT_FALSE(test::savePicture("RealMap-" + mapLabel(map), kWidth, kHeight).empty());
    }
}

// The visibility data may only hide what the eye cannot see. A pixel that
// differs from the all-visible picture must show there either a surface at
// the same depth (coplanar faces drawn in another order) or one behind a wall
// from the eye: some maps are rooms or islands sealed in by sky, which this
// engine leaves undrawn, so drawing every leaf shows the next region through it.
// Besides, the few holes of the maps' own data listed above.
TEST_P(RealMapDraw, VisibilityHidesOnlyWhatWallsHide) {
    TexturedMapView view(GetParam());
    ASSERT_TRUE(view.ok()) << view.failure();
    std::set<std::tuple<float, float, float, float, float>> seen;
    int index = -1;
    for (const realmaps::Spawn& spawn : view.spawns()) {
        ++index;
        if (!seen.insert({spawn.origin.x, spawn.origin.y, spawn.origin.z, spawn.facing.x, spawn.facing.z}).second)
            continue;
        const std::vector<test::Rgba> all = view.drawAllVisible(spawn);
        const std::vector<float> allDepth = view.depths();
        const std::vector<test::Rgba> culled = view.draw(spawn);
        const std::vector<float> culledDepth = view.depths();
        const GLCamera& camera = view.camera();
        const M3tVectorf eye(camera.m[12], camera.m[13], camera.m[14]);
        const std::set<int32_t> holes = knownHoles(GetParam(), camera.viewerCluster);
        int64_t wrong = 0;
        std::ostringstream first;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t k = size_t(y) * kWidth + size_t(x);
                if (sameColour(all[k], culled[k]) || allDepth[k] == culledDepth[k]) continue;
                const M3tVectorf point = view.surfacePoint(x, y, allDepth[k]);
                if (view.wallBetween(eye, point)) continue;
                const int32_t cluster = view.clusterInFront(eye, point);
                if (holes.count(cluster)) continue;
                if (wrong++ == 0)
                    first << " first at pixel (" << x << ", " << y << "), a surface in cluster " << cluster;
            }
        EXPECT_EQ(wrong, 0) << "spawn " << index << " seen from cluster " << camera.viewerCluster << ": " << wrong
                            << " pixels in plain view hidden by the visibility data;" << first.str();
    }
}

std::string testName(const ::testing::TestParamInfo<realmaps::MapEntry>& info) { return mapLabel(info.param); }

INSTANTIATE_TEST_SUITE_P(Maps, RealMapDraw, ::testing::ValuesIn(realmaps::allMaps()), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealMapDraw);

TEST(RealMapDrawData, IsInstalled) {
    if (!realmaps::allMaps().empty() && !realmaps::textureArchivePath().empty()) return;
    if (std::getenv("CI")) FAIL() << "no maps or textures under " << realmaps::folder() << " (CI installs them)";
    GTEST_SKIP() << "no game data under " << realmaps::folder();
}

}  // namespace
