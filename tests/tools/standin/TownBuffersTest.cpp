// The town drawn from its buffer objects gives the very pixels it gives from
// client memory, seen from the player's start as the game sets up its level.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLTexture.h"
#include "tests/support/GLFixture.h"
#include "tests/tools/standin/GameContext.h"
#include "tests/world/SpawnView.h"
#include "world/GLBsp.h"
#include "world/GLBspBuffers.h"
#include "world/GLBspLoader.h"
#include "world/GLWorld.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

TEST(StandinTownBuffers, DrawTheSamePixelsAsClientMemoryFromThePlayersStart) {
    test::GameContext context(kWidth, kHeight);
    ASSERT_TRUE(context.ok());
    test::CapabilityFlags flags;
    ASSERT_TRUE(gHasVertexBufferObject);
    DRZipFile zip(SALLOWMERE_STANDIN_ARCHIVE);
    GLBsp* level = loadBsp(zip, "maps/kob_full_map.bsp", 2.5f, nullptr);
    ASSERT_TRUE(level);
    ASSERT_TRUE(level->buffers);
    ASSERT_GE(level->playerStarts.count, 1);
    level->showBareMeshes = level->showBarePatches = 1;
    dmHold(level->fallbackTexture, zip.loadTexture("textures/kob_draxo/asphalt.jpg", true, true, GL_TEXTURE_2D));
    level->visible = 1;
    GLWorld world;
    world.setScenery(level);
    setFloat4(world.ambient, 0.2f, 0.2f, 0.2f, 1);
    GLCamera& camera = *context.camera();
    camera.setViewport(0, 0, kWidth, kHeight);
    camera.setPerspective(60, 3, 12000);
    realmaps::Spawn start;
    start.origin = level->playerStarts.data[0];

    std::vector<test::Rgba> pictures[2];
    // Facing along each axis, both ways.
    const M3tVectorf facings[] = {{1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}};
    for (const M3tVectorf& facing : facings) {
        start.facing = facing;
        start.placeEye(camera);
        for (int buffers = 1; buffers >= 0; --buffers) {
            gHasVertexBufferObject = uint8_t(buffers);
            world.render(&camera);
            pictures[buffers] = test::readPixels(kWidth, kHeight);
        }
        EXPECT_EQ(std::memcmp(pictures[0].data(), pictures[1].data(), pictures[0].size() * sizeof(test::Rgba)), 0)
            << "facing " << facing.x << " " << facing.z;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    world.clear();
}

}  // namespace
