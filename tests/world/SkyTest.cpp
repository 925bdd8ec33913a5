#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/support/GLFixture.h"
#include "tests/world/WorldRecorders.h"
#include "world/GLSkybox.h"
#include "world/GLSkydome.h"
#include "world/GLStarfield.h"
#include "world/GLWorld.h"

namespace {

// One colour per face index; the ground colour is magenta.
const uint8_t kFaceColours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                    {255, 255, 0}, {0, 255, 255}, {255, 255, 255}};
const uint8_t kGround[3] = {255, 0, 255};

// The sky drawn by the world pass as its only layer, the camera anywhere.
class Sky : public test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        GLCamera& c = camera();
        c.setViewport(0, 0, kSize, kSize);
        c.customViewport = 0;
        c.setPerspective(60, 1, 1000);
        c.m[12] = 500, c.m[13] = 20, c.m[14] = -30;  // the sky ignores where the eye is
    }
    void look(const M3tVectorf& direction) {
        M3tVectorf d = direction.normalized();
        M3tVectorf up = std::fabs(d.y) > 0.9f ? M3tVectorf(0, 0, 1) : M3tVectorf(0, 1, 0);
        GLCamera& c = camera();
        c.m[8] = d.x, c.m[9] = d.y, c.m[10] = d.z;
        c.m[4] = up.x, c.m[5] = up.y, c.m[6] = up.z;
    }
    void TearDown() override {
        releaseTextures();
        GLFixture::TearDown();
    }
    // The test's own references; the boxes hold theirs.
    void releaseTextures() {
        for (GLTexture* t : textures) t->release();
        textures.clear();
    }
    // Textures of one colour each, as a sky box takes them.
    GLTexture** faceTextures(int count, const uint8_t (*colours)[3]) {
        releaseTextures();
        for (int i = 0; i < count; ++i) {
            uint8_t rgb[12];
            for (int p = 0; p < 4; ++p)
                for (int k = 0; k < 3; ++k) rgb[3 * p + k] = colours[i][k];
            textures.push_back((new GLTexture(rgb, 2, 2, false, false))->acquire());
        }
        return textures.data();
    }
    static void expectColour(const test::Rgba& p, const uint8_t rgb[3]) {
        EXPECT_EQ(p.r, rgb[0]);
        EXPECT_EQ(p.g, rgb[1]);
        EXPECT_EQ(p.b, rgb[2]);
    }

    std::vector<GLTexture*> textures;
    GLWorld world;
};

enum Kind { HALF, SIX, PANORAMA, MIRRORED };

// Which face each class shows in a direction; -1 is the ground colour.
TEST_F(Sky, BoxesShowTheirFacesFromInside) {
    struct Case {
        const char* label;
        M3tVectorf direction;
        int face[4];  // HALF, SIX, PANORAMA, MIRRORED
    };
    const Case cases[] = {
        {"up", {0, 1, 0}, {0, 4, -1, 0}},     {"+x", {1, 0.3f, 0}, {1, 0, 0, 1}},
        {"+z", {0, 0.3f, 1}, {2, 1, 1, 2}},   {"-x", {-1, 0.3f, 0}, {3, 2, 2, 3}},
        {"-z", {0, 0.3f, -1}, {4, 3, 3, 4}},  {"+x below", {1, -0.3f, 0}, {-1, 0, -1, 1}},
        {"down", {0, -1, 0}, {-1, 5, -1, 0}},
    };
    const char* names[4] = {"half", "six", "panorama", "mirrored"};
    for (int kind = HALF; kind <= MIRRORED; ++kind) {
        GLTexture** t = faceTextures(6, kFaceColours);
        GLSkybox* box = nullptr;
        switch (kind) {
            case HALF:
                box = new GLHalfSkybox(t, GL_ONE, GL_ONE);
                break;
            case SIX:
                box = new GLSkybox(t);
                break;
            case PANORAMA:
                box = new GLPanorama(t, GL_ONE, GL_ONE);
                break;
            default:
                box = new GLMirroredSkybox(t, GL_ONE, GL_ONE);
                break;
        }
        if (auto* half = dynamic_cast<GLHalfSkybox*>(box)) setFloat4(half->groundColor, 1, 0, 1, 1);
        world.addBackground(box, true);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(names[kind]) + " looking " + c.label);
            look(c.direction);
            world.render(&camera());
            int face = c.face[kind];
            expectColour(test::pixelAt(kSize / 2, kSize / 2), face < 0 ? kGround : kFaceColours[face]);
        }
    }
    expectWorldState();
}

