#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "core/DRImage.h"
#include "core/GLCamera.h"
#include "platform/Headless.h"
#include "tests/core/TestApp.h"
#include "tests/support/Offscreen.h"

namespace {

// Quadrants, bottom rows first: red bottom-left, green bottom-right, blue top-left, white top-right.
std::unique_ptr<DRImage> quadrants(int width, int height) {
    const uint8_t colours[2][2][3] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};  // [top][right]
    auto* bytes = static_cast<uint8_t*>(std::malloc(size_t(width * height * 3)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) bytes[(y * width + x) * 3 + c] = colours[y >= height / 2][x >= width / 2][c];
    return std::make_unique<DRImage>(width, height, bytes, false, false, true);
}

class Splash : public ::testing::Test {
protected:
    void SetUp() override {
        app.width = 64;
        app.height = 48;
        ASSERT_TRUE(app.createWindow());
    }
    void TearDown() override { app.killWindow(); }
    static void expectColour(int x, int y, int r, int g, int b) {
        test::Rgba p = test::pixelAt(x, y);
        EXPECT_EQ(p.r, r) << x << "," << y;
        EXPECT_EQ(p.g, g) << x << "," << y;
        EXPECT_EQ(p.b, b) << x << "," << y;
    }
    test::TestApp app;
};

TEST_F(Splash, CentredInTheWindowThenShown) {
    std::unique_ptr<DRImage> image = quadrants(16, 8);
    int swaps = pf::headless::swapCount();
    image->showSplash(0.25f);
    EXPECT_EQ(pf::headless::swapCount(), swaps + 1);
    EXPECT_EQ(pf::headless::totalSleptMilliseconds(), 250u);
    EXPECT_TRUE(app.camera->orthographic);
    EXPECT_EQ(app.camera->farDistance, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // The picture covers x 24 to 39 and y 20 to 27.
    expectColour(25, 21, 255, 0, 0);
    expectColour(38, 21, 0, 255, 0);
    expectColour(25, 26, 0, 0, 255);
    expectColour(38, 26, 255, 255, 255);
    expectColour(23, 21, 0, 0, 0);
    expectColour(30, 28, 0, 0, 0);
}

// A window the screen maximized has drawn no frame that set the viewport to
// its size: the picture is still centred in the whole window.
TEST_F(Splash, CentredWhateverViewportWasLeft) {
    glViewport(0, 0, 32, 24);
    quadrants(16, 8)->showSplash(0);
    expectColour(25, 21, 255, 0, 0);
    expectColour(38, 26, 255, 255, 255);
    expectColour(9, 9, 0, 0, 0);
}

TEST_F(Splash, LargerThanTheWindowShowsItsMiddle) {
    std::unique_ptr<DRImage> image = quadrants(128, 96);
    image->showSplash(0);
    EXPECT_EQ(pf::headless::totalSleptMilliseconds(), 0u);
    expectColour(0, 0, 255, 0, 0);
    expectColour(63, 0, 0, 255, 0);
    expectColour(0, 47, 0, 0, 255);
    expectColour(63, 47, 255, 255, 255);
}

// On a window that holds the HUD canvas twice each way, the picture grows as
// the HUD does, by the whole number, and stays centred.
TEST(SplashScaled, GrowsWithTheHudScale) {
    test::TestApp app;
    app.width = 1280;
    app.height = 960;
    ASSERT_TRUE(app.createWindow());
    ASSERT_EQ(app.overlayScale(), 2);
    quadrants(16, 8)->showSplash(0);
    // 32 x 16 pixels from (624, 472).
    const struct {
        int x, y, r, g, b;
    } probes[] = {{624, 472, 255, 0, 0}, {655, 472, 0, 255, 0}, {624, 487, 0, 0, 255}, {655, 487, 255, 255, 255},
                  {623, 472, 0, 0, 0},   {656, 487, 0, 0, 0},   {640, 488, 0, 0, 0},   {640, 471, 0, 0, 0}};
    for (const auto& p : probes) {
        const test::Rgba c = test::pixelAt(p.x, p.y);
        EXPECT_EQ(c.r, p.r) << p.x << "," << p.y;
        EXPECT_EQ(c.g, p.g) << p.x << "," << p.y;
        EXPECT_EQ(c.b, p.b) << p.x << "," << p.y;
    }
    app.killWindow();
}

}  // namespace
