// A test fixture with an offscreen context set up as the renderer sets it up
// (capability flags, entry points, default state), and the flags put back
// after each test so that a test may clear them to reach a fallback path.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "core/GLCamera.h"
#include "core/GLRenderer.h"
#include "core/GLShadowed.h"
#include "tests/support/Offscreen.h"

namespace test {

class CapabilityFlags {
public:
    CapabilityFlags()
        : clamp_(gTextureClampMode), units_(gMaxTextureUnits), flags_{gHasStencil,         gHasMultitexture,
                                                                      gHasTextureEnvAdd,   gHasTextureEnvCombine,
                                                                      gHasCubeMap,         gHasDrawRangeElements,
                                                                      gHasMultiDrawArrays, gHasVertexBufferObject,
                                                                      gHasVertexProgram,   gHasFragmentProgram,
                                                                      gHasShaderObjects} {}
    ~CapabilityFlags() {
        gTextureClampMode = clamp_;
        gMaxTextureUnits = units_;
        uint8_t* all[] = {&gHasStencil,       &gHasMultitexture,      &gHasTextureEnvAdd,   &gHasTextureEnvCombine,
                          &gHasCubeMap,       &gHasDrawRangeElements, &gHasMultiDrawArrays, &gHasVertexBufferObject,
                          &gHasVertexProgram, &gHasFragmentProgram,   &gHasShaderObjects};
        for (int i = 0; i < 11; ++i) *all[i] = flags_[i];
    }

private:
    GLenum clamp_;
    int32_t units_;
    uint8_t flags_[11];
};

class GLFixture : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        ASSERT_TRUE(context_.ok());
        renderer_.width = kSize;
        renderer_.height = kSize;
        renderer_.initGL();
        flags_ = new CapabilityFlags;
    }
    void TearDown() override {
        delete flags_;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    GLCamera& camera() { return *renderer_.camera; }

    // The camera 10 units above the origin looking straight down, 90 degrees wide:
    // window x follows world x, window up is world -z, 3.2 pixels a unit on the ground.
    void lookDown() {
        GLCamera& c = camera();
        c.setViewport(0, 0, kSize, kSize);
        c.setPerspective(90, 1, 100);
        c.applyPerspective();
        c.m[4] = 0, c.m[5] = 0, c.m[6] = -1;
        c.m[8] = 0, c.m[9] = -1, c.m[10] = 0;
        c.m[12] = 0, c.m[13] = 10, c.m[14] = 0;
        c.lookAt();
    }
    // Clears, then an unlit white ground 20 units square at y = 0.
    static void drawGround() {
        clear();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glVertex3f(-10, 0, 10), glVertex3f(10, 0, 10), glVertex3f(10, 0, -10), glVertex3f(-10, 0, -10);
        glEnd();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
    }
    // The red of the ground at world (x, 0, z), seen from lookDown.
    static int groundAt(float x, float z) {
        return test::pixelAt(int(kSize / 2 + x * 3.2f), int(kSize / 2 - z * 3.2f)).r;
    }

    // Projection of the unit square onto the whole window, model-view identity.
    static void unitSquareProjection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    static void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    // The state every drawing operation must leave as the world pass expects it.
    static void expectWorldState() {
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_TRUE(depthWrites);
        GLboolean colourWrites[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, colourWrites);
        for (GLboolean w : colourWrites) EXPECT_TRUE(w);
    }

private:
    struct Renderer : GLRenderer {
        ~Renderer() { releaseGL(); }
    };
    OffscreenContext context_{kSize, kSize};
    Renderer renderer_;
    CapabilityFlags* flags_ = nullptr;
};

// Looking straight down at the white ground, which receives shadows a little above itself.
class GroundFixture : public GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        lookDown();
        drawGround();
        ground.shadowLift = 0.01f;
    }
    GLShadowed ground;
};

}  // namespace test
