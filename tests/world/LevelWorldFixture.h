// Generated levels drawn by the world pass on an offscreen context: the level
// built in code, written into an archive, loaded and made the world's scenery,
// and the camera placed in it. The world clears to blue where no face is.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/DRZipFile.h"
#include "core/GLTexture.h"
#include "tests/support/GLFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/world/BspFixture.h"
#include "tools/fixtures/ImageFixtures.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"
#include "world/GLWorld.h"

namespace test {

// A picture of one colour, as an archive entry under the texture's name.
inline fixtures::ZipEntry picture(const std::string& texture, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {r, g, b});
    return {texture + ".tga", fixtures::makeTgaTrueColour(4, 4, 24, rgb), true};
}

inline GLTexture* plainTexture(uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t rgb[12] = {r, g, b, r, g, b, r, g, b, r, g, b};
    return new GLTexture(rgb, 2, 2, true, false);
}

class LevelWorldTest : public GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        ASSERT_TRUE(folder_.ok());
        setFloat4(world.clearColor, 0, 0, 1, 1);
    }
    void TearDown() override {
        world.clear();
        GLFixture::TearDown();
    }

    // Builds, writes and loads the level, and makes it the world's scenery.
    GLBsp* load(level::LevelBuilder& b, const std::vector<fixtures::ZipEntry>& extra = {}) {
        level::LevelFile file;
        EXPECT_TRUE(b.build(file)) << b.error();
        std::vector<fixtures::ZipEntry> entries = levelEntries(file, "maps/test.bsp");
        entries.insert(entries.end(), extra.begin(), extra.end());
        const std::string path = folder_.file("level" + std::to_string(archives_++) + ".pk3");
        EXPECT_TRUE(fixtures::writeFile(path, fixtures::makeZip(entries)));
        DRZipFile zip(path.c_str());
        GLBspLoader loader(zip, 1.0f, nullptr);
        GLBsp* level = loader.load("maps/test.bsp");
        EXPECT_TRUE(level) << (loader.failure() ? loader.failure() : "");
        if (level) level->visible = 1;
        world.setScenery(level);
        return level;
    }

    // The camera at the eye looking along the direction, 90 degrees wide.
    void place(const M3tVectorf& eye, const M3tVectorf& towards) {
        GLCamera& c = camera();
        M3tVectorf d = towards.normalized();
        M3tVectorf up = std::fabs(d.y) > 0.9f ? M3tVectorf(0, 0, -1) : M3tVectorf(0, 1, 0);
        c.m[8] = d.x, c.m[9] = d.y, c.m[10] = d.z;
        c.m[4] = up.x, c.m[5] = up.y, c.m[6] = up.z;
        c.m[12] = eye.x, c.m[13] = eye.y, c.m[14] = eye.z;
        c.setViewport(0, 0, kSize, kSize);
        c.customViewport = 0;
        c.setPerspective(90, 1, 4000);
    }

    static void expectColour(const Rgba& p, int r, int g, int b) {
        EXPECT_NEAR(p.r, r, 2);
        EXPECT_NEAR(p.g, g, 2);
        EXPECT_NEAR(p.b, b, 2);
    }

    GLWorld world;

private:
    TempFolder folder_;
    int archives_ = 0;
};

}  // namespace test
