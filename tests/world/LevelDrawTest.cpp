// The level drawn by the world pass on generated levels: what each cluster
// sees, textures, lightmaps and their fallbacks, the sky where no face is,
// the leaf order, the light grid and the ground under a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/DRZipFile.h"
#include "platform/Random.h"
#include "tests/support/GLFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/world/BspFixture.h"
#include "tests/world/LevelWorldFixture.h"
#include "tools/fixtures/ImageFixtures.h"
#include "world/GLBsp.h"
#include "world/GLBspLoader.h"
#include "world/GLSkybox.h"
#include "world/GLWorld.h"

using level::LevelBuilder;
using level::Material;
using level::Vec3;

namespace {

using test::picture;
using test::plainTexture;

using LevelDraw = test::LevelWorldTest;

// Two rooms joined by a doorway, with a green far wall in A (x = 0) and a red
// one in B (x = 528); the visibility data may hide B from A.
void describeTwoRooms(LevelBuilder& b, bool hideB) {
    Material wall, red, green;
    wall.lightmap = b.addLightmap(128, 128, 128);
    red.lightmap = b.addLightmap(100, 0, 0);
    green.lightmap = b.addLightmap(0, 100, 0);
    b.addBox({-16, -16, -16}, {544, 0, 272}, wall);
    b.addBox({-16, 128, -16}, {544, 144, 272}, wall);
    b.addBox({-16, 0, -16}, {544, 128, 0}, wall);
    b.addBox({-16, 0, 256}, {544, 128, 272}, wall);
    b.addBox({-16, 0, 0}, {0, 128, 256}, green);
    b.addBox({528, 0, 0}, {544, 128, 256}, red);
    b.addBox({256, 0, 0}, {272, 128, 96}, wall);
    b.addBox({256, 0, 160}, {272, 128, 256}, wall);
    b.addBox({256, 96, 96}, {272, 128, 160}, wall);
    const int a = b.addCluster({0, 0, 0}, {256, 128, 256});
    const int other = b.addCluster({272, 0, 0}, {528, 128, 256});
    if (hideB)
        b.setVisible(a, other, false);
    else
        b.omitVisibility();
}

TEST_F(LevelDraw, EachRoomShowsWhatItsClusterSees) {
    struct Case {
        const char* label;
        bool hideB;
        M3tVectorf eye, towards;
        int r, g, b;  // through the doorway
        bool seesTheOtherRoom;
    };
    const Case cases[] = {
        {"A, with B hidden from it", true, {128, 48, 128}, {1, 0, 0}, 0, 0, 255, false},
        {"B, which sees A", true, {400, 48, 128}, {-1, 0, 0}, 0, 200, 0, true},
        {"A, no visibility data", false, {128, 48, 128}, {1, 0, 0}, 200, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LevelBuilder b;
        describeTwoRooms(b, c.hideB);
        GLBsp* level = load(b);
        ASSERT_TRUE(level);
        place(c.eye, c.towards);
        world.render(&camera());
        expectColour(test::pixelAt(kSize / 2, kSize / 2), c.r, c.g, c.b);
        expectColour(test::pixelAt(2, 2), 255, 255, 255);  // the near floor, its grey lightmap doubled
        const float otherX = c.eye.x < 256 ? 400 : 128;
        EXPECT_EQ(level->isPointVisible(&camera(), otherX, 48, 128), c.seesTheOtherRoom);
        EXPECT_TRUE(level->isPointVisible(&camera(), c.eye.x, 48, 40));
        expectWorldState();
        GLint unit = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &unit);
        EXPECT_EQ(unit, GL_TEXTURE0_ARB);
    }
}

// Looking down at the floor of one room, and at what lies on it.
TEST_F(LevelDraw, FacesShowTheirTexturesAndLightmaps) {
    enum Extra { NONE, BARE_MESH, BARE_POLYGON };
    struct Case {
        const char* label;
        bool floorPicture;  // else the floor's texture has no image
        fixtures::Rgb lightmap;
        bool combine, fallback;
        Extra extra;
        bool showBare;
        int r, g, b;
    };
    const Case cases[] = {
        {"texture x lightmap x 2", true, {128, 64, 255}, true, false, NONE, false, 100, 75, 255},
        {"no combining: the texture alone", true, {128, 64, 255}, false, false, NONE, false, 100, 150, 200},
        {"no image: the fallback", false, {128, 128, 128}, true, true, NONE, false, 0, 201, 0},
        {"no image, no fallback: the lightmap", false, {100, 50, 0}, true, false, NONE, false, 200, 100, 0},
        {"a bare mesh while shown", true, {128, 128, 128}, true, true, BARE_MESH, true, 0, 200, 0},
        {"a bare mesh while not", true, {128, 128, 128}, true, true, BARE_MESH, false, 100, 150, 200},
        {"a bare polygon, never shown", true, {128, 128, 128}, true, true, BARE_POLYGON, false, 100, 150, 200},
        {"a bare polygon when asked for", true, {128, 128, 128}, true, true, BARE_POLYGON, true, 0, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        gHasTextureEnvCombine = c.combine;
        LevelBuilder b;
        Material floor;
        floor.texture = c.floorPicture ? "textures/test/paint" : "textures/test/missing";
        floor.lightmap = b.addLightmap(c.lightmap[0], c.lightmap[1], c.lightmap[2]);
        test::addRoom(b, {0, 0, 0}, {256, 128, 256}, floor);
        Material bare;
        bare.texture = "textures/test/missing";
        bare.lightmap = level::kNoLightmap;
        const std::vector<Vec3> square = {{64, 1, 64}, {192, 1, 64}, {192, 1, 192}, {64, 1, 192}};
        if (c.extra == BARE_POLYGON) {
            EXPECT_TRUE(b.addPolygon(square, bare));
        }
        if (c.extra == BARE_MESH) {
            std::vector<level::FaceVertex> v(4);
            for (int i = 0; i < 4; ++i) v[size_t(i)].position = square[size_t(i)];
            EXPECT_TRUE(b.addMesh(v, {0, 1, 2, 0, 2, 3}, bare));
        }
        GLBsp* level = load(b, {picture("textures/test/paint", 100, 150, 200)});
        ASSERT_TRUE(level);
        if (c.fallback) dmHold(level->fallbackTexture, plainTexture(0, 200, 0));
        level->showBareMeshes = c.extra == BARE_MESH && c.showBare;
        level->showBarePolygons = c.extra == BARE_POLYGON && c.showBare;
        place({128, 100, 128}, {0, -1, 0});
        world.render(&camera());
        expectColour(test::pixelAt(kSize / 2, kSize / 2), c.r, c.g, c.b);
        expectWorldState();
    }
}

// A floor under an open sky: the half box shows above the horizon, its ground
// colour below it where no face is.
TEST_F(LevelDraw, HalfSkyBoxFillsWhereNoFaceIs) {
    LevelBuilder b;
    Material floor;
    floor.lightmap = b.addLightmap(128, 128, 128);
    b.addBox({-256, -16, -256}, {256, 0, 256}, floor);
    ASSERT_TRUE(load(b));
    GLTexture* sky = plainTexture(0, 0, 255)->acquire();
    GLTexture* faces[5] = {sky, sky, sky, sky, sky};
    auto* box = new GLHalfSkybox(faces, GL_ONE, GL_ONE);
    sky->release();
    setFloat4(box->groundColor, 1, 0, 1, 1);
    world.addBackground(box, true);
    place({0, 64, 0}, {1, -0.3f, 0});
    world.render(&camera());
    expectColour(test::pixelAt(kSize / 2, 60), 0, 0, 255);     // sky
    expectColour(test::pixelAt(kSize / 2, 38), 255, 0, 255);   // below the horizon, past the floor's edge
    expectColour(test::pixelAt(kSize / 2, 4), 255, 255, 255);  // the floor
    expectWorldState();
}

// Two see-through squares over a white floor, the red one nearer: the second
// pass blends them farthest first; one pass draws them opaque.
TEST_F(LevelDraw, TranslucentFacesBlendFarthestFirst) {
    struct Case {
        bool twoPass;
        int r, g, b;
    };
    const Case cases[] = {{true, 191, 64, 128}, {false, 255, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twoPass ? "two passes" : "one pass");
        LevelBuilder b;
        Material floor, red, blue;
        floor.lightmap = red.lightmap = blue.lightmap = b.addLightmap(128, 128, 128);
        test::addRoom(b, {0, 0, 0}, {256, 128, 256}, floor);
        red.texture = "textures/test/red";
        blue.texture = "textures/test/blue";
        auto square = [](double y) {
            return std::vector<Vec3>{{64, y, 64}, {192, y, 64}, {192, y, 192}, {64, y, 192}};
        };
        EXPECT_TRUE(b.addPolygon(square(20), blue));
        EXPECT_TRUE(b.addPolygon(square(60), red));
        auto seeThrough = [](const std::string& name, uint8_t r, uint8_t g, uint8_t bl) {
            std::vector<uint8_t> rgba;
            for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), {r, g, bl, 128});
            return fixtures::ZipEntry{name + ".tga", fixtures::makeTgaTrueColour(4, 4, 32, rgba), true};
        };
        GLBsp* level =
            load(b, {seeThrough("textures/test/red", 255, 0, 0), seeThrough("textures/test/blue", 0, 0, 255)});
        ASSERT_TRUE(level);
        level->twoPass = c.twoPass;
        place({128, 100, 128}, {0, -1, 0});
        world.render(&camera());
        expectColour(test::pixelAt(kSize / 2, kSize / 2), c.r, c.g, c.b);
        expectWorldState();
    }
}

