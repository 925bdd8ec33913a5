/*
 * Creates textures, cube maps, vertex buffers and display lists in a GL context and judges them by
 * state read back from GL and by drawn pixels. The drawing helpers fill the window from the bound
 * texture, so an upload is checked together with its wrap and filter settings. The textures and
 * buffers are made with new, taken by acquire and given up by release. Tests of animation set the
 * global clock gElapsedTime before bind, which picks the frame, and put the clock back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/DRImage.h"
#include "core/GLDisplayList.h"
#include "core/GLFrame.h"
#include "core/GLTexture.h"
#include "core/GLVertexBuffer.h"
#include "tests/support/GLFixture.h"

namespace {

class Textures : public test::GLFixture {
protected:
    // Draws the bound texture over the whole window, s running from 0 to sMax,
    // with lighting off so that the pixels are the texels.
    void drawQuad(GLenum target, float sMax) {
        clear();
        unitSquareProjection();
        glDisable(GL_LIGHTING);
        // GL prefers the 2-D target to the 1-D one when both are enabled, so it has to be off
        // before the wanted target goes on.
        glDisable(GL_TEXTURE_2D);
        glEnable(target);
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(0, 0);
        glTexCoord2f(sMax, 0), glVertex2f(1, 0);
        glTexCoord2f(sMax, 1), glVertex2f(1, 1);
        glTexCoord2f(0, 1), glVertex2f(0, 1);
        glEnd();
        // The order matters when target is GL_TEXTURE_2D itself: disabling it last would leave
        // texturing off for later drawing.
        glDisable(target);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
    }
    // Fills the window with what a cube map shows in one direction.
    void drawCubeDirection(float x, float y, float z) {
        clear();
        unitSquareProjection();
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_TEXTURE_CUBE_MAP_ARB);
        glColor3f(1, 1, 1);
        // The current texture coordinate stays in force and glRectf sends only vertices, so the
        // four corners share one direction and the window shows a single spot of the cube.
        glTexCoord3f(x, y, z);
        glRectf(0, 0, 1, 1);
        glDisable(GL_TEXTURE_CUBE_MAP_ARB);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
    }
    static GLint parameter(GLenum target, GLenum which) {
        GLint v = 0;
        glGetTexParameteriv(target, which, &v);
        return v;
    }
    static GLint bound2D() {
        GLint v = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
        return v;
    }
};

// Left half red, right half blue; rows repeat.
std::vector<uint8_t> redBlue(int width, int height) {
    // Starts black, then one byte a pixel is raised to 255, at offset 0 for red or 2 for blue. At
    // width 4, pixel x = 3 of the first row sets byte 3 * 3 + 2 = 11.
    std::vector<uint8_t> rgb(size_t(width * height * 3), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rgb[size_t((y * width + x) * 3 + (x < width / 2 ? 0 : 2))] = 255;
    return rgb;
}

// width x height pixels all alike, owning their bytes.
std::unique_ptr<DRImage> solid(int width, int height, std::vector<uint8_t> pixel, bool alpha = false) {
    size_t n = size_t(width * height), c = pixel.size();
    // Not freed here: the last constructor argument hands the block to the image.
    auto* bytes = static_cast<uint8_t*>(std::malloc(n * c));
    for (size_t i = 0; i < n; ++i) std::memcpy(bytes + i * c, pixel.data(), c);
    return std::make_unique<DRImage>(width, height, bytes, alpha, c == 1, true);
}

struct WrapCase {
    const char* label;
    int height;  // 1 makes a 1-D texture
    bool repeat, mipmap;
    GLenum clampMode;  // what the renderer chose for the driver's version
    GLint wrapS, wrapT, minFilter;
    uint8_t red, blue;  // the pixel at s = 1.25
};

// googletest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.label; }

class TextureWrap : public Textures, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(TextureWrap, ModesShowInParametersAndPixels) {
    const WrapCase& c = GetParam();
    // Has to be set before the texture is made, so that the cases without repeat are built with
    // this clamp mode.
    gTextureClampMode = c.clampMode;
    std::vector<uint8_t> rgb = redBlue(4, c.height);
    GLTexture* t = (new GLTexture(rgb.data(), 4, c.height, c.repeat, c.mipmap))->acquire();
    GLenum target = c.height == 1 ? GL_TEXTURE_1D : GL_TEXTURE_2D;
    EXPECT_EQ(t->target, target);
    EXPECT_NE(t->name, 0u);
    t->bind();
    EXPECT_EQ(parameter(target, GL_TEXTURE_WRAP_S), c.wrapS);
    EXPECT_EQ(parameter(target, GL_TEXTURE_WRAP_T), c.wrapT);
    EXPECT_EQ(parameter(target, GL_TEXTURE_MIN_FILTER), c.minFilter);
    EXPECT_EQ(parameter(target, GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    // s reaches 2 at the right edge, so in a window 64 pixels wide column 8 lies near s = 0.25 and
    // column 40 near 1.25. Repeating maps 1.25 back to 0.25, which is red; clamping holds it at
    // the right edge, which is blue.
    drawQuad(target, 2.0f);
    // s = 0.25 is red either way; s = 1.25 tells repeat from clamp.
    test::Rgba first = test::pixelAt(8, 32);
    EXPECT_GT(first.r, 200);
    EXPECT_LT(first.b, 50);
    test::Rgba beyond = test::pixelAt(40, 32);
    EXPECT_NEAR(beyond.r, c.red, 12) << c.label;
    EXPECT_NEAR(beyond.b, c.blue, 12) << c.label;
    t->release();
}

// Under GL_CLAMP, linear filtering at the edge mixes half of the blue texel with half of the
// default black border, hence 128. The 1-D cases expect T at GL_REPEAT, GL's initial value,
// whatever S is. Tests are named by index because the labels hold spaces, which googletest does
// not accept in names.
INSTANTIATE_TEST_SUITE_P(
    All, TextureWrap,
    ::testing::Values(WrapCase{"2-D repeat", 4, true, false, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_REPEAT, GL_LINEAR, 255, 0},
                      WrapCase{"2-D clamp to edge", 4, false, false, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                               GL_CLAMP_TO_EDGE, GL_LINEAR, 0, 255},
                      WrapCase{"2-D mipmapped", 4, true, true, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_REPEAT,
                               GL_LINEAR_MIPMAP_NEAREST, 255, 0},
                      // A 1.1 driver clamps with GL_CLAMP, which blends the border colour in at the edge.
                      WrapCase{"2-D old clamp", 4, false, false, GL_CLAMP, GL_CLAMP, GL_CLAMP, GL_LINEAR, 0, 128},
                      WrapCase{"1-D repeat", 1, true, false, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_REPEAT, GL_LINEAR, 255, 0},
                      WrapCase{"1-D clamp keeps T repeating", 1, false, true, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                               GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST, 0, 255}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(Textures, ImagesBecomeTextures) {
    struct Case {
        const char* label;
        std::vector<uint8_t> pixel;
        GLenum target;
        bool mipmap;
        test::Rgba texel;  // as stored
    };
    const Case cases[] = {
        // A grey level becomes R, G, B and alpha alike.
        {"grey", {100}, GL_TEXTURE_2D, false, {100, 100, 100, 100}},
        {"grey mipmapped", {100}, GL_TEXTURE_2D, true, {100, 100, 100, 100}},
        {"RGBA", {10, 200, 30, 40}, GL_TEXTURE_2D, false, {10, 200, 30, 40}},
        {"RGB mipmapped", {10, 200, 30}, GL_TEXTURE_2D, true, {10, 200, 30, 255}},
        {"RGB 1-D", {10, 200, 30}, GL_TEXTURE_1D, false, {10, 200, 30, 255}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DRImage> image = solid(4, c.target == GL_TEXTURE_1D ? 1 : 4, c.pixel, c.pixel.size() == 4);
        GLTexture* t = (new GLTexture(*image, true, c.mipmap, c.target))->acquire();
        EXPECT_EQ(t->target, c.target);
        // Making the texture changes the source image too: one grey byte a pixel becomes four, and
        // the level 100 is found again in the alpha byte.
        if (c.pixel.size() == 1) {
            EXPECT_TRUE(image->hasAlpha) << "the image itself is made RGBA";
            EXPECT_FALSE(image->grey);
            EXPECT_EQ(image->data[3], 100);
        }
        t->bind();
        if (c.mipmap) {
            GLint format = 0;
            glGetTexLevelParameteriv(c.target, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
            // An expected alpha of 255 marks the image without alpha, stored as GL_RGB8. The
            // converted grey image has alpha 100 and so needs GL_RGBA8.
            EXPECT_EQ(format, c.texel.a == 255 ? GL_RGB8 : GL_RGBA8) << c.label;
        }
        // Room for 4 x 4 texels; the 1-D case fills only the first four. The image has one colour,
        // so the first texel speaks for the rest.
        test::Rgba stored[16];
        glGetTexImage(c.target, 0, GL_RGBA, GL_UNSIGNED_BYTE, stored);
        EXPECT_EQ(stored[0].r, c.texel.r) << c.label;
        EXPECT_EQ(stored[0].g, c.texel.g) << c.label;
        EXPECT_EQ(stored[0].a, c.texel.a) << c.label;
        drawQuad(c.target, 1.0f);
        test::Rgba drawn = test::pixelAt(20, 20);
        EXPECT_NEAR(drawn.r, c.texel.r, 1) << c.label;
        EXPECT_NEAR(drawn.g, c.texel.g, 1) << c.label;
        t->release();
    }
}

TEST_F(Textures, AnimatedFramesFromImages) {
    std::unique_ptr<DRImage> red = solid(2, 2, {255, 0, 0}), blue = solid(2, 2, {0, 0, 255});
    DRImage* frames[2] = {red.get(), blue.get()};
    // Two frames in a period of 1 second show for half a second each: 0.25 falls in the first,
    // 0.75 in the second, and 1.25 wraps round to the first.
    GLAnimatedTexture* t = (new GLAnimatedTexture(2, frames, 1.0f, true, false))->acquire();
    // Valid indices are 0 and 1. Had either call written red over the second frame, the check for
    // blue at 0.75 would fail.
    t->loadFrame(2, *red, true, false);  // outside the set: ignored
    t->loadFrame(-1, *red, true, false);
    float savedClock = gElapsedTime;
    const std::pair<float, test::Rgba> shown[] = {
        {0.25f, {255, 0, 0, 255}}, {0.75f, {0, 0, 255, 255}}, {1.25f, {255, 0, 0, 255}}};
    for (const auto& [time, colour] : shown) {
        gElapsedTime = time;
        t->bind();
        drawQuad(GL_TEXTURE_2D, 1.0f);
        test::Rgba p = test::pixelAt(32, 32);
        EXPECT_EQ(p.r, colour.r) << "at " << time;
        EXPECT_EQ(p.b, colour.b) << "at " << time;
    }
    gElapsedTime = savedClock;
    t->release();
}

TEST_F(Textures, CubeFacesInTheEngineOrder) {
    // Face 2 grey and face 3 with alpha: each is read in its own layout.
    std::unique_ptr<DRImage> faces[6] = {solid(4, 4, {255, 0, 0}),   solid(4, 4, {0, 255, 0}),
                                         solid(4, 4, {90}),          solid(4, 4, {0, 0, 255, 7}, true),
                                         solid(4, 4, {255, 255, 0}), solid(4, 4, {0, 255, 255})};
    const test::Rgba colours[6] = {{255, 0, 0, 0}, {0, 255, 0, 0},   {90, 90, 90, 0},
                                   {0, 0, 255, 0}, {255, 255, 0, 0}, {0, 255, 255, 0}};
    // Directions towards -y, -x, -z, +x, +z, +y.
    const float directions[6][3] = {{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    // The constructor takes plain pointers; the unique_ptrs keep the images alive for both rounds
    // of the loop.
    DRImage* six[6];
    for (int i = 0; i < 6; ++i) six[i] = faces[i].get();
    for (bool mipmap : {false, true}) {
        GLCubeMapTexture* cube = (new GLCubeMapTexture(six, mipmap))->acquire();
        // Making the cube must not leave cube mapping on, or later drawing would be textured with
        // it.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB));
        cube->bind();
        EXPECT_EQ(parameter(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_S), GLint(gTextureClampMode));
        EXPECT_EQ(parameter(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER),
                  mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        for (int i = 0; i < 6; ++i) {
            // Direction i points along the axis of face i, so a face sent to the wrong target
            // shows another face's colour. The alpha in colours is not compared.
            drawCubeDirection(directions[i][0], directions[i][1], directions[i][2]);
            test::Rgba p = test::pixelAt(32, 32);
            EXPECT_EQ(p.r, colours[i].r) << "face " << i << (mipmap ? " mipmapped" : "");
            EXPECT_EQ(p.g, colours[i].g) << "face " << i;
            EXPECT_EQ(p.b, colours[i].b) << "face " << i;
        }
        cube->loadFace(6, *faces[0], mipmap);  // no such face: ignored
        cube->release();
    }
}

TEST_F(Textures, AnimatedFrameFollowsTheClock) {
    struct Case {
        int frames;
        float period;
        float time;
        int frame;
    };
    // With 4 frames in 2 seconds a frame lasts 0.5: a time of 5.1 leaves 1.1 after two whole
    // periods and gives frame 2, and -0.4 wraps to 1.6 and gives frame 3. A period that is not
    // positive and a clock that is not a number fall back to frame 0.
    const Case cases[] = {
        {4, 2.0f, 0.4f, 0},  {4, 2.0f, 0.5f, 1},  {4, 2.0f, 1.99f, 3}, {4, 2.0f, 2.0f, 0},
        {4, 2.0f, 5.1f, 2},  {4, 2.0f, -0.4f, 3},  // before the clock's start: still a frame of the set
        {4, 0.0f, 1.3f, 0},                        // a period of 0 stays on the first frame
        {4, -1.0f, 1.3f, 0}, {4, 2.0f, NAN, 0},   {1, 2.0f, 1.5f, 0},
    };
    float savedClock = gElapsedTime;
    for (const Case& c : cases) {
        GLAnimatedTexture* t = (new GLAnimatedTexture(c.frames, c.period))->acquire();
        ASSERT_EQ(t->frameCount(), c.frames);
        gElapsedTime = c.time;
        t->bind();
        // No images are loaded: the set already has a name for each frame, and the binding tells
        // which one was picked.
        EXPECT_EQ(bound2D(), GLint(t->names[c.frame]))
            << c.frames << " frames, period " << c.period << " at " << c.time;
        t->release();
    }

    // A still set shows frame 0; a set without frames binds nothing.
    GLAnimatedTexture* still = (new GLAnimatedTexture(3, 1.0f))->acquire();
    // At 0.5 of a 1-second period a running set of 3 would show frame 1, so finding frame 0 bound
    // proves that the flag is obeyed.
    still->animated = 0;
    gElapsedTime = 0.5f;
    still->bind();
    EXPECT_EQ(bound2D(), GLint(still->names[0]));
    still->release();
    GLAnimatedTexture* empty = (new GLAnimatedTexture(0, 1.0f))->acquire();
    empty->bind();
    EXPECT_EQ(bound2D(), 0);
    empty->release();
    gElapsedTime = savedClock;
}

TEST_F(Textures, CubeMapFaceOrder) {
    const GLenum expected[6] = {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB,
                                GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB,
                                GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB};
    // GL counts the faces +x, -x, +y, -y, +z, -z, so a face number here cannot simply be added to
    // GL's first face target. The table translates it, and lists of images must follow the table's
    // order.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gCubeFaceTargets[i], expected[i]) << i;
    GLCubeMapTexture* cube = (new GLCubeMapTexture())->acquire();
    EXPECT_EQ(cube->target, GLenum(GL_TEXTURE_CUBE_MAP_ARB));
    EXPECT_NE(cube->name, 0u);
    cube->release();
}

TEST_F(Textures, VertexBufferHoldsItsBytes) {
    const float data[6] = {1, 2, 3, 4, 5, 6};
    GLVertexBuffer* b = (new GLVertexBuffer(sizeof data, data))->acquire();
    ASSERT_NE(b->name, 0u);
    // While a buffer stays bound, GL reads vertex array pointers as offsets into it, so a leftover
    // binding would break drawing from client memory.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(bound, 0);  // unbound again
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, b->name);
    const float* mapped = static_cast<const float*>(ext::glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB));
    ASSERT_NE(mapped, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mapped[i], data[i]);
    ext::glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
    ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    // Copied before release, after which b is not used; glIsBufferARB then shows that the GL
    // object went with it.
    GLuint name = b->name;
    b->release();
    auto isBuffer = reinterpret_cast<PFNGLISBUFFERARBPROC>(pf::getProcAddress("glIsBufferARB"));
    ASSERT_NE(isBuffer, nullptr);
    EXPECT_FALSE(isBuffer(name));

    // Without the extension no buffer is made and nothing is called.
    gHasVertexBufferObject = 0;
    GLVertexBuffer* none = (new GLVertexBuffer(sizeof data, data))->acquire();
    EXPECT_EQ(none->name, 0u);
    none->release();
}

TEST_F(Textures, DisplayListsAreDeletedWithTheirHolder) {
    // The ids are copied out because the holders end with the inner block and the checks after it
    // still need them.
    GLuint single;
    GLuint base;
    {
        GLDisplayList one;
        EXPECT_FALSE(one.valid);
        one.name = glGenLists(1);
        glNewList(one.name, GL_COMPILE);
        glEndList();
        one.valid = 1;
        single = one.name;
        // The run is consecutive, base to base + 2, so the base alone is enough to address its
        // lists.
        GLDisplayLists run(3);
        ASSERT_NE(run.base, 0u);
        for (int i = 0; i < 3; ++i) {
            glNewList(run.base + GLuint(i), GL_COMPILE);
            glEndList();
        }
        base = run.base;
        EXPECT_TRUE(glIsList(single));
        EXPECT_TRUE(glIsList(base + 2));
        GLDisplayLists none(0);
        EXPECT_EQ(none.base, 0u);
    }
    EXPECT_FALSE(glIsList(single));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(glIsList(base + GLuint(i)));
}

}  // namespace
