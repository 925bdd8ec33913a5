// What the level's occluders hide: a box wholly behind one opaque brush is
// left out, one seen past the brush's edge or only behind two brushes
// together is kept, and a brush that is not drawn opaque hides nothing. The
// picture with the hiding is the picture without it, on generated levels with
// crates standing about and on every real map with a crate at each spawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/GLCamera.h"
#include "core/GLHeaders.h"
#include "core/GLObject.h"
#include "tests/support/Crate.h"
#include "tests/world/LevelWorldFixture.h"
#include "tests/world/RealMapView.h"
#include "tools/fixtures/ImageFixtures.h"
#include "world/GLBsp.h"

using level::LevelBuilder;
using level::Material;
using level::Vec3;

namespace {

using test::Crate;

constexpr const char* kWall = "textures/base/wall";
constexpr const char* kGlass = "textures/base/glass";

// The four ways the wall in the room may be made.
enum Wall { ONE_BRUSH, TWO_HALVES, GLASS, UNDRAWN, CLIP_ONLY };

// A room 1024 units square and 256 high; across it at x = 400 a wall 16
// thick from z = 300 to 700, 200 high unless told: one brush, two halves
// meeting at z = 500, or one brush that hides nothing.
void describeRoom(LevelBuilder& b, Wall wall, double top = 200) {
    Material plain;
    plain.texture = kWall;
    plain.lightmap = b.addLightmap(128, 128, 128);
    test::addRoom(b, {0, 0, 0}, {1024, 256, 1024}, plain);
    Material m = plain;
    if (wall == GLASS) m.texture = kGlass;
    if (wall == UNDRAWN) m.surfaceFlags = level::kSurfaceNoDraw;
    if (wall == CLIP_ONLY) m.contents = level::kContentsPlayerClip;
    if (wall == TWO_HALVES) {
        b.addBox({400, 0, 300}, {416, top, 500}, m);
        b.addBox({400, 0, 500}, {416, top, 700}, m);
    } else {
        b.addBox({400, 0, 300}, {416, top, 700}, m);
    }
    b.omitVisibility();
}

std::vector<fixtures::ZipEntry> pictures() {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), {90, 200, 255, 128});
    return {test::picture(kWall, 160, 150, 140),
            {std::string(kGlass) + ".tga", fixtures::makeTgaTrueColour(4, 4, 32, rgba), true}};
}

class Occlusion : public test::LevelWorldTest {
protected:
    // The frame with and without the hiding: the same to the bit.
    void expectTheSamePicture(GLBsp& level, const std::string& what) {
        level.hideBehindOccluders = true;
        world.render(&camera());
        const std::vector<test::Rgba> on = test::readPixels(kSize, kSize);
        level.hideBehindOccluders = false;
        world.render(&camera());
        const std::vector<test::Rgba> off = test::readPixels(kSize, kSize);
        level.hideBehindOccluders = true;
        EXPECT_EQ(std::memcmp(on.data(), off.data(), on.size() * sizeof(test::Rgba)), 0) << what;
    }
};

