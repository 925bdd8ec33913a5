/*
 * Draws small meshes and checks them in two ways: feedback mode yields the triangles each draw
 * sends, which reveals the number of passes and the exact vertices, and pixel or stencil reads
 * show the blended result. Shapes come in an interleaved layout and one with separate arrays, and
 * several tests run both. Shapes are reference counted: a test holds its own reference while
 * meshes come and go, and releases it last. Draws are also expected to put the GL state back,
 * since later drawing starts from it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/GLMesh.h"
#include "core/GLTexture.h"
#include "tests/core/Feedback.h"
#include "tests/support/GLFixture.h"

namespace {

// Adds the test's own reference and returns the same pointer. The shape then outlives any mesh
// built on it, until the matching release at the end of the test.
template <typename T>
T* held(T* resource) {
    resource->addReference();
    return resource;
}

// Four RGB texels, from white to black. The array ends with this function, so the texture must not
// need the pointer later. No reference is added here; dmHold takes it at the call.
GLTexture* texture() {
    const uint8_t rgb[12] = {255, 255, 255, 128, 128, 128, 64, 64, 64, 0, 0, 0};
    return new GLTexture(rgb, 2, 2, true, false);
}

// A square of two counter-clockwise triangles from (x0, y0) to (x1, y1) at
// z = 0, with the given normal at every corner.
GLShape* square(float x0, float y0, float x1, float y1, M3tVectorf normal, bool shader = false, bool dynamic = false) {
    float* positions = new float[12]{x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
    float* normals = new float[12];
    for (int i = 0; i < 4; ++i) normals[3 * i] = normal.x, normals[3 * i + 1] = normal.y, normals[3 * i + 2] = normal.z;
    uint16_t* triangles = new uint16_t[6]{0, 1, 2, 0, 2, 3};
    // The separate-array shape keeps the position and normal arrays it is given, so they must not
    // be deleted here. The interleaved shape leaves them with the caller, hence the deletes below.
    // The index array passes to the shape in both cases.
    if (shader) return held(new GLShaderShape(4, positions, normals, nullptr, 2, triangles, dynamic, false));
    GLShape* s = held(new GLShape(4, positions, normals, nullptr, 2, triangles, dynamic, false));
    delete[] positions;
    delete[] normals;
    return s;
}

// Window pixels for x and y, model-view identity.
class MeshTest : public test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        test::windowPixelProjection(kSize, kSize);
    }
    // Feedback records the triangles of every pass, so a two-triangle square drawn in three passes
    // gives 6.
    size_t trianglesDrawn(GLObject& mesh) {
        return test::feedbackTriangles([&] { mesh.draw(&camera()); }).size();
    }
};

TEST_F(MeshTest, ReflectionPassesFollowTheMaterial) {
    struct Case {
        const char* label;
        bool basicMesh, basicMaterial, environment, second, textureAdd;
        float reflectivity;
        size_t draws;
    };
    // The last number is the count of passes. Extra passes need a full mesh, a full material, an
    // environment texture and a reflectivity above zero. A second texture costs no further pass
    // when the texture environment can add, and one more when it can't: 3 against 4.
    const Case cases[] = {
        {"basic material", false, true, false, false, true, 0.0f, 1},
        {"no environment", false, false, false, false, true, 0.5f, 1},
        {"not reflective", false, false, true, false, true, 0.0f, 1},
        {"reflective", false, false, true, false, true, 0.5f, 3},
        {"second texture, add", false, false, true, true, true, 0.5f, 3},
        {"second texture, no add", false, false, true, true, false, 0.5f, 4},
        {"basic mesh", true, false, true, true, true, 0.5f, 1},
    };
    GLShape* shape = square(8, 8, 56, 56, M3tVectorf(0, 0, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // This global outlives the test; the last case leaves it true.
        gHasTextureEnvAdd = c.textureAdd;
        GLBasicMaterial* material = new GLBasicMaterial;
        if (!c.basicMaterial) {
            GLMaterial* m = new GLMaterial;
            m->reflectivity = c.reflectivity;
            if (c.environment) dmHold(m->environmentTexture, texture());
            if (c.second) dmHold(m->secondTexture, texture());
            // Taking a reference and dropping it disposes of the unused basic material through its
            // own count.
            material->addReference();
            material->release();
            material = m;
        }
        std::unique_ptr<GLBasicMesh> mesh(c.basicMesh ? new GLBasicMesh(shape, material, false)
                                                      : new GLMesh(shape, material, false));
        EXPECT_EQ(trianglesDrawn(*mesh), 2 * c.draws);
        expectWorldState();
        // A texture environment mode left over from a reflection pass would change how whatever is
        // textured next is combined.
        GLint env = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
        EXPECT_EQ(env, GL_MODULATE);
    }
    shape->release();
}

TEST_F(MeshTest, TheShellIsTheTrianglesMovedOutAlongTheirNormals) {
    for (bool shader : {false, true}) {
        SCOPED_TRACE(shader ? "separate arrays" : "interleaved");
        // The normal lies in the plane of the square, so moving along it shows up as a plain shift
        // in window x, and y must stay the same.
        GLShape* shape = square(8, 8, 24, 24, M3tVectorf(1, 0, 0), shader);
        GLMesh mesh(shape, nullptr, false);
        mesh.shellThickness = 0.5f;
        // Culled triangles don't reach the feedback buffer, so with culling on a shell facing away
        // would be missing from the list.
        glDisable(GL_CULL_FACE);
        const std::vector<test::FedTriangle> drawn = test::feedbackTriangles([&] { mesh.draw(&camera()); });
        glEnable(GL_CULL_FACE);
        ASSERT_EQ(drawn.size(), 4u);
        for (int t = 0; t < 2; ++t)
            for (int c = 0; c < 3; ++c) {
                // The base triangles come first and the shell follows in the same order, so
                // triangle t + 2 is triangle t moved by the thickness of 0.5.
                EXPECT_FLOAT_EQ(drawn[size_t(t + 2)][size_t(c)][0], drawn[size_t(t)][size_t(c)][0] + 0.5f);
                EXPECT_FLOAT_EQ(drawn[size_t(t + 2)][size_t(c)][1], drawn[size_t(t)][size_t(c)][1]);
            }
        shape->release();
    }
}

TEST_F(MeshTest, TheShellAddsItsColourUnlitAndKeepsTheBaseOpaque) {
    struct Case {
        bool translucent, shell;
        int red, green;
    };
    // Red comes from the shell and green from the base. Blending alone halves the green, 128 * 0.5
    // = 64. With a shell the base stays at 128 even when translucent, and the shell adds 64 red on
    // top without replacing the green.
    const Case cases[] = {{false, false, 0, 128}, {true, false, 0, 64}, {false, true, 64, 128}, {true, true, 64, 128}};
    GLShape* shape = square(0, 0, kSize, kSize, M3tVectorf(0, 0, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "translucent " << c.translucent << ", shell " << c.shell);
        GLMaterial* material = new GLMaterial;
        material->lit = 0;  // drawn in its emission colour
        // The alpha of 0.5 counts only for a translucent mesh; the first case ignores it.
        const float green[4] = {0, 128 / 255.0f, 0, 0.5f};
        std::copy(green, green + 4, material->emission);
        GLMesh mesh(shape, material, false);
        mesh.translucent = c.translucent;
        mesh.shellThickness = c.shell ? 0.5f : 0.0f;
        const float red[4] = {64 / 255.0f, 0, 0, 1};
        std::copy(red, red + 4, mesh.shellColor);
        // The shell adds to what is already there, so each case must start from a cleared window.
        clear();
        mesh.draw(&camera());
        expectWorldState();
        const test::Rgba p = test::pixelAt(kSize / 2, kSize / 2);
        EXPECT_NEAR(p.r, c.red, 2);
        EXPECT_NEAR(p.g, c.green, 2);
    }
    shape->release();
}

TEST_F(MeshTest, ACloneIsANewStripifiedMeshOverTheSameShapeAndMaterial) {
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    GLShape* shape =
        held(new GLShape(4, positions.data(), nullptr, nullptr, 2, new uint16_t[6]{0, 1, 2, 0, 2, 3}, false, false));
    GLMesh mesh(shape, nullptr, false);
    mesh.shellThickness = 2;
    mesh.m[12] = 5;
    // Shows that the strips found after cloning were made by the clone. They are stored in the
    // shared shape, so the original mesh sees them as well.
    ASSERT_EQ(shape->indices.groupCount, 0);
    std::unique_ptr<GLBasicMesh> copy(mesh.clone());
    ASSERT_NE(dynamic_cast<GLMesh*>(copy.get()), nullptr);
    EXPECT_EQ(copy->shape, shape);
    EXPECT_EQ(copy->material, mesh.material);
    EXPECT_GT(shape->indices.groupCount, 0);
    // Cloning doesn't carry over the settings of the mesh: the thickness is back at -1, not 2, and
    // the position is at the origin.
    EXPECT_EQ(static_cast<GLMesh*>(copy.get())->shellThickness, -1.0f);
    EXPECT_EQ(copy->m[12], 0.0f);
    // The farthest corner from the origin is (1, 1, 0).
    EXPECT_FLOAT_EQ(copy->boundingRadius, std::sqrt(2.0f));
    // The source mesh is a temporary that is gone after this statement, so the clone has to stand
    // by itself. It must also keep the plain type and not turn into a GLMesh.
    std::unique_ptr<GLBasicMesh> basic(GLBasicMesh(shape, nullptr, false).clone());
    EXPECT_EQ(dynamic_cast<GLMesh*>(basic.get()), nullptr);
    shape->release();
}

TEST_F(MeshTest, AFlatIsWholeRowsOfVertexPairs) {
    struct Case {
        float size;
        int subdivisions, rows;
    };
    // Along z, world x to window x and z to window -y, 10 pixels a unit.
    glTranslatef(32, 32, 0);
    glScalef(10, 10, 10);
    glRotatef(90, 1, 0, 0);
    glDisable(GL_CULL_FACE);
    // Zero subdivisions still give one row. In the last three cases a row is 0.1 wide, which a
    // float can't hold exactly, so adding up steps until the edge is reached could gain or lose a
    // row.
    for (const Case& c : {Case{2, 2, 2}, Case{1, 0, 1}, Case{1, 10, 10}, Case{0.7f, 7, 7}, Case{3, 30, 30}}) {
        SCOPED_TRACE(testing::Message() << c.size << " in " << c.subdivisions);
        GLFlat flat(nullptr, c.size, c.subdivisions, 1);
        EXPECT_FLOAT_EQ(flat.boundingRadius, c.size * std::sqrt(2.0f));
        const std::vector<test::FedTriangle> drawn = test::feedbackTriangles([&] { flat.draw(&camera()); });
        // Each row has as many squares as there are rows, with two triangles in each: 30 rows give
        // 1800.
        ASSERT_EQ(drawn.size(), size_t(2 * c.rows * c.rows));
        float lowest = 1e9f, highest = -1e9f;
        for (const test::FedTriangle& t : drawn)
            for (const auto& v : t) lowest = std::min(lowest, v[0]), highest = std::max(highest, v[0]);
        // Half the size at 10 pixels a unit, on both sides of the centre: size 3 runs from 17 to
        // 47.
        EXPECT_NEAR(lowest, 32 - 5 * c.size, 1e-3f);
        EXPECT_NEAR(highest, 32 + 5 * c.size, 1e-3f);
        if (c.subdivisions == 2) {
            // Two strips of three pairs, at x = -1, 0, 1.
            std::vector<float> xs;
            for (const test::FedTriangle& t : drawn)
                for (const auto& v : t) xs.push_back(std::round((v[0] - 32) / 10));
            // Sorting has to come first, because unique only drops neighbouring duplicates.
            std::sort(xs.begin(), xs.end());
            xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
            EXPECT_EQ(xs, std::vector<float>({-1, 0, 1}));
        }
    }
    glEnable(GL_CULL_FACE);
}

// A square at height 2 above the white ground, lit from straight above and
// from the side: its planar shadow and its stencil volume.
class MeshShadowTest : public test::GroundFixture {
protected:
    static GLShape* raised(bool shader, bool dynamic) {
        // Wound so that the face points up, towards the light.
        float* positions = new float[12]{-2, 2, -2, -2, 2, 2, 2, 2, 2, 2, 2, -2};
        uint16_t* triangles = new uint16_t[6]{0, 1, 2, 0, 2, 3};
        if (shader) return held(new GLShaderShape(4, positions, nullptr, nullptr, 2, triangles, dynamic, true));
        GLShape* s = held(new GLShape(4, positions, nullptr, nullptr, 2, triangles, dynamic, true));
        delete[] positions;
        return s;
    }
    // Converts a ground point to a window pixel at 3.2 pixels a unit from the centre. Window y
    // grows upwards while z grows down the view, so z is subtracted.
    static int stencilAt(float x, float z) {
        GLubyte s = 0;
        glReadPixels(int(kSize / 2 + x * 3.2f), int(kSize / 2 - z * 3.2f), 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE,
                     &s);
        return s;
    }
};

TEST_F(MeshShadowTest, OnlyTheInterleavedLayoutCastsFromItsArrays) {
    struct Case {
        bool shader, dynamic, planar, volume;
    };
    // Interleaved shapes cast both kinds of shadow, static or dynamic. With separate arrays a
    // static shape still casts the planar one, a dynamic shape casts neither, and the stencil
    // volume is missing in both.
    for (const Case& c : {Case{false, false, true, true}, Case{false, true, true, true}, Case{true, false, true, false},
                          Case{true, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << (c.shader ? "separate" : "interleaved") << (c.dynamic ? ", dynamic" : ""));
        GLShape* shape = raised(c.shader, c.dynamic);
        GLBasicMesh mesh(shape, nullptr, false);
        // Painted white again before each kind of shadow, so a planar shadow can't carry over into
        // the next check.
        drawGround();
        mesh.drawShadowTransformed(GLObject::MODE_PLANAR, M3tVectorf(0, 1, 0), &ground, nullptr);
        expectWorldState();
        EXPECT_EQ(groundAt(0, 0) < 200, c.planar);
        EXPECT_EQ(groundAt(8, 8), 255);

        drawGround();
        // At 45 degrees the volume slides one unit left for each unit down, so its left side runs
        // from x = -2 at height 2 to x = -4 on the ground. Looking down at x = -3, the view
        // crosses that side at height 1 and reaches the ground still inside: one face entered,
        // none left, hence a count of 1.
        mesh.drawShadowTransformed(GLObject::MODE_STENCIL, M3tVectorf(1, 1, 0).normalized(), &ground, nullptr);
        expectWorldState();
        // Lit from the upper right, the volume leans left: seen from above, the
        // ground left of the square lies behind its left side.
        EXPECT_EQ(stencilAt(-3, 0), c.volume ? 1 : 0);
        // This point is outside the volume, so nothing may be counted there.
        EXPECT_EQ(stencilAt(-8, 8), 0);
        shape->release();
    }
}

}  // namespace
