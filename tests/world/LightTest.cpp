/*
 * Draws lights offscreen and checks them against numbers worked out by hand, read back as pixels,
 * captured polygons, vertex data or OpenGL light state. The fixture supplies the downward camera
 * and a shared white texture. A sun's steps run in order: it is placed relative to the eye, reads
 * the depth, decides from that whether it is occluded, and then draws. Random values and the clock
 * are set by the tests, so glow records and flicker come out the same on each run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/GLFrame.h"
#include "platform/Random.h"
#include "tests/support/GLFixture.h"
#include "tests/world/Feedback.h"
#include "world/GLLight.h"
#include "world/GLWorld.h"

namespace {

// Looking straight down from 10 units up, with a white texture for halos and glows.
class Lights : public test::GLFixture {
protected:
    // The clock is a global that the flicker test overwrites, so it is saved here. The fixture
    // holds its own reference to the texture, which several lights share.
    void SetUp() override {
        GLFixture::SetUp();
        lookDown();
        savedClock_ = gElapsedTime;
        const uint8_t white[12] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        white_ = (new GLTexture(white, 2, 2, false, false))->acquire();
    }
    void TearDown() override {
        white_->release();
        gElapsedTime = savedClock_;
        GLFixture::TearDown();
    }
    // Where the world pass puts a sky light.
    void place(GLMoonLight& light) {
        // Elements 12 to 14 of a matrix are its position. With direction (0.6, -0.8, 0) and a
        // distance of 50, the light lands at (30, -40, 0) from the eye.
        const float* c = camera().m;
        const M3tVectorf& d = light.direction;
        light.m[12] = c[12] + d.x * light.distance;
        light.m[13] = c[13] + d.y * light.distance;
        light.m[14] = c[14] + d.z * light.distance;
    }
    static int litPixels() {
        int n = 0;
        // Alpha is left out of the sum, so the count means something only over a frame cleared to
        // black.
        for (const test::Rgba& p : test::readPixels(kSize, kSize)) n += p.r + p.g + p.b > 0;
        return n;
    }

    GLTexture* white_ = nullptr;

private:
    float savedClock_ = 0;
};

void expectFour(const float* v, float a, float b, float c, float d) {
    const float want[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], want[i], 1e-6) << i;
}

// Draws an unlit quad over the whole view at y = 0, writing depth.
class Wall : public GLObject {
public:
    // The corners lie 20 * sqrt(2), about 28.3, from the centre, so a radius of 30 encloses the
    // quad.
    Wall() { boundingRadius = 30; }
    void draw(GLCamera*) override {
        // With lighting on, glColor would not set the colour directly. It is switched on again for
        // whatever draws next.
        glDisable(GL_LIGHTING);
        glColor3f(0, 0, 1);
        glBegin(GL_QUADS);
        glVertex3f(-20, 0, 20), glVertex3f(20, 0, 20), glVertex3f(20, 0, -20), glVertex3f(-20, 0, -20);
        glEnd();
        glEnable(GL_LIGHTING);
    }
};

TEST_F(Lights, SunOcclusionComesFromTheDepthAtItsPixel) {
    const M3tVectorf ahead(0, -1, 0), behind(0, 1, 0);
    struct Case {
        const char* label;
        int glows;
        bool depthTest;
        float depth;  // what the frame left at every pixel
        M3tVectorf towards;
        bool occluded, drawn;
    };
    // With the depth test, any depth short of the far value 1 occludes, even 0.99999; without it,
    // not even 0.5 does. The last case is the odd one: the sun is not occluded, yet nothing may be
    // drawn.
    const Case cases[] = {
        {"no glow quads", 0, true, 1, ahead, true, false},
        {"no depth test, behind a wall", 4, false, 0.5f, ahead, false, true},
        {"anything drawn, however far", 4, true, 0.99999f, ahead, true, false},
        {"nothing drawn", 4, true, 1, ahead, false, true},
        {"behind the viewer", 4, true, 1, behind, true, false},
        {"behind the viewer, no depth test", 4, false, 1, behind, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GLSunLight sun(white_, 0.05f, c.towards, white_, c.glows, 0.1f, 50, c.depthTest);
        place(sun);
        // Clearing to the case's depth stands for a whole rendered frame, since it leaves that
        // value at every pixel.
        glClearDepth(c.depth);
        glClear(GL_DEPTH_BUFFER_BIT);
        sun.sampleDepth(&camera());
        if (c.glows == 0) {
            EXPECT_EQ(sun.sampledOcclusion, -1) << "no depth read";
        }
        sun.testVisibility(&camera());
        EXPECT_EQ(bool(sun.occluded), c.occluded);

        // The clear depth is context state, so it goes back to 1 before the picture is drawn;
        // otherwise the case's value would carry on into later clears.
        glClearDepth(1);
        clear();
        sun.draw(&camera());
        sun.drawGlow(&camera());
        EXPECT_EQ(litPixels() > 0, c.drawn);
        // Behind the viewer the flare would land in front of him, black: no quads at all.
        EXPECT_EQ(!worldtest::capturePolygons([&] { sun.drawGlow(&camera()); }).empty(), c.drawn);
    }
    expectWorldState();
}

// The depth is read at the end of a frame and decides the next one.
TEST_F(Lights, WorldKeepsTheEndOfFrameDepthForTheNextTest) {
    GLWorld world;
    auto* sun = new GLSunLight(white_, 0.05f, M3tVectorf(0, -1, 0), white_, 4, 0.1f, 50, true);
    sun->visible = 1;
    world.setSun(sun);
    auto* wall = new Wall;
    world.addObject(wall);

    world.render(&camera());
    EXPECT_TRUE(sun->occluded) << "nothing read before the first frame";
    world.render(&camera());
    EXPECT_FALSE(sun->occluded);
    // The wall is first drawn in the third frame, whose test still uses the depth from the second.
    // The sun therefore goes out one frame late, in the fourth.
    wall->visible = 1;
    world.render(&camera());
    EXPECT_FALSE(sun->occluded) << "the wall was not there in the frame before";
    world.render(&camera());
    EXPECT_TRUE(sun->occluded);
}

TEST_F(Lights, HaloAddsTheLightColourAndHidesBehindGeometry) {
    struct Case {
        const char* label;
        bool texture, wallInFront;
        test::Rgba centre;
    };
    // The grey is 0.25 * 255, about 64. The light adds 0.5 to red and 0.25 to green, giving 191
    // and 128, and leaves blue at 64.
    const Case cases[] = {
        {"added to the grey", true, false, {191, 128, 64, 0}},
        {"no texture: no halo", false, false, {64, 64, 64, 0}},
        {"behind a wall", true, true, {64, 64, 64, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        glClearColor(0.25f, 0.25f, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (c.wallInFront) {
            // Depth only, at y = 1, between the eye and the halo.
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            // The push keeps the raise to the wall alone; the light drawn below must stay at the
            // origin.
            glPushMatrix();
            glTranslatef(0, 1, 0);
            Wall().draw(&camera());
            glPopMatrix();
            // If the mask stayed off, the halo could not show either, and the wall case would pass
            // without testing depth.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        GLLight light(c.texture ? white_ : nullptr, 2);
        setFloat4(light.color, 0.5f, 0.25f, 0, 1);
        light.draw(&camera());
        test::Rgba p = test::pixelAt(kSize / 2, kSize / 2);
        EXPECT_NEAR(p.r, c.centre.r, 1);
        EXPECT_NEAR(p.g, c.centre.g, 1);
        EXPECT_NEAR(p.b, c.centre.b, 1);
        // 2 units is 6.4 pixels: 10 pixels off the centre is outside the halo.
        EXPECT_NEAR(test::pixelAt(kSize / 2 + 10, kSize / 2).r, 64, 1);
    }
    expectWorldState();
}

// The halo's texture runs across the camera's right (+x) and up (-z).
TEST_F(Lights, HaloCornersFaceTheCamera) {
    GLLight light(white_, 2);
    worldtest::CurrentView view;
    std::vector<worldtest::FeedbackPolygon> drawn = worldtest::capturePolygons([&] { light.draw(&camera()); });
    ASSERT_FALSE(drawn.empty());
    struct Corner {
        float x, z, s, t;
    };
    // s runs from 0 to 1 with x, while t runs from 1 at z = 2 down to 0 at z = -2.
    const Corner corners[] = {{-2, 2, 0, 1}, {2, 2, 1, 1}, {-2, -2, 0, 0}, {2, -2, 1, 0}};
    for (const Corner& c : corners) {
        // Feedback may return the quad split up or in another vertex order, so each corner is
        // searched for among all vertices. Position and texture coordinates must match on the same
        // vertex.
        bool found = false;
        for (const auto& p : drawn)
            for (const worldtest::FeedbackVertex& v : p) {
                M3tVectorf w = view.world(v);
                found |= std::fabs(w.x - c.x) < 1e-3f && std::fabs(w.z - c.z) < 1e-3f && std::fabs(w.y) < 1e-3f &&
                         v.stpq[0] == c.s && v.stpq[1] == c.t;
            }
        EXPECT_TRUE(found) << c.x << " " << c.z;
    }
}

TEST_F(Lights, GlowRecordsAndQuadsFollowTheScriptedValues) {
    // Per record: size, then blue, green and red.
    pf::scriptRandom({16383, 0, 32767, 0, 32767, 32767, 0, 32767});
    const M3tVectorf towards(0.6f, -0.8f, 0);
    GLSunLight sun(white_, 0.05f, towards, white_, 2, 0.1f, 50, false);
    ASSERT_EQ(sun.glows.count, 2);
    const GLGlowRecord& r0 = sun.glows.data[0];
    const GLGlowRecord& r1 = sun.glows.data[1];
    EXPECT_FLOAT_EQ(r0.position, 1);
    EXPECT_FLOAT_EQ(r1.position, 2);
    // The size draws are 16383 and 32767, about 0.5 and 1 of the range, and give 0.5 and 0.75.
    EXPECT_NEAR(r0.size, 0.5f, 1e-4);
    EXPECT_NEAR(r1.size, 0.75f, 1e-4);
    // For a colour channel, a draw of 0 gives 1 and 32767 gives 0.5. The first record's 0, 32767,
    // 0 thus becomes {1, 0.5, 1}, and the second's 32767, 0, 32767 becomes {0.5, 1, 0.5}.
    const float c0[4] = {1, 0.5f, 1, 1}, c1[4] = {0.5f, 1, 0.5f, 1};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(r0.color[c], c0[c], 1e-4) << c;
        EXPECT_NEAR(r1.color[c], c1[c], 1e-4) << c;
    }

    place(sun);
    // No depth has been sampled and none is needed, because this sun is built without the depth
    // test.
    sun.testVisibility(&camera());
    ASSERT_FALSE(sun.occluded);
    clear();
    sun.drawGlow(&camera());
    // k = 0.8: the flare axis meets the plane 50 below the eye at (37.5, -50, 0)
    // relative to the eye and runs through the view's centre.
    const float brightness = 0.8f * 0.333f;
    // Each vertex holds s and t, then three colour values, then x, y and z. The buffer is global,
    // so it is read straight after the draw that filled it.
    const float* v = reinterpret_cast<const float*>(gSunScratch->data);
    // The record's position counts steps of -37.5 from the sun's end of the axis: 37.5 - 37.5 = 0
    // for the first, 37.5 - 75 = -37.5 for the second.
    const float centres[2][3] = {{0, -50, 0}, {-37.5f, -50, 0}};
    const float sizes[2] = {0.5f * 5, 0.75f * 5};
    const float cells[2][2] = {{0, 0}, {0.5f, 0}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const float* first = v + 32 * i;  // 4 vertices of 8 floats
        // The first corner is left and below: the view's right is +x, its up -z.
        EXPECT_NEAR(first[0], cells[i][0], 1e-6);
        EXPECT_NEAR(first[1], cells[i][1] + 0.5f, 1e-6);
        const float* rgb = i == 0 ? c0 : c1;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(first[2 + c], rgb[c] * brightness, 1e-4);
        EXPECT_NEAR(first[5], centres[i][0] - sizes[i], 1e-3);
        EXPECT_NEAR(first[6], centres[i][1], 1e-3);
        EXPECT_NEAR(first[7], centres[i][2] + sizes[i], 1e-3);
        // Two vertices of 8 floats further on is the corner diagonally opposite.
        const float* third = first + 16;
        EXPECT_NEAR(third[5], centres[i][0] + sizes[i], 1e-3);
        EXPECT_NEAR(third[7], centres[i][2] - sizes[i], 1e-3);
    }
    // The first quad covers the view's centre.
    test::Rgba p = test::pixelAt(kSize / 2, kSize / 2);
    // The second quad spans x from -41.25 to -33.75 and adds nothing here. Red is 255 * 0.2664,
    // about 68, and green half of that.
    EXPECT_NEAR(p.r, 255 * brightness, 2);
    EXPECT_NEAR(p.g, 255 * brightness * 0.5f, 2);
    expectWorldState();
}

TEST_F(Lights, AppliesAsOpenGLLights) {
    // OpenGL transforms light positions and directions by the current modelview matrix, so only
    // under the identity do they read back as sent.
    glLoadIdentity();
    GLLight spot(nullptr, 1), point(nullptr, 1);
    spot.m[12] = 1, spot.m[13] = 2, spot.m[14] = 3;
    spot.spotCutoff = 30;
    spot.direction.set(1, 0, 0);
    // Only the spot gets a cutoff. The point light is given the same direction to show that it is
    // ignored: OpenGL's default of (0, 0, -1) must remain.
    point.direction.set(1, 0, 0);
    spot.apply(1);
    point.apply(2);
    float v[4];
    glGetLightfv(GL_LIGHT1, GL_POSITION, v);
    expectFour(v, 1, 2, 3, 1);
    glGetLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, v);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[2], 0);
    glGetLightfv(GL_LIGHT2, GL_SPOT_DIRECTION, v);
    EXPECT_EQ(v[0], 0) << "a point light sends no spot direction";
    EXPECT_EQ(v[2], -1);

    // A zero direction must stay zero and not be divided by its length; (0, 3, 4) has length 5 and
    // becomes (0, 0.6, 0.8). The fourth component of 0 makes the light directional.
    GLMoonLight none(nullptr, 1, M3tVectorf(0, 0, 0), 10), moon(nullptr, 1, M3tVectorf(0, 3, 4), 10);
    none.apply(3);
    moon.apply(4);
    glGetLightfv(GL_LIGHT3, GL_POSITION, v);
    expectFour(v, 0, 0, 0, 0);
    glGetLightfv(GL_LIGHT4, GL_POSITION, v);
    expectFour(v, 0, 0.6f, 0.8f, 0);
    EXPECT_FLOAT_EQ(moon.haloSize, 10);
    // Enabled lights are context state, so they are switched off again.
    for (int i = 1; i <= 4; ++i) glDisable(GLenum(GL_LIGHT0 + i));
}

TEST_F(Lights, FireFlickersAtMostEveryFortyMilliseconds) {
    GLFireLight fire(nullptr, 1);
    setFloat4(fire.baseColor, 0.5f, 0.2f, 0, 1);
    setFloat4(fire.flickerRange, 0.5f, 0.5f, 0.5f, 0);
    struct Step {
        float time;
        std::vector<int> script;  // blue, green, red
        float rgb[3];
    };
    // Full draws add the whole range to red and blue: 0.5 + 0.5 = 1 and 0 + 0.5 = 0.5. The second
    // step comes 30 ms later and changes nothing. The third is only 20 ms after that call but 50
    // ms after the last change, so a skipped call must not restart the wait.
    const Step steps[] = {
        {1.0f, {32767, 0, 32767}, {1, 0.2f, 0.5f}},
        {1.03f, {0, 0, 0}, {1, 0.2f, 0.5f}},
        {1.05f, {0, 0, 0}, {0.5f, 0.2f, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.time);
        gElapsedTime = s.time;
        pf::scriptRandom(s.script);
        fire.apply(0);
        float diffuse[4];
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(diffuse[c], s.rgb[c], 1e-4) << c;
        EXPECT_EQ(diffuse[3], 1);
    }
    // The empty script replaces the last one, so that no values set here are left for later tests.
    pf::scriptRandom({});
    glDisable(GL_LIGHT0);
}

}  // namespace