// A level made in memory: leaves along x at known depths, and leaf lists that
// name a face past the faces and an empty face slot.
class LeafOrder : public test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        level = std::make_unique<GLBsp>();
        const int xs[kLeaves] = {30, -30, 10, 50, 20, 40};  // leaf centres; the second lies behind
        ASSERT_TRUE(level->leaves.allocate(kLeaves));
        ASSERT_TRUE(level->leafOrder.allocate(kLeaves));
        ASSERT_TRUE(level->leafDepth.allocate(kLeaves));
        for (int i = 0; i < kLeaves; ++i) {
            GLBspLeaf& leaf = level->leaves[i];
            leaf.cluster = 0;
            // Stored as converted: the mins z (minus the file's mins y) above the maxs z.
            leaf.mins[0] = xs[i] - 2, leaf.mins[1] = -2, leaf.mins[2] = 2;
            leaf.maxs[0] = xs[i] + 2, leaf.maxs[1] = 2, leaf.maxs[2] = -2;
            level->leafOrder[i] = i + 1;
        }
        ASSERT_TRUE(level->leafFaces.allocate(3));
        level->leafFaces[0] = 0, level->leafFaces[1] = 99999, level->leafFaces[2] = 1;
        level->leaves[0].firstLeafFace = 0;
        level->leaves[0].leafFaceCount = 3;
        ASSERT_TRUE(level->vertices.allocate(3));
        ASSERT_TRUE(level->indices.allocate(3));
        for (int i = 0; i < 3; ++i) level->indices[i] = uint32_t(i);
        auto* triangle = new GLBspPolygon(0, -1);
        triangle->vertexCount = 3;
        triangle->indexCount = 3;
        level->faces.setAt(0, triangle);
        level->faces.setAt(1, nullptr);
        ASSERT_TRUE(level->drawnFaces.size(2));
        level->showBarePolygons = 1;
    }
    // Looking along x from the origin, or back.
    void lookAlong(float x) {
        GLCamera& c = camera();
        c.setViewport(0, 0, kSize, kSize);
        c.setPerspective(90, 0.1f, 1000);
        c.applyPerspective();
        c.m[8] = x, c.m[9] = 0, c.m[10] = 0;
        c.m[4] = 0, c.m[5] = 1, c.m[6] = 0;
        c.m[12] = c.m[13] = c.m[14] = 0;
        c.lookAt();
    }
    // The leaves of the visible slots in order, and the slots of the hidden ones.
    void expectOrder(const std::vector<int>& visibleLeaves, const std::vector<int>& hiddenSlots) {
        std::vector<int> visible, hidden;
        for (int s = 0; s < kLeaves; ++s) {
            if (level->leafOrder[s] > 0)
                visible.push_back(level->leafOrder[s] - 1);
            else
                hidden.push_back(s);
        }
        EXPECT_EQ(visible, visibleLeaves);
        EXPECT_EQ(hidden, hiddenSlots);
    }

    static constexpr int kLeaves = 6;
    std::unique_ptr<GLBsp> level;
};

