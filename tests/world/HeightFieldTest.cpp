/*
 * Draws height fields and repeating ground patches into the GL feedback buffer and checks the
 * triangles that come back, along with the heights, slopes and planes the same objects report.
 * Most drawing checks set the camera, make a ViewFromAbove, which replaces the GL matrices, and
 * then pass a draw through drawnTriangles to get world points. The camera handed to draw still
 * decides what is drawn, while the view only decides where it lands in the window. Sample values
 * and sizes are chosen so that expected heights can be worked out by hand. Several tests end with
 * the fixture's expectWorldState, so a draw must also restore the GL state it changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/GLRenderer.h"
#include "platform/Random.h"
#include "tests/support/GLFixture.h"
#include "tests/world/Feedback.h"
#include "world/GLHeightField.h"
#include "world/GLPatches.h"

namespace {

using worldtest::capturePolygons;
using worldtest::FeedbackPolygon;
using worldtest::ViewFromAbove;
using worldtest::windowArea;

// An image owning a copy of the bytes: one a pixel when grey, else RGB.
DRImage* makeImage(int width, int height, const std::vector<uint8_t>& bytes, bool grey = true) {
    // The image gets a block of its own, so callers can pass a temporary vector. The size is not
    // checked against width and height: a grey 3 x 3 needs 9 bytes, a colour one 27.
    auto* data = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    return new DRImage(width, height, data, false, grey, true);
}

// Rows are z, columns x.
const std::vector<uint8_t> k3x3 = {0, 51, 102, 153, 100, 255, 10, 20, 30};

// The world points of the triangles a draw sends, seen from above.
std::vector<std::vector<M3tVectorf>> drawnTriangles(const ViewFromAbove& view, const std::function<void()>& draw) {
    // The view must have been made before the draw and its matrices still be loaded, because the
    // window points are turned back with the matrices it stored. It must also be wide enough: a
    // triangle crossing its edge comes back clipped, with corners the mesh does not have.
    std::vector<std::vector<M3tVectorf>> out;
    for (const FeedbackPolygon& p : capturePolygons(draw)) {
        // Strips are joined by triangles with repeated corners, which cover no area. Left in, they
        // would add cells and corners that show nothing on screen.
        if (windowArea(p) < 1e-4f) continue;  // joins between compiled strips
        std::vector<M3tVectorf> points;
        for (const worldtest::FeedbackVertex& v : p) points.push_back(view.world(v));
        out.push_back(points);
    }
    return out;
}

// Names the cell a triangle belongs to: its corners lie on cell borders, where rounding could tip
// floor either way, but its centre lies well inside. The list must not be empty; drawnTriangles
// passes on only polygons with an area, so at least three points.
M3tVectorf centroid(const std::vector<M3tVectorf>& points) {
    M3tVectorf c;
    for (const M3tVectorf& p : points) c += p;
    return c * (1.0f / float(points.size()));
}

using Terrain = test::GLFixture;

TEST_F(Terrain, FieldHeightsFollowBothTrianglesAndStopAtTheEdges) {
    // Three samples over 3 units put the samples 1 apart from -1.5 on, and a scale of 255 makes
    // one grey step one unit of height.
    GLHeightField field(makeImage(3, 3, k3x3), nullptr, 3, 3, 255, 0, 1);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Case {
        const char* label;
        float x, z, height, slopeX, slopeZ;
    };
    // At (-1.25, -1.25) the point is 0.25 into cell (0, 0) both ways: 0 + 0.25 x 51 + 0.25 x 153 =
    // 51. At (-0.75, -1) the fractions 0.75 and 0.5 add up to more than 1, so the other triangle
    // counts, measured back from its far corner 100: 100 + 0.25 x 53 - 0.5 x 49 = 88.75. A point
    // at 0.6 is 2.1 samples in, past the last sample that has a neighbour, and gives 0.
    const Case cases[] = {
        {"lower triangle", -1.25f, -1.25f, 51, 51, 153},
        {"upper triangle", -0.75f, -1.0f, 88.75f, -53, 49},
        {"second column", -0.25f, -1.25f, 76, 51, 49},
        {"far edge in x", 1.5f, 0, 0, 0, 0},
        {"far edge in z", 0, 1.5f, 0, 0, 0},
        {"last column", 0.6f, -1.25f, 0, 0, 0},
        {"last row", -1.25f, 0.6f, 0, 0, 0},
        {"before the field", -1.6f, 0, 0, 0, 0},
        {"NaN", nan, -1.25f, 0, 0, 0},
        {"infinity", -1.25f, inf, 0, 0, 0},
        {"minus infinity", -inf, -1.25f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // heightAt leaves the slopes of the triangle it found in the field, so they are read after
        // it. Points outside must reset them to 0, or the slopes of the case before would show
        // through.
        EXPECT_NEAR(field.heightAt(c.x, c.z), c.height, 1e-3);
        EXPECT_NEAR(field.slopeX, c.slopeX, 1e-3);
        EXPECT_NEAR(field.slopeZ, c.slopeZ, 1e-3);
    }
}

TEST_F(Terrain, FieldGroundQueriesTurnIntoTheFieldAndGiveItsPlane) {
    GLHeightField field(makeImage(3, 3, k3x3), nullptr, 3, 3, 255, -2, 1);
    // Elements 12 to 14 of the matrix are the position, so the world point (8.75, 18.75) becomes
    // (-1.25, -1.25) in the field, where the sample height is 51; less 2 that is 49.
    field.m[12] = 10, field.m[13] = 5, field.m[14] = 20;
    // Lower triangle of the first cell, less |offset|; the field's own height is not added.
    EXPECT_NEAR(field.groundHeight(8.75f, 18.75f), 49, 1e-3);
    M3tVectorf n;
    // groundPlane is given no point: it describes the triangle found by the groundHeight call
    // before it. The normal is (-slopeX, 1, -slopeZ) made unit length, and the distance is its dot
    // product with the ground point.
    float d = field.groundPlane(n);
    const M3tVectorf expected = M3tVectorf(-51, 1, -153).normalized();
    EXPECT_NEAR(n.x, expected.x, 1e-5);
    EXPECT_NEAR(n.y, expected.y, 1e-5);
    EXPECT_NEAR(d, expected.dot(M3tVectorf(8.75f, 49, 18.75f)), 1e-3);

    M3tVectorf point(8.75f, 100, 18.75f);
    // The light direction slants in x on purpose: the point must still land straight below itself,
    // at the 49 found above, and not where the slanted ray would meet the ground.
    d = field.shadowPlane(point, M3tVectorf(0.3f, -1, 0), n);
    EXPECT_NEAR(point.y, 49, 1e-3) << "the point drops vertically";
    EXPECT_NEAR(d, n.dot(point), 1e-3);
    EXPECT_TRUE(field.containsPoint(10, 5, 20));
    EXPECT_FALSE(field.containsPoint(10, 5 + 2 * field.boundingRadius, 20));

    // Turned a quarter about y: the field's x is the world's -z.
    field.m[0] = 0, field.m[2] = -1, field.m[8] = 1, field.m[10] = 0;
    // From the position the point is (-1.25, 1.25) away. Along the turned axes this is again
    // (-1.25, -1.25), hence the same 49.
    EXPECT_NEAR(field.groundHeight(8.75f, 21.25f), 49, 1e-3);
    // With worldAligned set the turn is ignored, so the point stays at (-1.25, 1.25). That is 2.75
    // samples along z, past the last cell, so the height is 0 less 2.
    field.worldAligned = 1;
    EXPECT_NEAR(field.groundHeight(8.75f, 21.25f), -2, 1e-3);
}

TEST_F(Terrain, FieldLevelOfDetailChangesAtTwoFourAndSixRadii) {
    GLHeightField field(makeImage(9, 9, std::vector<uint8_t>(81, 100)), nullptr, 8, 8, 255, 0, 1);
    // One display list for each step of 1, 2, 4 and 8 samples.
    EXPECT_EQ(field.count, 4);
    const float r = field.boundingRadius;
    struct Case {
        float radii;
        size_t vertices;  // distinct corners drawn
    };
    // Steps 1, 2, 4 and 8 over 9 samples; the strips stop one step short of the last column.
    const Case cases[] = {{1.99f, 8 * 9}, {2.01f, 4 * 5}, {3.99f, 4 * 5}, {4.01f, 2 * 3}, {5.99f, 2 * 3}, {6.01f, 0}};
    // Distances just inside and just outside 2, 4 and 6 radii pin down each switch. By the count
    // above, step 8 would leave a single column of corners, which spans no area, so the last case
    // expects none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radii);
        camera().m[12] = c.radii * r, camera().m[13] = 0, camera().m[14] = 0;
        ViewFromAbove view(10);
        std::set<std::pair<long, long>> corners;
        // Corners shared by triangles come back with small rounding differences; rounding to
        // hundredths makes them one entry in the set, while true neighbours, nearly a unit apart,
        // stay separate.
        for (const auto& t : drawnTriangles(view, [&] { field.draw(&camera()); }))
            for (const M3tVectorf& p : t) corners.insert({std::lround(p.x * 100), std::lround(p.z * 100)});
        EXPECT_EQ(corners.size(), c.vertices);
    }
    expectWorldState();
}

TEST_F(Terrain, FieldCutsOnlyCellsWhoseCornersStraddleTheOffset) {
    // Cells (row, column): (0, 0) starts below, (2, 2) above with a corner below;
    // (0, 1) only touches the offset and (1, 2) starts exactly at it.
    const std::vector<uint8_t> samples = {50,  150, 150, 150,  //
                                          150, 150, 100, 150,  //
                                          150, 150, 150, 50,   //
                                          150, 150, 150, 150};
    // With an offset of 0 or below nothing is cut and only the four step lists exist; the offset
    // of 100 below doubles them to 8.
    for (float offset : {0.0f, -1.0f}) {
        GLHeightField low(makeImage(4, 4, samples), nullptr, 4, 4, 255, offset, 1);
        EXPECT_EQ(low.count, 4) << offset;
    }
    GLHeightField field(makeImage(4, 4, samples), nullptr, 4, 4, 255, 100, 1);
    ASSERT_EQ(field.count, 8);
    ViewFromAbove view(5);
    std::set<std::pair<int, int>> cells;
    // The list at base + 4 is the first of the second four and holds just the cut cells. The field
    // spans -2 to 2 with cells one unit wide, so adding 2 and rounding down gives the row and
    // column.
    for (const auto& t : drawnTriangles(view, [&] { glCallList(field.base + 4); })) {
        M3tVectorf c = centroid(t);
        cells.insert({int(std::floor(c.z + 2)), int(std::floor(c.x + 2))});
    }
    // Cell (1, 2) is missing although it has a corner of 50: its first sample equals the offset of
    // 100, which counts as neither above nor below.
    const std::set<std::pair<int, int>> expected = {{0, 0}, {2, 2}};
    EXPECT_EQ(cells, expected);
}

TEST_F(Terrain, FieldWithoutAGreySquareImageIsFlatAndDrawsNothing) {
    struct Case {
        const char* label;
        DRImage* image;
    };
    const Case cases[] = {
        {"colour", makeImage(3, 3, std::vector<uint8_t>(27, 200), false)},
        {"not square", makeImage(3, 2, std::vector<uint8_t>(6, 200))},
        {"no pixels", new DRImage(3, 3, nullptr, false, true, true)},
        {"none", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The offset of 10 is there to show that an unusable image gives a plain 0, not a height
        // shifted by the offset.
        GLHeightField field(c.image, nullptr, 3, 3, 255, 10, 1);
        EXPECT_EQ(field.heightAt(-1.25f, -1.25f), 0);
        ViewFromAbove view(5);
        EXPECT_TRUE(drawnTriangles(view, [&] { field.draw(&camera()); }).empty());
    }
    expectWorldState();
}

// An 8 x 8 map of uneven heights.
std::vector<uint8_t> unevenMap() {
    // Neighbouring samples differ widely, so reading a wrong row or column shows up. Sample 29,
    // for example, is (29 x 37 + 11) % 251 = 1084 % 251 = 80.
    std::vector<uint8_t> s(64);
    for (int i = 0; i < 64; ++i) s[size_t(i)] = uint8_t((i * 37 + 11) % 251);
    return s;
}

TEST_F(Terrain, PatchHeightsRepeatAcrossTheMap) {
    std::unique_ptr<DRImage> heights(makeImage(8, 8, unevenMap()));
    GLPatches ground(heights.get(), nullptr, nullptr, 16, 255, 4, 1, 1);
    ASSERT_EQ(ground.mapWidth, 8);
    // Sample (row 3, column 5) sits at x = 5 x 2 - 8, z = 3 x 2 - 8.
    EXPECT_NEAR(ground.heightAt(2, -2), float(unevenMap()[3 * 8 + 5]), 1e-3);
    const float points[][2] = {{-7.3f, 0.1f}, {0.1f, 7.9f}, {3.9f, -5.5f}, {7.99f, 7.99f}, {-8, -8}};
    for (const auto& p : points) {
        SCOPED_TRACE(p[0]);
        // The height and slopes are kept first, as the next heightAt call overwrites the slopes in
        // the object.
        const float h = ground.heightAt(p[0], p[1]);
        const float sx = ground.slopeX, sz = ground.slopeZ;
        // The map is 16 wide, so moving by 16 or 32 either way must land on the same spot of a
        // copy. The tolerance is wider than elsewhere because the shifted coordinates lose some
        // fraction bits.
        EXPECT_NEAR(ground.heightAt(p[0] + 16, p[1]), h, 1e-2);
        EXPECT_NEAR(ground.slopeX, sx, 1e-2);
        EXPECT_NEAR(ground.slopeZ, sz, 1e-2);
        EXPECT_NEAR(ground.heightAt(p[0] - 32, p[1] + 16), h, 1e-2);
        // The point is remembered as it was asked for, not wrapped back into the map.
        EXPECT_FLOAT_EQ(ground.keptPoint.x, p[0] - 32);
    }
    // Just before a copy of the map begins the fraction may round up to 1.
    const float before = std::nextafter(-8.0f, -100.0f);
    // x = 8 is the start of the next copy and so has the height of x = -8. An index one too far
    // here would read a quite different sample, beyond the tolerance of 1.
    EXPECT_NEAR(ground.heightAt(before, 0), ground.heightAt(8, 0), 1);
    EXPECT_NEAR(ground.heightAt(-1e-9f * 16 - 8, 0), ground.heightAt(8, 0), 1);
    EXPECT_EQ(ground.heightAt(std::nanf(""), 0), 0);
    EXPECT_EQ(ground.heightAt(0, std::numeric_limits<float>::infinity()), 0);
    M3tVectorf point(2, 50, -2), n;
    const float d = ground.shadowPlane(point, M3tVectorf(0, -1, 0), n);
    EXPECT_NEAR(point.y, float(unevenMap()[3 * 8 + 5]), 1e-3);
    EXPECT_NEAR(d, n.dot(point), 1e-3);
    EXPECT_GT(n.y, 0);
}

// A map coordinate (in map widths) to its cell of W = 8 and the fraction past
// it, the map repeating; a tiny negative one whose fraction rounds up to 1 is
// the start of the next copy.
TEST_F(Terrain, PatchCoordinatesWrapIntoTheMap) {
    const struct {
        float u;
        int cell;
        float fraction;
    } cases[] = {{0.5f, 4, 0},       {1.0f, 0, 0},   {-0.25f, 6, 0},
                 {2.0625f, 0, 0.5f}, {-1e-9f, 0, 0}, {std::nextafter(-3.0f, -4.0f), 7, 1},
                 {1e30f, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.u);
        // Starts at a value no case expects, so a fraction left unset fails.
        float fraction = -1;
        // -0.25 is -2 cells, which wraps to 6. The float just below -3 is a little under -24
        // cells, so it falls in cell -25, which wraps to 7, with a fraction of almost 1. 1e30 has
        // no fraction left and is far beyond an int, so it must be wrapped before it is converted.
        EXPECT_EQ(GLPatches::wrapCell(c.u, 8, fraction), c.cell);
        EXPECT_NEAR(fraction, c.fraction, 1e-5);
    }
}

// Patch (column, row) of the triangles drawn, relative to the camera's patch;
// a reach above 0 replaces the far distance once the frustum is set.
std::set<std::pair<int, int>> patchesSeen(GLPatches& ground, GLCamera& camera, float x, float reach = 0) {
    camera.m[12] = x, camera.m[13] = 1, camera.m[14] = 2;
    camera.applyPerspective();
    camera.lookAt();
    // Changed only after the frustum is set, so the frustum keeps its old depth and the patch
    // range alone shrinks. This separates the range limit from the culling.
    if (reach > 0) camera.farDistance = reach;
    const float patch = 4;
    const int pc = int(std::floor((double(x) + 8) / patch)), pr = int(std::floor((2.0 + 8) / patch));
    // Made after the camera calls, since it loads its own matrices. The patches are still chosen
    // for the camera passed to draw.
    ViewFromAbove view(60);
    std::set<std::pair<int, int>> seen;
    for (const auto& t : drawnTriangles(view, [&] { ground.draw(&camera); })) {
        M3tVectorf c = centroid(t);
        seen.insert({int(std::floor((c.x + 8) / patch)) - pc, int(std::floor((c.z + 8) / patch)) - pr});
    }
    return seen;
}

TEST_F(Terrain, PatchesNearTheCameraAreDrawnAlikeFromEveryCopyOfTheMap) {
    std::unique_ptr<DRImage> heights(makeImage(8, 8, std::vector<uint8_t>(64, 0)));
    GLPatches ground(heights.get(), nullptr, nullptr, 16, 255, 4, 1, 1);
    GLCamera& c = camera();
    c.setViewport(0, 0, kSize, kSize);
    // Looking along -z, 90 degrees wide: the far distance reaches 3 patches.
    c.setPerspective(90, 0.1f, 10);
    c.applyPerspective();
    c.m[4] = 0, c.m[5] = 1, c.m[6] = 0;
    c.m[8] = 0, c.m[9] = 0, c.m[10] = -1;
    // The two positions are 32 units, two whole maps, apart. They give columns -4.52 and 3.48, so
    // both stand 0.48 into a patch and must see the same set relative to their own patch.
    const std::set<std::pair<int, int>> left = patchesSeen(ground, c, -1.63f * 16);
    const std::set<std::pair<int, int>> right = patchesSeen(ground, c, 0.37f * 16);
    EXPECT_EQ(left, right) << "the map's copies left of its middle are found like the others";
    EXPECT_TRUE(left.count({-3, -3}) && left.count({3, -3})) << "the corners of the range are in view";
    for (const auto& p : left) {
        // Patches are 4 wide, so a far distance of 10 is 2.5 patches and counts as 3.
        EXPECT_LE(std::abs(p.first), 3);
        EXPECT_LE(std::abs(p.second), 3);
        EXPECT_LE(p.second, 0) << "nothing behind the camera";
    }
    // A far distance of 6 rounds to 2 patches: the third is skipped though in view.
    for (const auto& p : patchesSeen(ground, c, 0.37f * 16, 6)) {
        EXPECT_LE(std::abs(p.first), 2);
        EXPECT_LE(std::abs(p.second), 2);
    }
    expectWorldState();
}

// However far the camera sees, no more than the cap of patches on each side
// of its own is considered.
TEST_F(Terrain, PatchesAreConsideredOnlyUpToTheRangeCap) {
    std::unique_ptr<DRImage> heights(makeImage(8, 8, std::vector<uint8_t>(64, 0)));
    GLPatches ground(heights.get(), nullptr, nullptr, 1600, 255, 4, 1, 1);  // patches of 400
    const float patch = 400;
    GLCamera& c = camera();
    c.setViewport(0, 0, kSize, kSize);
    // Looking along -z, narrow, far enough for 150 patches.
    c.setPerspective(10, 1, 150 * patch);
    c.m[4] = 0, c.m[5] = 1, c.m[6] = 0;
    c.m[8] = 0, c.m[9] = 0, c.m[10] = -1;
    c.m[12] = 200, c.m[13] = 1, c.m[14] = 200;
    c.applyPerspective();
    c.lookAt();
    const int pr = int(std::floor((200.0 + 800) / patch));
    // Wide enough for 152 patches on each side, so a draw that went past the cap would be captured
    // too and not be clipped away.
    ViewFromAbove view(152 * patch);
    int deepest = 0;
    for (const auto& t : drawnTriangles(view, [&] { ground.draw(&c); }))
        deepest = std::max(deepest, pr - int(std::floor((centroid(t).z + 800) / patch)));
    // Equality checks both sides: patches are drawn right up to the cap, and none of the 150 the
    // far plane allows beyond it.
    EXPECT_EQ(deepest, GLPatches::kMaxRange);
    expectWorldState();
}

TEST_F(Terrain, PatchTexturesJitterInsideAndMeetExactlyAtTheBorders) {
    std::unique_ptr<DRImage> heights(makeImage(4, 4, std::vector<uint8_t>(16, 0)));
    std::vector<uint8_t> rgb;
    // Red holds the row and green the column, so a captured colour tells which map sample it came
    // from.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) rgb.insert(rgb.end(), {uint8_t(60 * row), uint8_t(60 * col), 7});
    std::unique_ptr<DRImage> colours(makeImage(4, 4, rgb, false));
    // Four draws for each of the 9 inner vertices, each giving +0.3 cells.
    pf::scriptRandom(std::vector<int>(36, 32767));
    GLPatches ground(heights.get(), colours.get(), nullptr, 8, 255, 1, 2, 1);
    ASSERT_EQ(ground.count, 1);
    // Without lighting the captured colours are the vertex colours themselves.
    glDisable(GL_LIGHTING);
    ViewFromAbove view(10);
    int checked = 0;
    for (const FeedbackPolygon& p : capturePolygons([&] { glCallList(ground.base); })) {
        if (windowArea(p) < 1e-4f) continue;
        for (const worldtest::FeedbackVertex& v : p) {
            M3tVectorf w = view.world(v);
            // The list is drawn by itself, without being moved to its place, so its corner is at 0
            // and with samples 2 apart the world point divided by 2 is the column and row.
            const int col = int(std::lround(w.x / 2)), row = int(std::lround(w.z / 2));
            const bool inner = col > 0 && col < 4 && row > 0 && row < 4;
            // With the texture repeated twice, inner column 1 gets (1 + 0.3) / 4 x 2 = 0.65.
            // Border column 4 gets exactly 2, a whole number of repeats, so it meets column 0 of
            // the next patch without a seam.
            const float shift = inner ? 0.3f : 0;
            EXPECT_NEAR(v.stpq[0], (float(col) + shift) / 4 * 2, 1e-4) << col << "," << row;
            EXPECT_NEAR(v.stpq[1], (float(row) + shift) / 4 * 2, 1e-4) << col << "," << row;
            // The map wraps: column and row 4 take the colours of 0.
            EXPECT_NEAR(v.rgba[0] * 255, 60 * (row % 4), 0.5);
            EXPECT_NEAR(v.rgba[1] * 255, 60 * (col % 4), 0.5);
            ++checked;
        }
    }
    // Guards against the loop passing because nothing was captured.
    EXPECT_EQ(checked, 4 * 8 * 3) << "4 strips of 8 triangles";
    glEnable(GL_LIGHTING);
    pf::scriptRandom({});
}

TEST_F(Terrain, PatchCountsAndImagesFallBackToWhatTheMapAllows) {
    std::unique_ptr<DRImage> heights(makeImage(8, 8, unevenMap()));
    struct Case {
        int wanted, used;
    };
    // The count is lowered to a power of two, at least 1 and at most the 8 cells of the map: 3
    // becomes 2, 6 becomes 4 and 16 becomes 8.
    const Case cases[] = {{0, 1}, {-2, 1}, {3, 2}, {4, 4}, {16, 8}, {6, 4}};
    for (const Case& c : cases) {
        GLPatches ground(heights.get(), nullptr, nullptr, 16, 255, c.wanted, 1, 1);
        EXPECT_EQ(ground.patchCount, c.used) << c.wanted;
        EXPECT_EQ(ground.count, c.used * c.used);
    }

    // A colour image of another size leaves the ground white.
    std::unique_ptr<DRImage> small(makeImage(2, 2, std::vector<uint8_t>(12, 9), false));
    GLPatches white(heights.get(), small.get(), nullptr, 16, 255, 1, 1, 1);
    glDisable(GL_LIGHTING);
    ViewFromAbove view(10);
    const std::vector<FeedbackPolygon> drawn = capturePolygons([&] { glCallList(white.base); });
    ASSERT_FALSE(drawn.empty());
    // Had the small image been used, red would be 9 / 255 instead of 1.
    for (const FeedbackPolygon& p : drawn)
        for (const worldtest::FeedbackVertex& v : p) ASSERT_EQ(v.rgba[0], 1);
    glEnable(GL_LIGHTING);

    // No usable height image, or no size: flat 0 and nothing drawn.
    std::unique_ptr<DRImage> colour(makeImage(8, 8, std::vector<uint8_t>(192, 9), false));
    GLPatches none(colour.get(), nullptr, nullptr, 16, 255, 4, 1, 1);
    GLPatches empty(heights.get(), nullptr, nullptr, 0, 255, 4, 1, 1);
    EXPECT_EQ(none.mapWidth, 0);
    EXPECT_EQ(none.heightAt(1, 1), 0);
    EXPECT_EQ(empty.heightAt(1, 1), 0);
    lookDown();
    ViewFromAbove above(20);
    EXPECT_TRUE(drawnTriangles(above, [&] { none.draw(&camera()); }).empty());
    EXPECT_TRUE(drawnTriangles(above, [&] { empty.draw(&camera()); }).empty());
    expectWorldState();
}

// A second texture brings in a second unit; afterwards both units are as the world expects.
TEST_F(Terrain, DetailTexturesLeaveTheUnitsAsTheyFoundThem) {
    if (!gHasMultitexture || !gHasTextureEnvAdd || !gHasTextureEnvCombine) GTEST_SKIP() << "no second unit";
    const uint8_t grey[12] = {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};
    // The test holds its own reference, given back by the release at the end, so the texture can
    // be used for both materials.
    GLTexture* detail = (new GLTexture(grey, 2, 2, true, false))->acquire();
    auto withDetail = [&] {
        auto* m = new GLMaterial;
        dmHold(m->secondTexture, detail);
        m->setTexture(detail);
        return m;
    };
    std::unique_ptr<DRImage> heights(makeImage(8, 8, unevenMap()));
    // The offset of 0.5 lies above 0, so this field has the cut lists as well, and the mirrored
    // pass set below is drawn with them available.
    GLHeightField field(makeImage(8, 8, unevenMap()), withDetail(), 8, 8, 2, 0.5f, 4);
    GLPatches ground(heights.get(), nullptr, withDetail(), 16, 2, 2, 1, 4);
    lookDown();
    camera().mirroredPass = 1;
    clear();
    field.draw(&camera());
    ground.draw(&camera());
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
    // Unit 0 comes last so that it is the active unit again when the loop ends.
    for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
        ext::glActiveTextureARB(unit);
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        EXPECT_EQ(mode, GL_MODULATE);
        GLfloat scale = 0;
        glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, &scale);
        EXPECT_EQ(scale, 1);
        EXPECT_EQ(bool(glIsEnabled(GL_TEXTURE_2D)), unit == GL_TEXTURE0_ARB);
    }
    camera().mirroredPass = 0;
    detail->release();
    expectWorldState();
}

}  // namespace
