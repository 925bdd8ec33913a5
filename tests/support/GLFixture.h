// A test fixture with an offscreen context set up as the renderer sets it up
// (capability flags, entry points, default state), and the flags put back
// after each test so that a test may clear them to reach a fallback path.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "core/GLCamera.h"
#include "core/GLRenderer.h"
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

    // A camera at the origin looking down -z with a 90-degree view, near 1 and far 100.
    void lookDownNegativeZ() {
        GLCamera& c = camera();
        c.setViewport(0, 0, kSize, kSize);
        c.setPerspective(90, 1, 100);
        c.applyPerspective();
        c.m[8] = 0, c.m[9] = 0, c.m[10] = -1;
        c.m[12] = c.m[13] = c.m[14] = 0;
        c.lookAt();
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

}  // namespace test
