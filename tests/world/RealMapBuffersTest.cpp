// The level drawn from its buffer objects gives the very pixels it gives from
// client memory: every real map (Debian's OpenArena packages, textured from
// their texture archive) seen from each of its spawn points, in one pass, and
// from its first one in the two-pass mode and without multiple draws. Skipped
// when the maps are not installed, except under CI.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLRenderer.h"
#include "core/GLTexture.h"
#include "platform/Headless.h"
#include "tests/support/GLFixture.h"
#include "tests/support/Offscreen.h"
#include "tests/support/RendererWindow.h"
#include "tests/world/RealMaps.h"
#include "tests/world/SpawnView.h"
#include "world/GLBsp.h"
#include "world/GLBspBuffers.h"
#include "world/GLBspLoader.h"
#include "world/GLWorld.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

std::string textureArchive() { return std::string(realmaps::folder()) + "/baseoa/pak4-textures.pk3"; }

// Every spawn point of the level entry, with the way it faces.
std::vector<realmaps::Spawn> spawnViews(DRZipFile& zip, const char* name) {
    if (!zip.readEntry(name)) return {};
    std::vector<realmaps::Spawn> views = realmaps::allSpawns(zip.entryData, zip.entrySize);
    zip.closeEntry(true);
    return views;
}

std::string mapLabel(const realmaps::MapEntry& map) {
    std::string archive = map.archive.substr(map.archive.find_last_of('/') + 1);
    std::string name = archive.substr(0, archive.find('.')) + "_" + map.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class RealMapBuffers : public ::testing::TestWithParam<realmaps::MapEntry> {
protected:
    // One frame of the world pass, read back.
    std::vector<test::Rgba> frame(GLWorld& world, GLCamera& camera, bool buffers) {
        gHasVertexBufferObject = buffers;
        world.render(&camera);
        GLint bound[2] = {-1, -1};
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound[0]);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound[1]);
        EXPECT_EQ(bound[0], 0) << "a vertex buffer left bound";
        EXPECT_EQ(bound[1], 0) << "an element buffer left bound";
        return test::readPixels(kWidth, kHeight);
    }

    // The frame with buffers and the frame without; true when they match.
    bool sameBothWays(GLWorld& world, GLCamera& camera, const std::string& what) {
        const std::vector<test::Rgba> on = frame(world, camera, true);
        const std::vector<test::Rgba> off = frame(world, camera, false);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < on.size(); ++i)
            if (std::memcmp(&on[i], &off[i], sizeof on[i]) != 0 && differ++ == 0) first = i;
        if (differ == 0) return true;
        ADD_FAILURE() << what << ": " << differ << " pixels differ, the first at (" << first % kWidth << ", "
                      << first / kWidth << "): " << int(on[first].r) << " " << int(on[first].g) << " "
                      << int(on[first].b) << " with buffers, " << int(off[first].r) << " " << int(off[first].g) << " "
                      << int(off[first].b) << " without";
        test::savePicture("RealMapBuffers-" + what, kWidth, kHeight);  // the frame without
        return false;
    }
};

TEST_P(RealMapBuffers, DrawTheSamePixelsAsClientMemory) {
    const realmaps::MapEntry& map = GetParam();
    test::OffscreenContext context(kWidth, kHeight);
    ASSERT_TRUE(context.ok());
    test::CapabilityFlags flags;
    test::RendererWindow window(kWidth, kHeight);
    ASSERT_TRUE(gHasVertexBufferObject) << "the driver has no buffer objects";
    pf::headless::setUnscriptedBoxHandler([](const pf::headless::BoxRecord&) {});  // textures that fail to decode

    if (!std::filesystem::exists(textureArchive())) {
        if (std::getenv("CI")) FAIL() << "no " << textureArchive() << " (CI installs it)";
        GTEST_SKIP() << "no texture archive";
    }
    DRZipFile zip(map.archive.c_str());
    DRZipFile textures(textureArchive().c_str());
    const std::vector<realmaps::Spawn> views = spawnViews(zip, map.name.c_str());
    ASSERT_FALSE(views.empty()) << "no spawn point";
    GLBspLoader loader(zip, 2.5f, &textures);
    GLBsp* level = loader.load(map.name.c_str());
    ASSERT_TRUE(level) << loader.failure();
    ASSERT_TRUE(level->buffers) << "the level was not put in buffers";
    level->showBareMeshes = level->showBarePatches = 1;
    const uint8_t grey[12] = {110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110, 110};
    dmHold(level->fallbackTexture, new GLTexture(grey, 2, 2, true, false));
    level->visible = 1;
    GLWorld world;
    world.setScenery(level);
    setFloat4(world.ambient, 0.2f, 0.2f, 0.2f, 1);
    GLCamera& camera = *window.camera;
    camera.setPerspective(60, 3, 12000);

    const std::string label = mapLabel(map);
    for (size_t i = 0; i < views.size(); ++i) {
        views[i].placeEye(camera);
        if (!sameBothWays(world, camera, label + "-spawn" + std::to_string(i))) break;
    }
    views[0].placeEye(camera);
    level->twoPass = 1;
    sameBothWays(world, camera, label + "-two-pass");
    level->twoPass = 0;
    gHasMultiDrawArrays = 0;
    sameBothWays(world, camera, label + "-single-draws");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    world.clear();
}

std::string testName(const ::testing::TestParamInfo<realmaps::MapEntry>& info) { return mapLabel(info.param); }

INSTANTIATE_TEST_SUITE_P(Maps, RealMapBuffers, ::testing::ValuesIn(realmaps::allMaps()), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealMapBuffers);

}  // namespace
