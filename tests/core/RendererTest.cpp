/*
 * Checks the renderer's start-up and frame drawing in a GL context: extension matching, default
 * state, capability flags, the 2-D pass and the HUD scale. The fixture tests open the window
 * themselves through start() and TearDown closes it. The capability flags are globals that
 * start-up fills in, so they are read only after start(). The canvas and release tests use a bare
 * TestApp and open no window.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "core/GLCamera.h"
#include "core/GLOverlay.h"
#include "platform/Headless.h"
#include "tests/core/TestApp.h"

namespace {

class Renderer : public ::testing::Test {
protected:
    // Called from the test body and not from SetUp, so that a test can first set the swap-interval
    // switch or the extension override. Both have to be in place before createWindow().
    void start() {
        app = new test::TestApp;
        app->width = 64;
        app->height = 48;
        ASSERT_TRUE(app->createWindow());
    }
    void TearDown() override {
        // app stays null when a test never reaches start(). The window is closed through app, so
        // that comes before the delete.
        if (app) {
            app->killWindow();
            delete app;
        }
    }
    test::TestApp* app = nullptr;
};

GLint intOf(GLenum e) {
    // A query that GL rejects writes nothing, so the result is then 0 and not garbage.
    GLint v = 0;
    glGetIntegerv(e, &v);
    return v;
}

}  // namespace

TEST(RendererExtensions, WordMatch) {
    struct Case {
        const char* list;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"GL_A GL_ARB_multitexture", "GL_ARB_multitexture", true},
        {"GL_ARB_multitexture ", "GL_ARB_multitexture", true},
        {"GL_ARB_multitexture_more", "GL_ARB_multitexture", false},
        {"XGL_ARB_multitexture", "GL_ARB_multitexture", false},
        {"", "GL_ARB_multitexture", false},
        {"  GL_B   GL_C ", "GL_C", true},
        {"GL_B", "", false},
    };
    // The name has to match a whole space-separated word: GL_ARB_multitexture_more and
    // XGL_ARB_multitexture contain it but do not count. Extra spaces are skipped, and an empty
    // name is not found.
    for (const Case& c : cases) EXPECT_EQ(hasExtension(c.list, c.name), c.found) << "'" << c.list << "'";
    // glGetString returns null when no context is current, so a null list has to mean not found.
    EXPECT_FALSE(hasExtension(nullptr, "GL_B"));
}

TEST_F(Renderer, DefaultStateAndFlags) {
    start();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(intOf(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(intOf(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_EQ(intOf(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(intOf(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(intOf(GL_ALPHA_TEST_FUNC), GL_GREATER);
    EXPECT_EQ(intOf(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(intOf(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(intOf(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(intOf(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
    EXPECT_EQ(intOf(GL_MATRIX_MODE), GL_MODELVIEW);
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    GLfloat local = 0;
    glGetFloatv(GL_LIGHT_MODEL_LOCAL_VIEWER, &local);
    EXPECT_EQ(local, 1.0f);
    // The error flag stays set until it is read, so this also catches an error left by the queries
    // above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    EXPECT_EQ(gTextureClampMode, GLenum(GL_CLAMP_TO_EDGE));  // Mesa is past 1.2
    EXPECT_TRUE(gHasMultitexture);
    EXPECT_GE(gMaxTextureUnits, 2);
    EXPECT_NE(ext::glActiveTextureARB, nullptr);
    EXPECT_TRUE(gHasVertexBufferObject);
    EXPECT_NE(ext::glBindBufferARB, nullptr);
    EXPECT_TRUE(gHasVertexProgram);
    EXPECT_NE(ext::glProgramStringARB, nullptr);
    EXPECT_FALSE(gHasStencil);  // 0 stencil bits asked for
    EXPECT_EQ(app->vsync, 1);   // no swap-interval control: the driver is taken to wait
    ASSERT_NE(app->camera, nullptr);
    EXPECT_EQ(app->camera->viewport[2], 64);
    EXPECT_FALSE(app->camera->customViewport);
    ASSERT_NE(app->overlay, nullptr);
    EXPECT_EQ(app->world, nullptr);  // the core alone draws no world
}

TEST_F(Renderer, SwapIntervalKeepsTheRequestedValue) {
    pf::headless::setSwapIntervalSupported(true);
    start();
    // With a swap-interval control present the requested 0 stands; without one the default-state
    // test sees 1.
    EXPECT_EQ(app->vsync, 0);
}

TEST_F(Renderer, HiddenExtensionsClearTheirFlags) {
    // Mesa reads the override when the first context is made in the process.
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_vertex_program -GL_ARB_multitexture -GL_ARB_vertex_buffer_object", 1);
    start();
    // The variable has done its work once the context exists, and clearing it keeps it from later
    // tests.
    unsetenv("MESA_EXTENSION_OVERRIDE");
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // If the override came too late the name is still listed, and the expectations below would not
    // apply.
    if (hasExtension(list, "GL_ARB_vertex_program")) GTEST_SKIP() << "a context was made earlier in this process";
    // Every flag follows the driver's list word for word.
    const std::pair<uint8_t, const char*> flags[] = {{gHasMultitexture, "GL_ARB_multitexture"},
                                                     {gHasTextureEnvAdd, "GL_ARB_texture_env_add"},
                                                     {gHasTextureEnvCombine, "GL_ARB_texture_env_combine"},
                                                     {gHasCubeMap, "GL_ARB_texture_cube_map"},
                                                     {gHasDrawRangeElements, "GL_EXT_draw_range_elements"},
                                                     {gHasMultiDrawArrays, "GL_EXT_multi_draw_arrays"},
                                                     {gHasVertexBufferObject, "GL_ARB_vertex_buffer_object"},
                                                     {gHasVertexProgram, "GL_ARB_vertex_program"},
                                                     {gHasFragmentProgram, "GL_ARB_fragment_program"},
                                                     {gHasShaderObjects, "GL_ARB_shader_objects"}};
    for (const auto& f : flags) EXPECT_EQ(bool(f.first), hasExtension(list, f.second)) << f.second;
    EXPECT_FALSE(gHasVertexProgram);
    if (!gHasMultitexture) {
        EXPECT_EQ(gMaxTextureUnits, 1);
    }
}

TEST_F(Renderer, TwoDPassIsSkippedWhenThereIsNothingToDraw) {
    start();
    glDisable(GL_LIGHTING);  // as a world pass might leave it
    app->renderFrame();
    // Lighting serves as the probe: the 2-D pass would turn it on, so finding it still off shows
    // that the pass did not run.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(app->log.events.back(), "render");

    struct Item : GLOverlayObject {
        int* drawn;
        // Marked visible so that it counts as something to draw.
        explicit Item(int* d) : drawn(d) { visible = 1; }
        void draw(GLCamera*) override {
            ++*drawn;
            // These checks run inside the pass, where depth testing is off; after the frame it
            // must be on again.
            EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
            GLint vp[4];
            glGetIntegerv(GL_VIEWPORT, vp);
            EXPECT_EQ(vp[2], 64);
        }
    };
    int drawn = 0;
    app->overlay->add(new Item(&drawn), 0, 0);
    app->renderFrame();
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));  // the 2-D pass turns it back on
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(intOf(GL_MATRIX_MODE), GL_MODELVIEW);
}

// The HUD canvas grows by whole numbers only once the window holds it twice
// each way; the canvas never falls under its own size on a large window.
TEST(RendererCanvas, ScaleIsTheWholeNumberTheWindowHolds) {
    // The scale is the smaller of width / 640 and height / 480 in whole numbers, but at least 1,
    // and the canvas is the window divided by it. 2560 x 1440 gives min(4, 3) = 3 and a canvas of
    // 853 x 480, the fraction dropped; 1279 x 960 stays at 1 because the width is one pixel short.
    const struct {
        int width, height, scale, canvasWidth, canvasHeight;
    } cases[] = {{320, 240, 1, 320, 240},   {640, 480, 1, 640, 480},   {1024, 768, 1, 1024, 768},
                 {1280, 720, 1, 1280, 720}, {1279, 960, 1, 1279, 960}, {1280, 960, 2, 640, 480},
                 {1920, 1080, 2, 960, 540}, {2560, 1440, 3, 853, 480}, {3840, 2160, 4, 960, 540}};
    for (const auto& c : cases) {
        // No window is created: the scale comes from width and height alone.
        test::TestApp app;
        app.width = c.width;
        app.height = c.height;
        EXPECT_EQ(app.overlayScale(), c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(app.canvasWidth(), c.canvasWidth) << c.width << "x" << c.height;
        EXPECT_EQ(app.canvasHeight(), c.canvasHeight) << c.width << "x" << c.height;
    }
}

TEST(RendererRelease, WithoutInitDoesNothing) {
    test::TestApp app;
    // createWindow() was not called, so there is no window or camera to release.
    app.releaseGL();
    EXPECT_EQ(app.camera, nullptr);
}
