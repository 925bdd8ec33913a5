// The sky picture on the half sky box, set up as the main scene sets it up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/GLTexture.h"
#include "tests/support/Offscreen.h"
#include "tests/tools/standin/GameContext.h"
#include "tests/tools/standin/StandinArchive.h"
#include "world/GLSkybox.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

TEST(StandinSky, SidesMeetWithoutASeamAboveTheGround) {
    test::GameContext context(kWidth, kHeight);
    ASSERT_TRUE(context.ok());
    const test::StandinArchive& archive = test::StandinArchive::get();
    ASSERT_TRUE(archive.ok()) << archive.error();
    auto zip = archive.open();
    GLTexture* faces[5];
    for (GLTexture*& face : faces) {
        face = zip->loadTexture("textures/skybox/sky_bw_medium.jpg", false, true, GL_TEXTURE_2D);
        ASSERT_NE(face, nullptr);
    }
    auto sky = std::make_unique<GLHalfSkybox>(faces, GL_ONE, GL_ONE);
    const float ground[4] = {0.522f, 0.373f, 0.298f, 1};
    std::copy(ground, ground + 4, sky->groundColor);

    // Level with the horizon, facing the corner where the x = 100 and z = 100 sides meet.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, double(kWidth) / kHeight, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 0, 1, 0, 1, 0, 1, 0);
    glEnable(GL_TEXTURE_2D);
    sky->draw(false);
    test::savePicture("standin-sky", kWidth, kHeight);
    const std::vector<test::Rgba> pixels = test::readPixels(kWidth, kHeight);
    auto at = [&](int x, int y) { return pixels[size_t(y) * kWidth + size_t(x)]; };

    const test::Rgba below = at(kWidth / 2, 10);
    EXPECT_NEAR(below.r, 133, 2) << "the ground colour under the horizon";
    EXPECT_NEAR(below.g, 95, 2);
    // Where the sides meet, no line darker or lighter than the sky on either side.
    auto brightness = [&](int x, int y) { return (at(x, y).r + at(x, y).g + at(x, y).b) / 3; };
    const int c = kWidth / 2;
    int blue = 0, worst = 0;
    for (int y = kHeight / 2 + 4; y < kHeight; ++y) {
        blue += at(c + 20, y).b > at(c + 20, y).r;
        const int around = (brightness(c - 4, y) + brightness(c + 3, y)) / 2;
        for (int x = c - 2; x <= c + 1; ++x) worst = std::max(worst, std::abs(brightness(x, y) - around));
    }
    EXPECT_GT(blue, 0) << "blue sky above the horizon";
    EXPECT_LT(worst, 24) << "the picture runs on from one side into the next";
    sky.reset();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