TEST_F(LeafOrder, VisibleLeavesFarthestFirstHiddenOnesInPlace) {
    lookAlong(1);
    level->drawLevel(&camera());
    // Depths 30, 10, 50, 20, 40 by leaf: farthest first; leaf 1 is behind, its slot stays.
    expectOrder({3, 5, 0, 4, 2}, {1});
    EXPECT_TRUE(level->drawnFaces.test(0));
    EXPECT_FALSE(level->drawnFaces.test(1));

    lookAlong(-1);  // a fast turn: everything changes place at once
    level->drawLevel(&camera());
    expectOrder({1}, {0, 2, 3, 4, 5});
    lookAlong(1);
    level->drawLevel(&camera());
    expectOrder({3, 5, 0, 4, 2}, {1});
    expectWorldState();
}

// The light grid lights objects from the cell they stand in, the nearest edge
// cell outside; shadows find the floor under a point.
TEST_F(LevelDraw, LightGridAndTheGroundUnderAPoint) {
    LevelBuilder b;
    b.addLightmap(128, 128, 128);
    test::addRoom(b, {0, 0, 0}, {512, 256, 512});
    b.setLightGrid([](const Vec3& centre) {
        level::LightCell cell;
        cell.ambient[0] = centre.x < 256 ? 40 : 200;
        cell.directed[1] = 120;
        cell.direction = Vec3(0, 1, 0);
        return cell;
    });
    GLBsp* level = load(b);
    ASSERT_TRUE(level);
    struct Case {
        M3tVectorf at;
        float ambientRed;
    };
    const Case cases[] = {
        {{100, 50, 100}, 40}, {{400, 50, 100}, 200}, {{-5000, 50, 100}, 40}, {{9000, 9000, 100}, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x);
        camera().mainLightSet = 0;
        level->lightAt(&camera(), c.at.x, c.at.y, c.at.z);
        float ambient[4], diffuse[4];
        glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        EXPECT_NEAR(ambient[0] * 255, c.ambientRed, 1.01f);
        EXPECT_NEAR(diffuse[1] * 255, 120, 1.01f);
        EXPECT_EQ(diffuse[3], 1.0f);
        EXPECT_TRUE(camera().mainLightSet);
        EXPECT_NEAR(camera().mainLightDirection[1], 1, 0.01f);
        M3tVectorf towards = c.at;
        EXPECT_TRUE(level->lightDirection(towards));
        EXPECT_NEAR(towards.y, 1, 0.01f);
    }

    struct Drop {
        const char* label;
        M3tVectorf direction, reached, normal;
    };
    const Drop drops[] = {
        {"straight down", {0, 1, 0}, {128, GLBsp::kSurfaceEpsilon, 128}, {0, 1, 0}},
        {"along a slanted light", {1, 1, 0}, {78 + GLBsp::kSurfaceEpsilon, GLBsp::kSurfaceEpsilon, 128}, {0, 1, 0}},
        {"a level light moves by itself", {2, 0, 0}, {130, 50, 128}, {0, 0, 0}},
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.label);
        M3tVectorf p(128, 50, 128), n;
        float plane = level->shadowPlane(p, d.direction, n);
        EXPECT_NEAR(p.x, d.reached.x, 0.05f);
        EXPECT_NEAR(p.y, d.reached.y, 0.05f);
        EXPECT_NEAR(p.z, d.reached.z, 0.05f);
        EXPECT_NEAR(n.y, d.normal.y, 1e-5f);
        EXPECT_NEAR(plane, n.dot(p), 1e-4f);
    }
    glDisable(GL_LIGHT0);
}

