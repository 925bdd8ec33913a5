// The town drawn from its buffer objects gives the very pixels it gives from
// client memory, seen from the player's start as the game sets up its level;
// and its sky drawn behind the level gives the very pixels of the sky drawn
// first, with the sky's hidden pixels not shaded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLTexture.h"
#include "core/M3tMath.h"
#include "tests/support/GLFixture.h"
#include "tests/tools/standin/GameContext.h"
#include "tests/world/SpawnView.h"
#include "world/GLBsp.h"
#include "world/GLBspBuffers.h"
#include "world/GLBspLoader.h"
#include "world/GLSkybox.h"
#include "world/GLWorld.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;
constexpr float kOverTheRoofs = 600;  // units over the player's start

// The town's level in a world as the game sets it up, the camera at the player's start.
class StandinTown : public ::testing::Test {
protected:
    test::GameContext context{kWidth, kHeight};
    DRZipFile zip{SALLOWMERE_STANDIN_ARCHIVE};
    GLWorld world;
    GLBsp* level = nullptr;  // the world's
    realmaps::Spawn start;

    void SetUp() override {
        ASSERT_TRUE(context.ok());
        level = loadBsp(zip, "maps/kob_full_map.bsp", 2.5f, nullptr);
        ASSERT_TRUE(level);
        ASSERT_GE(level->playerStarts.count, 1);
        level->showBareMeshes = level->showBarePatches = 1;
        dmHold(level->fallbackTexture, zip.loadTexture("textures/kob_draxo/asphalt.jpg", true, true, GL_TEXTURE_2D));
        level->visible = 1;
        world.setScenery(level);
        setFloat4(world.ambient, 0.2f, 0.2f, 0.2f, 1);
        camera().setViewport(0, 0, kWidth, kHeight);
        camera().setPerspective(60, 3, 12000);
        start.origin = level->playerStarts.data[0];
    }
    void TearDown() override { world.clear(); }
    GLCamera& camera() { return *context.camera(); }
};