// Blended over a base layer, the half box adds by its own factors and leaves the ground alone.
TEST_F(Sky, LaterHalfBoxBlendsWithoutClearing) {
    const uint8_t grey[5][3] = {{64, 64, 64}, {64, 64, 64}, {64, 64, 64}, {64, 64, 64}, {64, 64, 64}};
    auto* base = new GLHalfSkybox(faceTextures(5, grey), GL_ONE, GL_ONE);
    setFloat4(base->groundColor, 1, 0, 0, 1);
    auto* over = new GLHalfSkybox(faceTextures(5, grey), GL_ONE, GL_ONE);
    setFloat4(over->groundColor, 0, 1, 0, 1);
    world.addBackground(base, true);
    world.backgrounds.add(over);

    look(M3tVectorf(0, 1, 0));
    world.render(&camera());
    test::Rgba sky = test::pixelAt(kSize / 2, kSize / 2);
    EXPECT_NEAR(sky.r, 128, 1);
    look(M3tVectorf(0, -1, 0));
    world.render(&camera());
    const uint8_t red[3] = {255, 0, 0};
    expectColour(test::pixelAt(kSize / 2, kSize / 2), red);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// Every point the field holds, counted through feedback mode.
int starsDrawn(GLStarfield& stars) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    stars.draw(true);
    int used = glRenderMode(GL_RENDER);
    int points = 0;
    for (int i = 0; i < used;) {
        GLenum token = GLenum(buffer[size_t(i)]);
        if (token == GL_POINT_TOKEN) {
            ++points;
            i += 4;
        } else if (token == GL_POLYGON_TOKEN) {
            i += 2 + 3 * int(buffer[size_t(i) + 1]);
        } else {
            i += 1;  // pass-through and others carry no vertex here
        }
    }
    return points;
}

TEST_F(Sky, StarFieldsGroupTheirCount) {
    struct Case {
        int count, points;
    };
    // A quarter, a quarter and a half, each rounded down.
    const Case cases[] = {{0, 0}, {3, 1}, {10, 9}, {400, 400}};
    for (const Case& c : cases) {
        GLStarfield stars(5, c.count, nullptr, 1, false);
        EXPECT_EQ(starsDrawn(stars), c.points) << c.count;
    }
    expectWorldState();
}

// The dome's strips drawn in one call, by ranges or one by one cover the same pixels.
TEST_F(Sky, DomeDrawsAlikeOnEveryPath) {
    struct Path {
        uint8_t multiDraw, rangeDraw;
    };
    const Path paths[] = {{1, 1}, {0, 1}, {0, 0}};
    std::vector<test::Rgba> first;
    for (const Path& p : paths) {
        SCOPED_TRACE(int(p.multiDraw) * 2 + p.rangeDraw);
        gHasMultiDrawArrays = p.multiDraw && gHasMultiDrawArrays;
        gHasDrawRangeElements = p.rangeDraw && gHasDrawRangeElements;
        auto* dome = new GLSkydome(16, 8, 100, GL_ONE, GL_ZERO);
        EXPECT_EQ(dome->stripCount, gHasMultiDrawArrays ? 7 : 0);
        world.addBackground(dome, true);
        for (bool mirrored : {false, true}) {
            dome->mirrored = mirrored;
            look(M3tVectorf(0, -1, 0));
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            world.render(&camera());
            // Below the horizon only the mirror image is there.
            EXPECT_EQ(test::pixelAt(kSize / 2, kSize / 2).b > 0, mirrored);
        }
        look(M3tVectorf(0, 1, 0.2f));
        world.render(&camera());
        std::vector<test::Rgba> pixels = test::readPixels(kSize, kSize);
        int holes = 0;
        for (const test::Rgba& px : pixels) holes += px.b == 0;
        EXPECT_EQ(holes, 0);
        if (first.empty()) first = pixels;
        EXPECT_EQ(0, std::memcmp(first.data(), pixels.data(), pixels.size() * sizeof(test::Rgba)));
    }
    expectWorldState();
}

TEST(Skydome, ColoursBySunHeight) {
    struct Case {
        const char* label;
        float sunHeight, sunBrightness, skyBrightness;
        bool night;
        int blue;  // of every vertex, or -1 when they differ
    };
    const Case cases[] = {
        {"day", 0.707f, 1, 0.9f, false, -1},
        {"sun far below, still shining", -1, 1, 0.9f, false, 15},  // dim, but not by the night branch
        {"night", -1, 0, 0.9f, true, 15},                          // the sky colour / 16, as a byte
        {"saturated", 0.707f, 1, 100, false, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GLSkydome dome(12, 6, 100, GL_ONE, GL_ZERO);
        dome.sunDirection[1] = c.sunHeight;
        dome.sunDirection[2] = std::sqrt(std::max(0.0f, 1 - c.sunHeight * c.sunHeight));
        dome.sunBrightness = c.sunBrightness;
        dome.skyBrightness = c.skyBrightness;
        dome.updateColors();
        const float dim = 0.125f / 16;
        EXPECT_EQ(dome.horizonColor[0] == dim, c.night);
        bool same = true;
        for (int i = 0; i < dome.vertexCount; ++i) same = same && dome.colors[3 * i + 2] == dome.colors[2];
        if (c.blue >= 0) {
            EXPECT_TRUE(same);
            EXPECT_EQ(dome.colors[2], c.blue);
        } else {
            EXPECT_FALSE(same);
        }
    }
    GLSkydome empty(0, 4, 100, GL_ONE, GL_ZERO);
    EXPECT_EQ(empty.vertexCount, 0);
    empty.draw(false);  // nothing to draw, nothing to crash on
}

}  // namespace