// The walk's frustum test from one corner a plane answers as the camera's
// eight-corner test: leaf boxes of whole units around, across and on the
// planes of turned, shifted perspective frusta, their bounds either way round.
TEST(LeafFrustum, OneCornerAPlaneAnswersAsAllEight) {
    pf::srand(37);
    auto uniform = [](double lo, double hi) { return lo + (hi - lo) * (pf::rand() % 10001) / 10000.0; };
    int seen = 0, unseen = 0;
    for (int view = 0; view < 40; ++view) {
        // A perspective projection, then a turn about two axes and a shift.
        const double n = uniform(1, 8), f = uniform(500, 12000), t = std::tan(uniform(0.3, 1.2)), a = uniform(0.7, 2);
        const double p[16] = {1 / (t * a),          0, 0, 0, 0, 1 / t, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0,
                              -2 * f * n / (f - n), 0};
        const double h = uniform(-3.2, 3.2), e = uniform(-1.5, 1.5);
        const double ch = std::cos(h), sh = std::sin(h), ce = std::cos(e), se = std::sin(e);
        double v[16] = {ch, se * sh, -ce * sh, 0, 0, ce, se, 0, sh, -se * ch, ce * ch, 0, 0, 0, 0, 1};
        for (int r = 0; r < 3; ++r) v[12 + r] = std::round(uniform(-600, 600));
        GLFrustum frustum;
        frustum.extract(p, v);
        for (int box = 0; box < 500; ++box) {
            float mins[3], maxs[3];
            for (int k = 0; k < 3; ++k) {
                mins[k] = float(std::round(uniform(-1500, 1500)));
                maxs[k] = mins[k] + float(std::round(uniform(0, box % 5 == 0 ? 2 : 400)));
                // Stored leaf bounds run the other way along a turned axis.
                if (pf::rand() % 3 == 0) std::swap(mins[k], maxs[k]);
            }
            const bool all = frustum.boxInFrustum(mins[0], mins[1], mins[2], maxs[0], maxs[1], maxs[2]);
            ASSERT_EQ(GLBsp::boxInFrustum(frustum, mins, maxs), all) << "view " << view << ", box " << box;
            (all ? seen : unseen)++;
        }
    }
    EXPECT_GT(seen, 1000);
    EXPECT_GT(unseen, 1000);
}

}  // namespace
