#include <gtest/gtest.h>

#include <string>

#include "core/GLOverlay.h"
#include "tests/support/GLFixture.h"
#include "tests/support/RendererWindow.h"
#include "tests/world/WorldRecorders.h"
#include "world/GLOverlayViewport.h"
#include "world/GLSkybox.h"

namespace {

using worldtest::Item;
using worldtest::Log;

// A red window with a viewport over (16, 8)-(48, 32), drawn by the renderer's 2-D pass.
class ViewportWorld : public ::testing::Test {
protected:
    static constexpr int kWidth = 96, kHeight = 64;

    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        window_ = new test::RendererWindow(kWidth, kHeight);
        viewport_ = new GLOverlayViewport(16, 8, 32, 24);
        viewport_->visible = 1;
        window_->overlay->add(viewport_, -1, -1);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
    }
    void TearDown() override {
        delete window_;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    test::OffscreenContext context_{kWidth, kHeight};
    test::CapabilityFlags flags_;
    test::RendererWindow* window_ = nullptr;
    GLOverlayViewport* viewport_ = nullptr;
    Log log;
};

// The viewport's sky is drawn under its own camera and stays inside its rectangle.
TEST_F(ViewportWorld, BackgroundFillsOnlyTheRectangle) {
    const uint8_t blue[12] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255};
    GLTexture* sky = (new GLTexture(blue, 2, 2, false, false))->acquire();
    GLTexture* faces[5] = {sky, sky, sky, sky, sky};
    auto* box = new GLHalfSkybox(faces, GL_ONE, GL_ONE);
    sky->release();
    setFloat4(box->groundColor, 0, 1, 0, 1);
    viewport_->setBackground(box);
    viewport_->m[8] = 0, viewport_->m[9] = -1, viewport_->m[10] = 0;  // looking down: the ground
    viewport_->m[4] = 0, viewport_->m[5] = 0, viewport_->m[6] = 1;
    window_->renderFrame();
    EXPECT_EQ(test::pixelAt(32, 20).g, 255);
    EXPECT_EQ(test::pixelAt(32, 20).r, 0);
    EXPECT_EQ(test::pixelAt(60, 20).r, 255);
    EXPECT_EQ(test::pixelAt(32, 40).r, 255);

    viewport_->m[9] = 1, viewport_->m[6] = -1;  // looking up: the sky
    window_->renderFrame();
    EXPECT_EQ(test::pixelAt(32, 20).b, 255);
    EXPECT_EQ(test::pixelAt(60, 20).r, 255);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// The level path through its scenery, else the terrain path lit by the sun alone.
TEST_F(ViewportWorld, LevelOrTerrainPathWithItsOwnLists) {
    auto* sun = new worldtest::Sun(log, M3tVectorf(0, 0, 1));  // ahead of the viewport's camera
    sun->occluded = 0;                                         // a viewport runs no visibility test of its own
    viewport_->setSun(sun);
    auto* a = new Item(log, "A", 0, 0, 5);
    auto* e = new Item(log, "E", 0, 0, 6, true);
    viewport_->opaqueObjects.add(a);
    viewport_->transparentObjects.add(e);
    a->paint(1, 1, 1);

    viewport_->setScenery(new worldtest::Scenery(log));
    window_->renderFrame();
    EXPECT_EQ(log.joined(), "sun setup level light A light E glow");
    EXPECT_EQ(test::pixelAt(26, 20).r, 255);  // the opaque item's square, inside the rectangle
    EXPECT_EQ(test::pixelAt(8, 20).g, 0);

    log.calls.clear();
    viewport_->setScenery(nullptr);
    viewport_->setTerrain(new worldtest::Terrain(log, false, true, false));
    window_->renderFrame();
    EXPECT_EQ(log.joined(), "sun apply 0 sun A terrain E glow");
    EXPECT_TRUE(viewport_->mainLightSet);
    EXPECT_FLOAT_EQ(viewport_->mainLightDirection[2], 1);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
}

}  // namespace