TEST_F(Occlusion, ABoxIsLeftOutOnlyWhollyBehindOneOpaqueBrush) {
    struct Case {
        const char* label;
        Wall wall;
        M3tVectorf eye, centre;
        float half;
        bool hidden;
    };
    const Case cases[] = {
        {"behind the wall", ONE_BRUSH, {100, 64, 500}, {600, 50, 500}, 20, true},
        {"partly past the wall's end", ONE_BRUSH, {100, 64, 500}, {600, 50, 780}, 40, false},
        {"past the wall's end", ONE_BRUSH, {100, 64, 500}, {600, 50, 880}, 20, false},
        {"in front of the wall", ONE_BRUSH, {100, 64, 500}, {300, 50, 500}, 20, false},
        {"over the wall's top", ONE_BRUSH, {100, 180, 500}, {600, 220, 500}, 20, false},
        {"behind the two halves together", TWO_HALVES, {100, 64, 500}, {600, 50, 500}, 20, false},
        {"behind one of the halves", TWO_HALVES, {100, 64, 500}, {600, 50, 620}, 20, true},
        {"behind glass", GLASS, {100, 64, 500}, {600, 50, 500}, 20, false},
        {"behind a wall not drawn", UNDRAWN, {100, 64, 500}, {600, 50, 500}, 20, false},
        {"behind a clip brush", CLIP_ONLY, {100, 64, 500}, {600, 50, 500}, 20, false},
        {"the eye nearer the wall than the near plane reaches",
         ONE_BRUSH,
         {398.5f, 64, 500},
         {600, 50, 500},
         20,
         false},
        {"the eye just clear of the wall", ONE_BRUSH, {396, 64, 500}, {600, 50, 500}, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LevelBuilder b;
        describeRoom(b, c.wall);
        GLBsp* level = load(b, pictures());
        ASSERT_TRUE(level);
        place(c.eye, {1, 0, 0});
        Crate* crate = new Crate(c.centre, c.half, 250);
        world.addObject(crate);
        world.render(&camera());
        EXPECT_EQ(level->isObjectHidden(&camera(), crate), c.hidden);
        expectTheSamePicture(*level, c.label);
    }
}

// The leaves behind a wall up to the ceiling go unsent, and the faces they alone hold with them.
TEST_F(Occlusion, LeavesBehindTheWallAreNotDrawn) {
    LevelBuilder b;
    describeRoom(b, ONE_BRUSH, 256);
    GLBsp* level = load(b, pictures());
    ASSERT_TRUE(level);
    place({100, 64, 500}, {1, 0, 0});
    auto shown = [&](bool hiding) {
        level->hideBehindOccluders = hiding;
        world.render(&camera());
        int n = 0;
        for (int32_t s = 0; s < level->leafOrder.count; ++s) n += level->leafOrder[s] > 0;
        return n;
    };
    const int all = shown(false), left = shown(true);
    EXPECT_GT(left, 0);
    EXPECT_LT(left, all);
    expectTheSamePicture(*level, "leaves");
}

// Every real map from each of its spawn points, with a crate standing on
// every spawn point: the same colours and depths with the hiding as without.
class RealMapOcclusion : public ::testing::TestWithParam<realmaps::MapEntry> {};

TEST_P(RealMapOcclusion, HidesNothingThatShows) {
    if (realmaps::textureArchivePath().empty()) {
        if (std::getenv("CI")) FAIL() << "no texture archive (CI installs it)";
        GTEST_SKIP() << "no texture archive";
    }
    realmaps::TexturedMapView view(GetParam(), 320, 240);
    ASSERT_TRUE(view.ok()) << view.failure();
    GLBsp& level = view.level();
    std::set<std::tuple<float, float, float>> placed;
    for (const realmaps::Spawn& spawn : view.spawns())
        if (placed.insert({spawn.origin.x, spawn.origin.y, spawn.origin.z}).second)
            view.world().addObject(new Crate(spawn.origin + M3tVectorf(0, 16, 0), 16, 250));
    int index = -1, hidden = 0;
    for (const realmaps::Spawn& spawn : view.spawns()) {
        ++index;
        level.hideBehindOccluders = false;
        const std::vector<test::Rgba> off = view.draw(spawn);
        const std::vector<float> offDepth = view.depths();
        level.hideBehindOccluders = true;
        const std::vector<test::Rgba> on = view.draw(spawn);
        const std::vector<float> onDepth = view.depths();
        size_t colours = 0, depths = 0;
        for (size_t k = 0; k < on.size(); ++k) {
            colours += std::memcmp(&on[k], &off[k], sizeof on[k]) != 0;
            depths += std::memcmp(&onDepth[k], &offDepth[k], sizeof(float)) != 0;
        }
        EXPECT_EQ(colours, 0u) << "spawn " << index << ": colours differ";
        EXPECT_EQ(depths, 0u) << "spawn " << index << ": depths differ";
        for (int i = 0; i < view.world().opaqueObjects.count; ++i)
            hidden += level.isObjectHidden(&view.camera(), view.world().opaqueObjects.data[i]);
    }
    RecordProperty("crates_hidden", std::to_string(hidden));
}

std::string testName(const ::testing::TestParamInfo<realmaps::MapEntry>& info) {
    return realmaps::mapLabel(info.param);
}

INSTANTIATE_TEST_SUITE_P(Maps, RealMapOcclusion, ::testing::ValuesIn(realmaps::allMaps()), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealMapOcclusion);

}  // namespace
