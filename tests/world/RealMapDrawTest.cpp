// Every real map no one here wrote (Debian's OpenArena packages) drawn by the
// world pass from its first spawn point at 640 x 480. Skipped when they are not
// installed, except under CI.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLTexture.h"
#include "platform/Headless.h"
#include "tests/support/GLFixture.h"
#include "tests/support/Offscreen.h"
#include "tests/support/RendererWindow.h"
#include "tests/world/RealMaps.h"
#include "tests/world/SpawnView.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"
#include "world/GLWorld.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
// The one picture kept for a person to look at.
const char* const kShownMap = "maps/oa_dm1.bsp";

// The archive's stem and the map's name, in letters, digits and underscores.
std::string mapLabel(const realmaps::MapEntry& map) {
    std::string archive = map.archive.substr(map.archive.find_last_of('/') + 1);
    std::string name = archive.substr(0, archive.find('.')) + "_" + map.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class RealMapDraw : public ::testing::TestWithParam<realmaps::MapEntry> {};

TEST_P(RealMapDraw, RendersFromItsFirstSpawnPoint) {
    const realmaps::MapEntry& map = GetParam();
    test::OffscreenContext context(kWidth, kHeight);
    ASSERT_TRUE(context.ok());
    test::CapabilityFlags flags;
    test::RendererWindow window(kWidth, kHeight);
    pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});  // textures that fail to decode

    DRZipFile zip(map.archive.c_str());
    realmaps::Spawn spawn;
    const bool spawnFound = realmaps::readSpawn(zip, map.name.c_str(), spawn);
    GLBspLoader loader(zip, 2.5f, nullptr);
    GLBsp* level = loader.load(map.name.c_str());
    ASSERT_TRUE(level) << loader.failure();
    // As the game sets it up, with a grey stand-in for its asphalt as the fallback.
    level->showBareMeshes = level->showBarePatches = 1;
    const uint8_t grey[12] = {110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110};
    dmHold(level->fallbackTexture, new GLTexture(grey, 2, 2, true, false));
    level->visible = 1;
    GLWorld world;
    world.setScenery(level);
    setFloat4(world.ambient, 0.2f, 0.2f, 0.2f, 1);

    ASSERT_TRUE(spawnFound) << "no spawn point";
    GLCamera& camera = *window.camera;
    camera.setPerspective(60, 3, 12000);
    spawn.placeEye(camera);
    world.render(&camera);
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    std::set<uint32_t> colours;
    for (const test::Rgba& p : test::readPixels(kWidth, kHeight)) colours.insert(p.r | p.g << 8 | p.b << 16);
    EXPECT_GT(colours.size(), 1u) << "a picture of one colour";
    if (map.name == kShownMap || colours.size() == 1) {
        EXPECT_FALSE(test::savePicture("RealMap-" + mapLabel(map), kWidth, kHeight).empty());
    }
    world.clear();
}

std::string testName(const ::testing::TestParamInfo<realmaps::MapEntry>& info) { return mapLabel(info.param); }

INSTANTIATE_TEST_SUITE_P(Maps, RealMapDraw, ::testing::ValuesIn(realmaps::allMaps()), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealMapDraw);

TEST(RealMapDrawData, IsInstalled) {
    if (!realmaps::allMaps().empty()) return;
    if (std::getenv("CI")) FAIL() << "no maps under " << realmaps::folder() << " (CI installs them)";
    GTEST_SKIP() << "no game data under " << realmaps::folder();
}

}  // namespace