TEST_F(StandinTown, BuffersDrawTheSamePixelsAsClientMemoryFromThePlayersStart) {
    test::CapabilityFlags flags;
    ASSERT_TRUE(gHasVertexBufferObject);
    ASSERT_TRUE(level->buffers);
    std::vector<test::Rgba> pictures[2];
    // Facing along each axis, both ways.
    const M3tVectorf facings[] = {{1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}};
    for (const M3tVectorf& facing : facings) {
        start.facing = facing;
        start.placeEye(camera());
        for (int buffers = 1; buffers >= 0; --buffers) {
            gHasVertexBufferObject = uint8_t(buffers);
            world.render(&camera());
            pictures[buffers] = test::readPixels(kWidth, kHeight);
        }
        EXPECT_EQ(std::memcmp(pictures[0].data(), pictures[1].data(), pictures[0].size() * sizeof(test::Rgba)), 0)
            << "facing " << facing.x << " " << facing.z;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A walk from the player's start: small steps and slow turns, then fast turns,
// then long strides through walls and across the town. The level that keeps
// its visible set between frames marks, orders and draws what the level that
// tests every leaf each frame does, frame by frame; and it finds the set anew
// only now and then.
TEST_F(StandinTown, TheVisibleSetKeptBetweenFramesMarksAndDrawsWhatEveryLeafTestedDoes) {
    GLWorld fresh;
    GLBsp* everyLeaf = loadBsp(zip, "maps/kob_full_map.bsp", 2.5f, nullptr);
    ASSERT_TRUE(everyLeaf);
    everyLeaf->showBareMeshes = everyLeaf->showBarePatches = 1;
    dmHold(everyLeaf->fallbackTexture, zip.loadTexture("textures/kob_draxo/asphalt.jpg", true, true, GL_TEXTURE_2D));
    everyLeaf->visible = 1;
    everyLeaf->cacheVisibleSet = false;
    fresh.setScenery(everyLeaf);
    setFloat4(fresh.ambient, 0.2f, 0.2f, 0.2f, 1);

    // Each leg with the most and the fewest times it may find the set anew.
    struct Leg {
        int frames;
        float step, turnDegrees;
        uint32_t fewestBuilds, mostBuilds;
    };
    const Leg legs[] = {{40, 6, 0.5f, 1, 10}, {10, 2, 12, 10, 10}, {20, 60, 1, 10, 20}};
    float heading = 0;
    M3tVectorf at = start.origin;
    int frames = 0;
    for (const Leg& leg : legs) {
        const uint32_t builds = level->viewCache.builds;
        for (int i = 0; i < leg.frames; ++i, ++frames) {
            SCOPED_TRACE(testing::Message() << "frame " << frames);
            heading += leg.turnDegrees * kPi / 180;
            start.facing = M3tVectorf(std::cos(heading), 0, std::sin(heading));
            at = at + start.facing * leg.step;
            start.origin = at;
            start.placeEye(camera());
            std::vector<test::Rgba> pictures[2];
            for (int kept = 0; kept < 2; ++kept) {
                (kept ? world : fresh).render(&camera());
                pictures[kept] = test::readPixels(kWidth, kHeight);
            }
            ASSERT_EQ(level->leafOrder.count, everyLeaf->leafOrder.count);
            ASSERT_EQ(std::memcmp(level->leafOrder.data, everyLeaf->leafOrder.data,
                                  size_t(level->leafOrder.count) * sizeof(int32_t)),
                      0)
                << "the leaves marked or their order differ";
            EXPECT_EQ(std::memcmp(pictures[0].data(), pictures[1].data(), pictures[0].size() * sizeof(test::Rgba)), 0);
        }
        EXPECT_GE(level->viewCache.builds - builds, leg.fewestBuilds) << "leg of " << leg.frames << " frames";
        EXPECT_LE(level->viewCache.builds - builds, leg.mostBuilds) << "leg of " << leg.frames << " frames";
    }
    EXPECT_EQ(everyLeaf->viewCache.builds, 0u);
    fresh.clear();
}

// The game's sky, drawn first as the world pass did before it could draw it behind.
class SkyFirst : public GLHalfSkybox {
public:
    using GLHalfSkybox::GLHalfSkybox;
    bool drawsBehind() const override { return false; }
};

TEST_F(StandinTown, SkyDrawnBehindTheLevelGivesThePictureOfTheSkyDrawnFirst) {
    camera().customViewport = 0;
    // The sky as the game makes it, drawn behind the level or first.
    auto makeSky = [this](bool behind) -> GLHalfSkybox* {
        GLTexture* faces[5] = {};
        for (GLTexture*& face : faces)
            face = zip.loadTexture("textures/skybox/sky_bw_medium.jpg", false, true, GL_TEXTURE_2D);
        GLHalfSkybox* sky = behind ? new GLHalfSkybox(faces, GL_ONE, GL_ONE) : new SkyFirst(faces, GL_ONE, GL_ONE);
        const float ground[4] = {0.522f, 0.373f, 0.298f, 1};
        for (int i = 0; i < 4; ++i) sky->groundColor[i] = ground[i];
        sky->premultiplyRotation(*sky, M3tRotationY<float>(3.14159f));
        return sky;
    };
    // From the player's start (indoors: no sky) and over the roofs, facing along each axis.
    const M3tVectorf facings[] = {{1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}};
    const M3tVectorf home = start.origin;
    uint64_t written[2] = {0, 0};
    for (int view = 0; view < 8; ++view) {
        const M3tVectorf& facing = facings[view % 4];
        SCOPED_TRACE(testing::Message() << "facing " << facing.x << " " << facing.z << (view < 4 ? "" : ", high"));
        start.facing = facing;
        start.origin = view < 4 ? home : home + M3tVectorf(0, kOverTheRoofs, 0);
        start.placeEye(camera());
        std::vector<test::Rgba> pictures[2];
        std::vector<float> depths[2];
        for (int behind = 0; behind < 2; ++behind) {
            world.addBackground(makeSky(behind != 0), true);
            written[behind] += test::fragmentsWritten([&] { world.render(&camera()); });
            pictures[behind] = test::readPixels(kWidth, kHeight);
            depths[behind].resize(size_t(kWidth) * kHeight);
            glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depths[behind].data());
        }
        const bool same =
            std::memcmp(pictures[0].data(), pictures[1].data(), pictures[0].size() * sizeof(test::Rgba)) == 0;
        EXPECT_TRUE(same) << "the pictures differ";
        if (!same) test::savePicture("StandinTownSky-" + std::to_string(view), kWidth, kHeight);  // sky behind
        EXPECT_EQ(std::memcmp(depths[0].data(), depths[1].data(), depths[0].size() * sizeof(float)), 0);
    }
    // Sky first: its upper half of every view, then the level over it.
    std::printf("fragments written, sky first: %llu, sky behind: %llu\n", (unsigned long long)written[0],
                (unsigned long long)written[1]);
    EXPECT_LT(written[1], written[0]);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
