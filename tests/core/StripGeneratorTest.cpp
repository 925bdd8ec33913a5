/*
 * Builds strips from small meshes, expands the resulting groups back into triangles and compares
 * those with the distinct triangles of the input. The fixture owns the groups of the latest build
 * and releases them before the next build and at teardown. The generator's options are set through
 * free functions and stay set between builds, so the fixture puts them back to the first entry of
 * kSettings before and after each test. A test sets its options, builds, and then reads groups and
 * count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/StripGenerator.h"
#include "tests/support/Triangles.h"

namespace {

using Indices = std::vector<uint16_t>;

// Triangle k is (0, k, k + 1), so neighbours share an edge that starts at vertex 0; fan(4) uses
// vertices 0 to 5 and gives 12 indices.
Indices fan(int faces) {
    Indices t;
    for (int k = 1; k <= faces; ++k) t.insert(t.end(), {0, uint16_t(k), uint16_t(k + 1)});
    return t;
}

// w and h count vertices, not cells: grid(8, 8) has 7 x 7 cells and 98 triangles. The two
// triangles of a cell run along the diagonal b-d in opposite directions, which gives them the same
// winding.
Indices grid(int w, int h) {
    Indices t;
    for (int r = 0; r + 1 < h; ++r)
        for (int c = 0; c + 1 < w; ++c) {
            const uint16_t a = uint16_t(r * w + c), b = uint16_t(a + 1), d = uint16_t(a + w), e = uint16_t(d + 1);
            t.insert(t.end(), {a, d, b, b, d, e});
        }
    return t;
}

// The triangles in a scrambled order, each started at another corner.
Indices shuffled(const Indices& in) {
    const size_t n = in.size() / 3;
    Indices t;
    for (size_t i = 0; i < n; ++i) {
        // The step visits each triangle once as long as n is not a multiple of the prime 7919.
        // grid(32, 32) has n = 1922, so i = 1 takes triangle 231. Starting at another corner
        // rotates a triangle and leaves its winding alone.
        const size_t from = (i * 7919) % n, turn = i % 3;
        for (size_t k = 0; k < 3; ++k) t.push_back(in[3 * from + (k + turn) % 3]);
    }
    return t;
}

Indices cube() {
    // Corners: bit 0 x, bit 1 y, bit 2 z; every face wound outwards.
    return {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
}

struct Mesh {
    std::string name;
    Indices indices;
};

const std::vector<Mesh>& meshes() {
    static const std::vector<Mesh> all = {
        {"OneTriangle", {4, 7, 9}},
        {"SharedEdge", {0, 1, 2, 2, 1, 3}},
        {"Turn", fan(4)},
        {"Row24", test::rowTriangles(24)},
        {"DegenerateAndRepeated", {0, 1, 2, 0, 0, 1, 1, 2, 3, 0, 1, 2, 1, 2, 0, 3, 3, 3, 2, 1, 0, 2, 3, 3}},
        {"ClosedFan",
         [] {
             Indices t = fan(7);
             t.insert(t.end(), {0, 8, 1});
             return t;
         }()},
        {"NonManifoldEdge", {0, 1, 2, 1, 0, 3, 0, 1, 4, 4, 1, 5}},
        {"Cube", cube()},
        {"Grid32", grid(32, 32)},
        {"Grid32Shuffled", shuffled(grid(32, 32))},
        {"HighVertices", {65535, 10, 11, 65535, 20, 21, 65534, 65535, 21, 30, 65535, 31}},
    };
    return all;
}

struct Settings {
    uint32_t cache;
    bool stitch;
    int32_t restart;  // -1: off
    bool listsOnly;
    uint32_t minSize;
};

// The first entry is also the fixture's default. The restart index 65000 lies above the grids'
// largest vertex, 1023, and below the 65534 of HighVertices, so it stands for no vertex in those
// meshes.
const Settings kSettings[] = {
    {16, true, -1, false, 0},    {24, true, -1, false, 0},     {16, false, -1, false, 0}, {24, false, -1, false, 0},
    {16, true, 65000, false, 0}, {16, false, 65000, false, 0}, {16, true, -1, true, 0},   {24, true, -1, false, 5},
    {3, true, -1, false, 0},     {24, false, -1, false, 30},
};

void apply(const Settings& s) {
    setStripCacheSize(s.cache);
    setStitchStrips(s.stitch);
    if (s.restart >= 0)
        enableStripRestart(uint32_t(s.restart));
    else
        disableStripRestart();
    setStripListsOnly(s.listsOnly);
    setMinStripSize(s.minSize);
}

class StripTest : public ::testing::Test {
protected:
    void SetUp() override { apply(kSettings[0]); }
    void TearDown() override {
        apply(kSettings[0]);
        deleteStripGroups(groups, count);
    }

    // Releases the previous groups first, so a test may build repeatedly. The first call passes
    // the null pointer and zero count that the members start with.
    bool build(const Indices& in, bool validate = true) {
        deleteStripGroups(groups, count);
        return buildStrips(in.data(), uint32_t(in.size()), groups, count, validate);
    }
    // Real (non-degenerate) triangles in each strip group.
    std::vector<size_t> facesPerStrip() const {
        // Groups are expanded one at a time, so the sizes describe single strips only while
        // stitching is off. List groups are left out.
        std::vector<size_t> out;
        for (int g = 0; g < count; ++g)
            if (groups[g].kind == StripGroup::STRIP) out.push_back(test::unstitch(&groups[g], 1).size());
        return out;
    }

    StripGroup* groups = nullptr;
    int count = 0;
};

class StripMeshTest : public StripTest, public ::testing::WithParamInterface<Mesh> {};

TEST_P(StripMeshTest, EverySettingDrawsEachInputTriangleOnceWithItsWinding) {
    const Indices& in = GetParam().indices;
    const std::vector<test::Triangle> wanted = test::distinctTriangles(in.data(), in.size());
    for (const Settings& s : kSettings) {
        SCOPED_TRACE(testing::Message() << "cache " << s.cache << " stitch " << s.stitch << " restart " << s.restart
                                        << " lists " << s.listsOnly << " min " << s.minSize);
        apply(s);
        ASSERT_TRUE(build(in));
        EXPECT_EQ(test::unstitch(groups, count, s.restart), wanted);
        for (int g = 0; g < count; ++g) {
            EXPECT_NE(groups[g].kind, int(StripGroup::FAN));
            if (s.listsOnly) {
                EXPECT_EQ(groups[g].kind, int(StripGroup::LIST));
            }
        }
        if (s.listsOnly) {
            ASSERT_EQ(count, 1);
            EXPECT_EQ(groups[0].indexCount, 3 * wanted.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, StripMeshTest, ::testing::ValuesIn(meshes()),
                         [](const testing::TestParamInfo<Mesh>& info) { return info.param.name; });

TEST_F(StripTest, OneTriangleIsOneStripInInputOrder) {
    ASSERT_TRUE(build({4, 7, 9}));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(groups[0].kind, int(StripGroup::STRIP));
    EXPECT_EQ(Indices(groups[0].indices, groups[0].indices + groups[0].indexCount), Indices({4, 7, 9}));
}

TEST_F(StripTest, TwoTrianglesSharingAnEdgeAreOneStripOfFour) {
    ASSERT_TRUE(build({0, 1, 2, 2, 1, 3}));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(groups[0].indexCount, 4u);
}

TEST_F(StripTest, NothingToDrawGivesNoGroups) {
    // No input, faces that repeat a corner and an incomplete triangle count as success with an
    // empty result, not as failure.
    for (const Indices& in : {Indices{}, Indices{1, 1, 2, 3, 3, 3, 5, 6, 5}, Indices{1, 2}}) {
        ASSERT_TRUE(build(in));
        EXPECT_EQ(count, 0);
        EXPECT_EQ(groups, nullptr);
    }
}

TEST_F(StripTest, ATurnIsOneRepeatedIndex) {
    setStitchStrips(false);
    ASSERT_TRUE(build(fan(4)));
    ASSERT_EQ(count, 1);
    const StripGroup& g = groups[0];
    int turns = 0;
    // A turn reads x y x, as in 0 3 0, which has no area; a y equal to x is a plain repeat and is
    // not counted. The bound adds 2 to i instead of subtracting it from the unsigned count, which
    // could wrap.
    for (uint32_t i = 0; i + 2 < g.indexCount; ++i)
        if (g.indices[i] == g.indices[i + 2] && g.indices[i] != g.indices[i + 1]) ++turns;
    // Around a fan every other face turns: 1 0 2 | 0 | 3 0 4 | 0 | 5 or the like.
    EXPECT_EQ(turns, 2);
    // One index a face, two to begin, one a turn, at most one to set the winding.
    EXPECT_GE(g.indexCount, 4u + 2u + 2u);
    EXPECT_LE(g.indexCount, 4u + 2u + 2u + 1u);
}

TEST_F(StripTest, LongStripsAreCutForTheCache) {
    struct Case {
        uint32_t cache;
        int faces;
        std::vector<size_t> pieces;  // real faces of each piece, largest first
    };
    // A full piece holds 10 faces for a cache of 16 and 18 for one of 24. Three faces left over
    // join a piece, four make their own: 23 gives 13 and 10, while 24 gives 10, 10 and 4.
    const Case cases[] = {
        {16, 10, {10}},    {16, 23, {13, 10}}, {16, 24, {10, 10, 4}}, {16, 33, {13, 10, 10}},
        {24, 24, {18, 6}}, {24, 21, {21}},     {24, 39, {21, 18}},    {24, 40, {18, 18, 4}},
    };
    // Stitching would join the pieces into one group and hide the cuts. The minimum size of 0 from
    // SetUp lets a piece of 4 stay a strip.
    setStitchStrips(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cache " << c.cache << ", " << c.faces << " faces");
        setStripCacheSize(c.cache);
        ASSERT_TRUE(build(test::rowTriangles(c.faces)));
        std::vector<size_t> pieces = facesPerStrip();
        std::sort(pieces.rbegin(), pieces.rend());
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST_F(StripTest, StitchedStripsAreOneGroupAndShortPiecesGoToTheList) {
    ASSERT_TRUE(build(grid(8, 8)));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(groups[0].kind, int(StripGroup::STRIP));

    setMinStripSize(1000);
    ASSERT_TRUE(build(grid(8, 8)));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(groups[0].kind, int(StripGroup::LIST));
    EXPECT_EQ(groups[0].indexCount, 3u * 98u);
}

TEST_F(StripTest, RestartEndsEveryStripWithTheRestartIndex) {
    enableStripRestart(999);
    setStripCacheSize(16);
    ASSERT_TRUE(build(test::rowTriangles(24)));
    ASSERT_EQ(count, 1);
    const StripGroup& g = groups[0];
    int restarts = 0;
    for (uint32_t i = 0; i < g.indexCount; ++i) restarts += g.indices[i] == 999;
    // With a cache of 16, 24 faces are cut into 10, 10 and 4, and the last piece is followed by
    // the index too.
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(g.indices[g.indexCount - 1], 999);
}

TEST_F(StripTest, TheLastVertexIsNoSeparator) {
    // Three loose triangles around vertex 65,535: three strips, split by length.
    setStitchStrips(false);
    // The faces share a vertex but no edge, so none can continue another's strip. 65535 is the
    // highest uint16_t value and must pass as an ordinary vertex while restart is off.
    const Indices in = {65535, 10, 11, 65535, 20, 21, 65535, 30, 31};
    ASSERT_TRUE(build(in));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(test::unstitch(groups, count), test::distinctTriangles(in.data(), in.size()));
}

TEST_F(StripTest, RemapNumbersVerticesByFirstUseAndRefusesStrayIndices) {
    // Numbering runs on across the groups: 7, 3 and 9 become 0, 1 and 2 in the first, then 2
    // becomes 3 in the second, where 9 and 3 keep their numbers.
    uint16_t a[] = {7, 3, 7, 9}, b[] = {9, 2, 3};
    StripGroup in[2];
    in[0].indices = a, in[0].indexCount = 4;
    in[1].kind = StripGroup::LIST, in[1].indices = b, in[1].indexCount = 3;
    StripGroup* out = nullptr;
    ASSERT_TRUE(remapStripIndices(in, 2, 10, out));
    EXPECT_EQ(Indices(out[0].indices, out[0].indices + 4), Indices({0, 1, 0, 2}));
    EXPECT_EQ(Indices(out[1].indices, out[1].indices + 3), Indices({2, 3, 1}));
    EXPECT_EQ(out[1].kind, int(StripGroup::LIST));
    deleteStripGroups(out, 2);

    // With 9 vertices the highest valid index is 8, so the 9 in both arrays is refused, and out
    // must come back null instead of holding the released pointer.
    EXPECT_FALSE(remapStripIndices(in, 2, 9, out));
    EXPECT_EQ(out, nullptr);
}

}  // namespace
