/*
 * Checks a fading cloud disc and a square ground grid, both of which follow the camera while their
 * texture stays put in the world. One test reads the disc's vertex arrays directly; others capture
 * the polygons draw() emits and map them back to world coordinates, or read pixels. The shared
 * fixture supplies a white texture and unlit materials, so output colours come from the emission
 * alone. Camera position and the global clock are inputs to draw(), so tests set them first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "core/GLFrame.h"
#include "tests/support/GLFixture.h"
#include "tests/world/Feedback.h"
#include "world/GLCloudLayer.h"
#include "world/GLFlatTerrain.h"
#include "world/GLWorld.h"

namespace {

using worldtest::capturePolygons;
using worldtest::FeedbackPolygon;
using worldtest::ViewFromAbove;

// Holds one reference to the white texture for the length of a test and puts the global clock back
// afterwards, so a test that moves time does not affect the next.
class Ground : public test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        savedClock_ = gElapsedTime;
        const uint8_t white[12] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        white_ = (new GLTexture(white, 2, 2, true, false))->acquire();
    }
    void TearDown() override {
        white_->release();
        gElapsedTime = savedClock_;
        GLFixture::TearDown();
    }
    // Writes just the translation elements of the camera matrix; its rotation stays as it was.
    void placeCamera(float x, float y, float z) { camera().m[12] = x, camera().m[13] = y, camera().m[14] = z; }
    // An unlit material of one colour, textured white.
    GLBasicMaterial* flatMaterial(float r, float g, float b, float a) {
        // A new material each time, with no reference taken here: the layer or terrain it is
        // handed to holds it, as the count of 1 in the first test shows.
        auto* m = new GLBasicMaterial;
        m->lit = 0;
        setFloat4(m->emission, r, g, b, a);
        m->setTexture(white_);
        return m;
    }

    GLTexture* white_ = nullptr;

private:
    float savedClock_ = 0;
};

TEST_F(Ground, CloudLayerIsBuiltAsAFadingDisc) {
    GLBasicMaterial* material = flatMaterial(0.2f, 0.4f, 0.6f, 0.8f);
    // Switched on so that the check below proves the constructor turns lighting off.
    material->lit = 1;
    GLCloudLayer clouds(material, 100, 30, 4);
    EXPECT_FALSE(clouds.visible) << "hidden until a caller shows it";
    EXPECT_FALSE(material->lit);
    EXPECT_EQ(material->count, 1);
    EXPECT_EQ(clouds.windX, 0);
    EXPECT_EQ(clouds.windZ, 0);

    // (x, z) over the half size, vertex by vertex.
    const float pattern[13][2] = {{0, 0},
                                  {0.667f, 0},
                                  {0.3335f, 0.578289f},
                                  {-0.3335f, 0.578289f},
                                  {-0.667f, 0},
                                  {-0.3335f, -0.578289f},
                                  {0.3335f, -0.578289f},
                                  {1, 0},
                                  {0.5f, 0.867f},
                                  {-0.5f, 0.867f},
                                  {-1, 0},
                                  {-0.5f, -0.867f},
                                  {0.5f, -0.867f}};
    // Vertex 0 is the centre, 1 to 6 the inner ring at 0.667 of the radius, 7 to 12 the rim. With
    // size 100 the half size is 50, so vertex 2 lies at x = 0.3335 * 50 = 16.675 and its s is
    // 16.675 * 4 / 100 = 0.667.
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(clouds.positions[i][0], pattern[i][0] * 50);
        EXPECT_FLOAT_EQ(clouds.positions[i][1], 30);
        EXPECT_FLOAT_EQ(clouds.positions[i][2], pattern[i][1] * 50);
        // The texture repeats 4 times across the disc.
        EXPECT_FLOAT_EQ(clouds.texCoords[i][0], clouds.positions[i][0] * 4 / 100);
        EXPECT_FLOAT_EQ(clouds.texCoords[i][1], clouds.positions[i][2] * 4 / 100);
        EXPECT_FLOAT_EQ(clouds.colors[i][2], 0.6f);
        EXPECT_FLOAT_EQ(clouds.colors[i][3], i < 7 ? 0.8f : 0);
    }
    // A new colour has to reach the vertex array as well as the material. Rim vertex 9 takes the
    // new red but keeps alpha 0, or the disc would get a hard edge.
    clouds.setColor(1, 0, 0, 0.5f);
    EXPECT_FLOAT_EQ(material->emission[0], 1);
    EXPECT_FLOAT_EQ(material->emission[3], 0.5f);
    EXPECT_FLOAT_EQ(clouds.colors[3][3], 0.5f);
    EXPECT_FLOAT_EQ(clouds.colors[3][0], 1);
    EXPECT_FLOAT_EQ(clouds.colors[9][3], 0);
    EXPECT_FLOAT_EQ(clouds.colors[9][0], 1);
}

// The disc follows the camera; its texture stays in the world and drifts with the wind.
TEST_F(Ground, CloudsDriftWithTheWindAndStayInTheWorld) {
    GLCloudLayer clouds(flatMaterial(1, 1, 1, 1), 100, 30, 4);
    clouds.windX = 2, clouds.windZ = -1;
    gElapsedTime = 10;
    placeCamera(7, 5, -3);
    ViewFromAbove view(60);
    std::vector<FeedbackPolygon> drawn = capturePolygons([&] { clouds.draw(&camera()); });
    ASSERT_EQ(drawn.size(), size_t(6 + 12));  // the fan and the ring
    // Texture repeats per world unit, 0.04. At the centre s is (2 * 10 + 7) * 0.04 = 1.08 and t is
    // (-10 - 3) * 0.04 = -0.52.
    const float k = 4.0f / 100;
    int centres = 0, rims = 0;
    for (const FeedbackPolygon& p : drawn) {
        for (const worldtest::FeedbackVertex& v : p) {
            M3tVectorf w = view.world(v);
            EXPECT_NEAR(w.y, 30, 0.1);
            const float dx = w.x - 7, dz = w.z + 3;
            const float r = std::sqrt(dx * dx + dz * dz);
            // At the camera's x and z the texture shows the wind's way plus the camera's place.
            if (r < 0.5f) {
                ++centres;
                EXPECT_NEAR(v.stpq[0], (2 * 10 + 7) * k, 1e-3);
                EXPECT_NEAR(v.stpq[1], (-1 * 10 - 3) * k, 1e-3);
                EXPECT_NEAR(v.rgba[3], 1, 1e-3);
            }
            // The inner ring lies at about 33 units and the rim at 50, so this picks rim vertices
            // alone. The 27 below is 20 units of wind plus the camera's x of 7.
            if (r > 49) {
                ++rims;
                EXPECT_NEAR(v.rgba[3], 0, 1e-3) << "the rim is transparent";
                EXPECT_NEAR(v.stpq[0], (dx + 27) * k, 2e-3);
            }
        }
    }
    // Each of the six fan triangles brings the centre vertex once.
    EXPECT_EQ(centres, 6);
    EXPECT_GT(rims, 0);
    expectWorldState();
}

TEST_F(Ground, FlatTerrainIsAnEightByEightGridWithABand) {
    GLFlatTerrain ground(flatMaterial(1, 1, 1, 1), 16, 4);
    // The flag stays false, yet the draw() below must yield triangles: hiding is up to whoever
    // calls draw().
    EXPECT_FALSE(ground.visible);
    placeCamera(3, 7, -2);
    // Tilted, so that the band's walls are not seen edge on; back faces kept.
    ViewFromAbove view(30, 30);
    glDisable(GL_CULL_FACE);
    std::vector<FeedbackPolygon> drawn = capturePolygons([&] { ground.draw(&camera()); });
    glEnable(GL_CULL_FACE);
    std::set<std::pair<int, int>> gridPoints;
    int gridTriangles = 0, bandTriangles = 0;
    const float k = 4.0f / 16;
    for (const FeedbackPolygon& p : drawn) {
        ASSERT_EQ(p.size(), size_t(3));
        // Compiled strips may be joined by degenerate triangles.
        if (worldtest::windowArea(p) < 1e-3f) continue;
        M3tVectorf w = view.world(p[0]);
        // One vertex is enough to sort a triangle: the grid lies at y = 0, while band vertices lie
        // at -1 or at the camera's height of 7.
        if (std::fabs(w.y) < 0.05f) {
            ++gridTriangles;
            for (const worldtest::FeedbackVertex& v : p) {
                M3tVectorf g = view.world(v);
                EXPECT_LE(std::fabs(g.x - 3), 8.01f);
                EXPECT_LE(std::fabs(g.z + 2), 8.01f);
                // The texture is fixed in the world.
                EXPECT_NEAR(v.stpq[0], g.x * k, 2e-3);
                EXPECT_NEAR(v.stpq[1], g.z * k, 2e-3);
                // Grid points are 2 units apart, so doubled coordinates differ by 4 and rounding
                // merges the copies of a corner shared by several triangles despite small errors
                // in the captured positions.
                gridPoints.insert({int(std::lround(g.x * 2)), int(std::lround(g.z * 2))});
            }
        } else {
            ++bandTriangles;
            for (const worldtest::FeedbackVertex& v : p) {
                M3tVectorf b = view.world(v);
                EXPECT_TRUE(std::fabs(b.y + 1) < 0.05f || std::fabs(b.y - 7) < 0.05f) << b.y;
                // Band vertices sit on the border of the square, 8 units from the camera along x
                // or z.
                EXPECT_TRUE(std::fabs(std::fabs(b.x - 3) - 8) < 0.01f || std::fabs(std::fabs(b.z + 2) - 8) < 0.01f);
                for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(v.rgba[c], 1);
            }
        }
    }
    EXPECT_EQ(gridTriangles, 8 * 8 * 2);
    EXPECT_EQ(gridPoints.size(), size_t(9 * 9));
    // A strip of n vertices gives n - 2 triangles, here two for each of the four sides.
    EXPECT_EQ(bandTriangles, 8) << "10 vertices in one strip";
    expectWorldState();
}

// Over a red frame: opaque unless the terrain is mirrored or drawn after the objects.
TEST_F(Ground, FlatTerrainBlendsOnlyOverWhatCameBefore) {
    struct Case {
        bool mirrored, afterObjects;
        int red;
    };
    // The terrain's own red is 0.5, which reads 128 when it replaces the frame; 255 means the
    // frame's full red still contributes. The material's alpha is 1, so plain alpha blending would
    // also give 128 and fail the last two cases. Blue is 128 throughout because the frame has
    // none.
    const Case cases[] = {{false, false, 128}, {true, false, 255}, {false, true, 255}};
    lookDown();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mirrored) * 2 + c.afterObjects);
        GLFlatTerrain ground(flatMaterial(0.5f, 0, 0.5f, 1), 16, 1);
        ground.mirrored = c.mirrored;
        ground.drawAfterObjects = c.afterObjects;
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ground.draw(&camera());
        test::Rgba p = test::pixelAt(kSize / 2, kSize / 2);
        EXPECT_NEAR(p.r, c.red, 1);
        EXPECT_NEAR(p.b, 128, 1);
        expectWorldState();
    }
}

TEST_F(Ground, SizesOfZeroOrLessDrawNothing) {
    lookDown();
    // NAN compares false with everything, so a guard written as size <= 0 would let it through; it
    // needs its own case.
    for (float size : {0.0f, -5.0f, NAN}) {
        SCOPED_TRACE(size);
        GLCloudLayer clouds(flatMaterial(1, 1, 1, 1), size, 5, 2);
        GLFlatTerrain ground(flatMaterial(1, 1, 1, 1), size, 2);
        clear();
        clouds.draw(&camera());
        ground.draw(&camera());
        // Both materials are white, so a single drawn pixel would show up in red.
        for (const test::Rgba& p : test::readPixels(kSize, kSize)) ASSERT_EQ(p.r, 0);
    }
    expectWorldState();
}

}  // namespace
