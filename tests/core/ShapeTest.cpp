/*
 * Draws shapes, collects the triangles that come back and compares them with ones worked out
 * separately, then checks normals, texture coordinate sets and radius on the vertex data. The grid
 * and row vertices sit 4 pixels apart in a window-pixel projection, so a returned position can be
 * turned back into its vertex number. Corners are sorted before comparing, which drops the
 * winding; face culling is what catches a triangle turned the wrong way. Some tests flip the
 * global extension flags to send the same shape down different draw paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/GLShape.h"
#include "tests/core/Feedback.h"
#include "tests/support/GLFixture.h"
#include "tests/support/Triangles.h"

namespace {

// Vertex i of a w-wide grid sits at window pixel (2 + 4 (i mod w), 2 + 4 (i div w)).
std::vector<float> gridPositions(int w, int h) {
    std::vector<float> p;
    // With w = 5, vertex 7 is column 2 of row 1 and lands on (10, 6).
    for (int i = 0; i < w * h; ++i) p.insert(p.end(), {2.0f + 4 * (i % w), 2.0f + 4 * (i / w), 0.0f});
    return p;
}

template <typename T>
T* copyOf(const std::vector<T>& v) {
    // The array comes from new[], and the tests hand it on to a shape without deleting it
    // themselves.
    T* out = new T[v.size()];
    std::copy(v.begin(), v.end(), out);
    return out;
}

template <typename T>
T* held(T* resource) {
    // Takes the test's own reference, which its release() gives back. The pointer keeps its type,
    // so a GLShaderShape comes back as one.
    resource->addReference();
    return resource;
}

// Vertex k of a row: along the top (even k) and the bottom (odd k) of a band.
std::vector<float> rowPositions(int faces) {
    std::vector<float> p;
    // A row of n faces needs n + 2 vertices. Vertices 2 and 3 share x = 6, with 2 at y = 10 and 3
    // at y = 2.
    for (int k = 0; k < faces + 2; ++k) p.insert(p.end(), {2.0f + 4 * (k / 2), k % 2 ? 2.0f : 10.0f, 0.0f});
    return p;
}

class ShapeTest : public test::GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        test::windowPixelProjection(kSize, kSize);
        glDisable(GL_LIGHTING);
    }
    void TearDown() override {
        glEnable(GL_LIGHTING);
        // The grid test switches to clockwise front faces. Putting the default back here also
        // covers a test that a failed assertion ended early.
        glFrontFace(GL_CCW);
        GLFixture::TearDown();
    }

    // The vertex numbers of the front faces drawn, each triangle's sorted, all sorted.
    static std::vector<std::array<int, 3>> frontFaces(const std::function<void()>& draw, int w) {
        std::vector<std::array<int, 3>> out;
        for (const test::FedTriangle& t : test::feedbackTriangles(draw)) {
            std::array<int, 3> v;
            // Undoes gridPositions: (10, 6) gives row 1 and column 2, so 1 * 5 + 2 = 7 for w = 5.
            // Rounding absorbs small float errors in the returned positions.
            for (int c = 0; c < 3; ++c)
                v[size_t(c)] =
                    int(std::lround((t[size_t(c)][1] - 2) / 4)) * w + int(std::lround((t[size_t(c)][0] - 2) / 4));
            std::sort(v.begin(), v.end());
            out.push_back(v);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Puts the expected triangles in the same form as frontFaces, so the two lists can be compared
    // directly. Duplicates stay in, so a triangle drawn twice is noticed.
    static std::vector<std::array<int, 3>> sortedCorners(const std::vector<test::Triangle>& triangles) {
        std::vector<std::array<int, 3>> out;
        for (const test::Triangle& t : triangles) {
            std::array<int, 3> v = {t.v[0], t.v[1], t.v[2]};
            std::sort(v.begin(), v.end());
            out.push_back(v);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Draws straight from the arrays, without going through draw(). The arrays are enabled only
    // around the call, so no client state is meant to carry over.
    static void drawDynamic(GLShape& shape) {
        shape.enableArrays();
        shape.drawElements();
        shape.disableArrays();
    }
};

TEST_F(ShapeTest, AGridDrawsTheSameStripsOnEveryPath) {
    constexpr int w = 5, h = 4;
    // The paths below need the driver's entry points, so both extensions must be there before
    // their flags are switched.
    ASSERT_TRUE(gHasMultiDrawArrays && gHasDrawRangeElements);
    std::vector<float> positions = gridPositions(w, h);
    // With a triangle count of 0 the two indices are the grid's width and height, not corners.
    GLShape* shape =
        held(new GLShape(uint32_t(w * h), positions.data(), nullptr, nullptr, 0, new uint16_t[2]{w, h}, true, false));
    // The strips the grid stands for, each wound clockwise as seen from +z.
    std::vector<test::Triangle> wanted;
    for (int r = 0; r + 1 < h; ++r) {
        std::vector<uint16_t> strip;
        // Row 0 gives 0, 5, 1, 6 and so on to 4, 9: 2 * w = 10 indices and so 8 triangles, or 24
        // for the three strips.
        for (int c = 0; c < w; ++c) strip.insert(strip.end(), {uint16_t(r * w + c), uint16_t(r * w + c + w)});
        test::stripTriangles(strip.data(), strip.size(), wanted);
    }
    ASSERT_EQ(wanted.size(), size_t((h - 1) * (2 * w - 2)));
    // The first triangle 0, 5, 1 goes from (2, 2) up to (2, 6) and then to (6, 2), which is
    // clockwise. With GL_CCW, culling would drop the whole grid.
    glFrontFace(GL_CW);

    struct Path {
        const char* name;
        bool multi, ranged;
    };
    for (const Path& path :
         {Path{"multi-draw", true, true}, Path{"ranged", false, true}, Path{"plain", false, false}}) {
        SCOPED_TRACE(path.name);
        gHasMultiDrawArrays = path.multi;
        gHasDrawRangeElements = path.ranged;
        test::DrawRecorder recorder;
        EXPECT_EQ(frontFaces([&] { drawDynamic(*shape); }, w), sortedCorners(wanted));
        if (path.multi) {
            ASSERT_EQ(recorder.calls.size(), 1u);
            EXPECT_EQ(recorder.calls[0].mode, GLenum(GL_TRIANGLE_STRIP));
            // One call carries all h - 1 = 3 strips of 10 indices each.
            EXPECT_EQ(recorder.calls[0].counts, std::vector<int>(h - 1, 2 * w));
        } else if (path.ranged) {
            ASSERT_EQ(recorder.calls.size(), size_t(h - 1));
            for (const auto& call : recorder.calls) {
                EXPECT_EQ(call.mode, GLenum(GL_TRIANGLE_STRIP));
                EXPECT_EQ(call.counts, std::vector<int>{2 * w});
                // glDrawRangeElements needs every index to lie between the start and end it is
                // given.
                EXPECT_TRUE(call.rangeHolds);
            }
        } else {
            EXPECT_TRUE(recorder.calls.empty());
        }
        // Compiled on this path, the list draws the same.
        shape->dynamic = 0;
        // A display list records the commands issued while it is compiled, so it is built again
        // for each path.
        shape->compileList();
        EXPECT_EQ(frontFaces([&] { shape->draw(); }, w), sortedCorners(wanted));
        shape->dynamic = 1;
    }
    shape->release();
}

TEST_F(ShapeTest, AGridThatDoesNotFitItsVerticesDrawsNothing) {
    struct Case {
        uint16_t w, h;
        uint32_t vertices;
    };
    // Two cases have no rows or no columns, and one has a single row where a strip needs two. 5 x
    // 4 needs 20 vertices and has 19. 300 x 300 needs 90000 and has 65535; cut to 16 bits the
    // product would be 24464 and seem to fit.
    for (const Case& c : {Case{4, 0, 16}, Case{4, 1, 16}, Case{5, 4, 19}, Case{300, 300, 65535}, Case{0, 5, 16}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " over " << c.vertices);
        std::vector<float> positions(size_t(c.vertices) * 3, 1.0f);
        GLShape* shape = held(
            new GLShape(c.vertices, positions.data(), nullptr, nullptr, 0, new uint16_t[2]{c.w, c.h}, true, false));
        // With culling off, an empty result cannot be down to winding.
        glDisable(GL_CULL_FACE);
        for (bool multi : {true, false}) {
            gHasMultiDrawArrays = multi;
            EXPECT_TRUE(test::feedbackTriangles([&] { drawDynamic(*shape); }).empty());
        }
        glEnable(GL_CULL_FACE);
        shape->release();
    }
}

TEST_F(ShapeTest, PositionsAloneGiveZeroTexCoordsAndSmoothNormals) {
    // Two faces of a roof meeting at the ridge (vertices 1 and 2).
    const std::vector<float> positions = {0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1, 2, 0, 0, 2, 0, 1};
    // The first two triangles are the left slope and the last two the right, all wound so that
    // their normals point up.
    std::vector<uint16_t> triangles = {0, 2, 1, 0, 3, 2, 1, 2, 5, 1, 5, 4};
    // Ridge vertex 1 has one face on the left and two on the right; vertex 2 the other way round.
    const float s = std::sqrt(0.5f), r = 1 / std::sqrt(10.0f);
    // Vertex 1 adds (-s, s, 0) once and (s, s, 0) twice, which makes (s, 3s, 0) and, at unit
    // length, (1, 3, 0) / sqrt(10). The outer vertices touch one slope only and keep its normal.
    const float wanted[6][3] = {{-s, s, 0}, {r, 3 * r, 0}, {-r, 3 * r, 0}, {-s, s, 0}, {s, s, 0}, {s, s, 0}};

    GLShape* plain = held(new GLShape(6, positions.data(), nullptr, nullptr, 4, copyOf(triangles), false, false));
    GLShaderShape* separate =
        held(new GLShaderShape(6, copyOf(positions), nullptr, nullptr, 4, copyOf(triangles), false, false));
    // The cast gives both entries one type, which the braced list needs.
    for (GLShape* shape : {plain, static_cast<GLShape*>(separate)}) {
        GLVertices& v = *shape->vertices;
        for (uint32_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(v.getNormalX(i), wanted[i][0], 1e-6f);
            EXPECT_NEAR(v.getNormalY(i), wanted[i][1], 1e-6f);
            EXPECT_NEAR(v.getNormalZ(i), wanted[i][2], 1e-6f);
            EXPECT_FLOAT_EQ(v.getX(i), positions[3 * i]);
        }
    }
    for (uint32_t i = 0; i < 6; ++i) {
        // Each vertex takes 8 floats in data, with its two texture coordinates first. When none
        // are passed they must read as zero.
        EXPECT_EQ(plain->vertices->data[8 * i], 0.0f);
        EXPECT_EQ(plain->vertices->data[8 * i + 1], 0.0f);
    }
    plain->release();
    separate->release();
}

TEST_F(ShapeTest, NormalsSumUnitFaceNormalsWhateverTheAreas) {
    // Vertex 0 is shared by a tiny face in the z = 0 plane, a huge coplanar one,
    // and a face in the x = 0 plane: area weighting would tip the result.
    const std::vector<float> positions = {0, 0, 0, 0.01f, 0, 0, 0, 0.01f, 0, -100, 0, 0, 0, -100, 0, 0, 0, 1};
    std::vector<uint16_t> triangles = {0, 1, 2, 0, 3, 4, 0, 2, 5};
    GLShape* shape = held(new GLShape(6, positions.data(), nullptr, nullptr, 3, copyOf(triangles), true, false));
    GLVertices& v = *shape->vertices;
    // The three cross products are about 0.0001, 10000 and 0.01 long. Weighted by those lengths,
    // vertex 0 would come out as nearly (0, 0, 1); at unit length, two faces count along z and one
    // along x.
    const float s = 1.0f / std::sqrt(5.0f);
    EXPECT_NEAR(v.getNormalX(0), s, 1e-6f);  // (1, 0, 2) / sqrt(5)
    EXPECT_NEAR(v.getNormalY(0), 0, 1e-6f);
    EXPECT_NEAR(v.getNormalZ(0), 2 * s, 1e-6f);
    EXPECT_NEAR(v.getNormalZ(3), 1, 1e-6f);  // only in the huge face
    shape->release();
}

TEST_F(ShapeTest, NormalsMatchAVertexByVertexSearchBitForBit) {
    // A bumpy 9 x 9 grid: every vertex, every triangle that uses it, in triangle order.
    constexpr int w = 9;
    std::vector<float> positions;
    for (int i = 0; i < w * w; ++i)
        positions.insert(positions.end(), {float(i % w), std::sin(i * 1.7f) * 0.6f, float(i / w) * 1.3f});
    std::vector<uint16_t> triangles;
    for (int r = 0; r + 1 < w; ++r)
        for (int c = 0; c + 1 < w; ++c) {
            // a and b are neighbours in one row, d and e the vertices below them in the next. The
            // two triangles share the edge from b to d, and a vertex inside the grid ends up in
            // six triangles.
            const uint16_t a = uint16_t(r * w + c), b = uint16_t(a + 1), d = uint16_t(a + w), e = uint16_t(d + 1);
            triangles.insert(triangles.end(), {a, d, b, b, d, e});
        }
    const size_t n = triangles.size() / 3;
    GLShape* shape =
        held(new GLShape(w * w, positions.data(), nullptr, nullptr, uint32_t(n), copyOf(triangles), true, false));
    for (int i = 0; i < w * w; ++i) {
        float sum[3] = {0, 0, 0};
        // Triangles are taken in index order because a float sum depends on the order of adding.
        // Another order could differ in the last bit, and the comparison below allows no
        // tolerance.
        for (size_t t = 0; t < n; ++t) {
            const uint16_t* k = &triangles[3 * t];
            if (k[0] != i && k[1] != i && k[2] != i) continue;
            const float* a = &positions[3 * k[0]];
            const float* b = &positions[3 * k[1]];
            const float* c = &positions[3 * k[2]];
            const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            float f[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const float length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
            // Each face is scaled to unit length before it is added, so its area has no say.
            for (int e = 0; e < 3; ++e) sum[e] += f[e] / length;
        }
        const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        ASSERT_EQ(shape->vertices->getNormalX(uint32_t(i)), sum[0] / length) << i;
        ASSERT_EQ(shape->vertices->getNormalY(uint32_t(i)), sum[1] / length) << i;
        ASSERT_EQ(shape->vertices->getNormalZ(uint32_t(i)), sum[2] / length) << i;
    }
    shape->release();
}

TEST_F(ShapeTest, AStripifiedListDrawsItsTrianglesAsStripsOnly) {
    constexpr int faces = 12;
    const std::vector<uint16_t> triangles = test::rowTriangles(faces);
    const std::vector<float> positions = rowPositions(faces);
    GLShape* shape =
        held(new GLShape(faces + 2, positions.data(), nullptr, nullptr, faces, copyOf(triangles), true, false));
    auto corners = [&](const std::function<void()>& draw) {
        std::vector<std::array<int, 3>> out;
        for (const test::FedTriangle& t : test::feedbackTriangles(draw)) {
            std::array<int, 3> v;
            // Undoes rowPositions: the column counts double, and the bottom row, below the middle
            // at y = 6, adds 1. So (6, 2) gives 2 * 1 + 1 = 3.
            for (int c = 0; c < 3; ++c)
                v[size_t(c)] = 2 * int(std::lround((t[size_t(c)][0] - 2) / 4)) + (t[size_t(c)][1] < 6);
            std::sort(v.begin(), v.end());
            out.push_back(v);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    // Taken from the plain triangle list before stripify(), as the result the strips have to
    // reproduce.
    const auto before = corners([&] { drawDynamic(*shape); });
    ASSERT_EQ(before.size(), size_t(faces));

    GLShapeIndices& block = shape->indices;
    block.stripify();
    ASSERT_GT(block.groupCount, 0);
    EXPECT_EQ(block.stripGroupCount, block.groupCount);
    EXPECT_EQ(block.fanGroupCount, 0);
    // The counts are copied because the second stripify() could change the block's own array. That
    // call has to leave the groups as they are: a new pointer in groupIndices[0] would mean they
    // were built again.
    const std::vector<int32_t> counts(block.groupIndexCounts, block.groupIndexCounts + block.groupCount);
    uint16_t* const first = block.groupIndices[0];
    block.stripify();
    EXPECT_EQ(std::vector<int32_t>(block.groupIndexCounts, block.groupIndexCounts + block.groupCount), counts);
    EXPECT_EQ(block.groupIndices[0], first);

    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi ? "multi-draw" : "plain");
        gHasMultiDrawArrays = multi;
        test::DrawRecorder recorder;
        // Culling on: a triangle that came out back to front would go missing.
        EXPECT_EQ(corners([&] { drawDynamic(*shape); }), before);
        // The strips go out in a single multi-draw call; with the flag off the recorder sees none.
        ASSERT_EQ(recorder.calls.size(), multi ? 1u : 0u);
        if (multi) {
            EXPECT_EQ(recorder.calls[0].mode, GLenum(GL_TRIANGLE_STRIP));
        }
    }
    shape->release();
}

TEST_F(ShapeTest, SetTexCoordsReplacesEverySet) {
    GLShaderVertices* v = held(new GLShaderVertices(2, new float[6](), nullptr, new float[4]()));
    // For 2 vertices, sets of 2 and 3 components take 4 and 6 floats.
    v->setTexCoordSets(
        2, new float* [2] { new float[4](), new float[6]() }, new uint16_t[2]{2, 3});
    ASSERT_EQ(v->texSetCount, 2);
    float* coords = new float[8]();
    v->setTexCoords(coords, 4);
    EXPECT_EQ(v->texSetCount, 1);
    EXPECT_EQ(v->setComponents[0], 4);
    // The same pointer comes back, so the array is used as it is and not copied. It has to stay
    // alive as long as v does.
    EXPECT_EQ(v->texSets[0], coords);
    v->release();
}

TEST_F(ShapeTest, RadiusIsTheFarthestVertex) {
    const std::vector<float> positions = {1, 1, 1, 3, 4, 0, -2, 1, 0};
    GLShape* shape =
        held(new GLShape(3, positions.data(), nullptr, nullptr, 1, new uint16_t[3]{0, 1, 2}, false, false));
    shape->computeRadius();
    // The distance is measured from the origin: (3, 4, 0) gives 5, the other two only the square
    // roots of 3 and 5.
    EXPECT_FLOAT_EQ(shape->radius, 5.0f);
    shape->compileList();
    // Compiling the list must leave the same radius.
    EXPECT_FLOAT_EQ(shape->radius, 5.0f);
    shape->release();
}

TEST_F(ShapeTest, TextureSetsBeyondTheUnitsAreLeftOut) {
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    // Three more sets than the driver has units, so the last ones have no unit to go to.
    const int16_t sets = int16_t(units + 3);
    GLShaderVertices* v = new GLShaderVertices(3, new float[9]{2, 2, 0, 30, 2, 0, 2, 30, 0}, nullptr, nullptr);
    float** table = new float*[size_t(sets)];
    uint16_t* components = new uint16_t[size_t(sets)];
    for (int k = 0; k < sets; ++k) table[k] = new float[6](), components[k] = 2;
    v->setTexCoordSets(sets, table, components);
    GLShaderShape* shape = held(new GLShaderShape(v, 1, new uint16_t[3]{0, 1, 2}, true, false));
    // The corners (2, 2), (30, 2), (2, 30) run counter-clockwise, so the triangle faces front and
    // survives culling.
    EXPECT_EQ(test::feedbackTriangles([&] {
                  shape->enableArrays();
                  shape->drawElements();
                  shape->disableArrays();
              }).size(),
              1u);
    // Selecting a texture unit past the limit would have raised a GL error.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint active = 0;
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &active);
    // The active client unit is context state: left on another unit, later texture coordinate
    // pointers would be set there and not on unit 0.
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    shape->release();
}

}  // namespace
