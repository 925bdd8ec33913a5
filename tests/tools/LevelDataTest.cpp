/*
 * Builds small levels with LevelBuilder, turns the resulting LevelFile into BSP and BSX bytes and
 * reads those back through testlevel, so that the expected values are compared with what a reader
 * finds and not only with the builder's own records. The first tests follow data through that
 * path: light grid cells, directions, lightmap pixels, TGA pictures and visibility. The later ones
 * cover repeatable output and bad input, which has to be refused with a message and leave the
 * builder usable. World points here have y up, while the file has z up, so several tests convert
 * between the two by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/M3tMath.h"
#include "tests/tools/LevelReader.h"
#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelWriter.h"
#include "tools/level/Tga.h"

using namespace level;
using testlevel::v3;

namespace {

// A solid slab whose top lies at y = 0. The leaf looked up at y = 50 in the visibility test is the
// open space above it.
void addFloor(LevelBuilder& b) { b.addBox({-100, -16, -300}, {300, 0, 20}, Material()); }

// Sends one LevelFile through both writers and both readers. The checks are EXPECT because ASSERT
// cannot be used in a function that returns a value, so after a failed read the caller still gets
// a Level, perhaps a partly filled one.
testlevel::Level readBoth(const LevelFile& file) {
    testlevel::Level bsp, bsx;
    EXPECT_EQ(testlevel::readBsp(writeBsp(file), bsp), "");
    EXPECT_EQ(testlevel::readBsx(writeBsx(file), bsx), "");
    EXPECT_EQ(bsp.cells, bsx.cells);
    return bsp;
}

// The cell the engine looks up for a world point (clamped to the bounds).
int gridCell(const testlevel::Level& l, double x, double y, double z, double centre[3]) {
    // With bounds -100 to 300 on the first axis there are 6 cells and the scale is 6 / 400 = 0.015
    // cells per unit. x = 0 gives int(100 * 0.015) = 1, whose centre is -100 + 1.5 / 0.015 = 0. An
    // x of 5000 is first pulled in to 299, because the upper bound itself would give index 6, one
    // past the last cell. The centre comes back in file axes.
    int count[3];
    l.gridCounts(count);
    const double fileP[3] = {x, -z, y};
    int index[3];
    for (int i = 0; i < 3; ++i) {
        double v = fileP[i];
        if (v < l.gridMins[i]) v = l.gridMins[i];
        if (v >= l.gridMaxs[i]) v = l.gridMaxs[i] - 1;
        const double scale = double(count[i]) / (double(l.gridMaxs[i]) - double(l.gridMins[i]));
        index[i] = int((v - l.gridMins[i]) * scale);
        centre[i] = l.gridMins[i] + (index[i] + 0.5) / scale;
    }
    // The first file axis varies fastest and height slowest, the order in which the cells are
    // stored.
    return (index[2] * count[1] + index[1]) * count[0] + index[0];
}

// Makes a cell carry its own position: each byte counts 16-unit steps along one file axis, modulo
// 256. Floor keeps the steps even across zero, so x = -90 gives -6 and is stored as 250. A cell
// written to the wrong place then shows up as wrong bytes.
LightCell cellFor(const Vec3& p) {
    LightCell c;
    c.ambient[0] = uint8_t(int(std::floor(p.x / 16)) & 255);
    c.ambient[1] = uint8_t(int(std::floor(p.y / 16)) & 255);
    c.ambient[2] = uint8_t(int(std::floor(-p.z / 16)) & 255);
    return c;
}

// Looks up the cell for each point, then expects the bytes that cellFor gives for that cell's
// centre. Each axis needs more than one cell, or a swapped axis could go unnoticed; the floor
// alone, from -16 to 0, is only one cell high.
TEST(LevelGrid, CellsLieWhereTheEngineLooksThemUp) {
    LevelBuilder b;
    addFloor(b);
    b.addBox({0, 0, -40}, {40, 300, 0}, Material());  // makes the grid three cells high
    b.setLightGrid(cellFor);
    LevelFile file;
    ASSERT_TRUE(b.build(file)) << b.error();
    const testlevel::Level l = readBoth(file);
    int count[3];
    l.gridCounts(count);
    ASSERT_GT(count[0], 1);
    ASSERT_GT(count[1], 1);
    ASSERT_GT(count[2], 1);
    const double points[][3] = {{0, 0, 0},          {250, 10, -10},     {-90, 290, -290}, {130, 150, -170},
                                {5000, -900, 4000}, {-5000, 900, -4000}};  // the last two clamp to the edges
    for (const auto& p : points) {
        double centre[3];
        const int cell = gridCell(l, p[0], p[1], p[2], centre);
        // The centre goes back from file axes to world axes here, since cellFor takes a world
        // point: (x, y, z) in the file is (x, z, -y) in the world.
        const LightCell want = cellFor(Vec3(centre[0], centre[2], -centre[1]));
        const auto& got = l.cells[size_t(cell)];
        EXPECT_EQ(got[0], want.ambient[0]) << p[0] << " " << p[1] << " " << p[2];
        EXPECT_EQ(got[1], want.ambient[1]) << p[0] << " " << p[1] << " " << p[2];
        EXPECT_EQ(got[2], want.ambient[2]) << p[0] << " " << p[1] << " " << p[2];
    }
}

// Two bytes hold the direction as angles, 255 steps to a full turn. A step is about 0.025 radians,
// so the decoded vector cannot match exactly, and 0.03 leaves room for rounding both angles. World
// up (0, 1, 0) is the file's z axis, where the first angle is 0. The inputs are not all of unit
// length, hence the comparison with d.normalized().
TEST(LevelGrid, DirectionsDecodeThroughTheNormalTable) {
    const Vec3 directions[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {-1, 0, 1}, {0.3, 1, 0.2}, {-2, -1, -3}};
    for (const Vec3& d : directions) {
        LevelBuilder b;
        LightCell cell;
        cell.direction = d;
        cell.directed[0] = 7;
        b.setLightGrid(cell);
        LevelFile file;
        ASSERT_TRUE(b.build(file));
        ASSERT_FALSE(file.lightVolumes.empty());
        const LightVolumeRecord& v = file.lightVolumes.back();
        EXPECT_EQ(v.directed[0], 7);
        const double a = v.direction[0] * 2 * M3tPi<double> / 255, bb = v.direction[1] * 2 * M3tPi<double> / 255;
        const double t[3] = {std::cos(bb) * std::sin(a), std::sin(bb) * std::sin(a), std::cos(a)};
        const Vec3 want = d.normalized(), got(t[0], t[2], -t[1]);
        EXPECT_NEAR((got - want).length(), 0, 0.03) << d.x << " " << d.y << " " << d.z;
    }
}

TEST(LevelLightmaps, LumpBlocksAndCompactPicturesHoldThePixels) {
    LevelBuilder b;
    std::vector<uint8_t> pattern(static_cast<size_t>(kLightmapBytes));
    // 384 bytes make one row of 128 RGB pixels. With i * 7 alone, rows two apart would be
    // identical modulo 256; adding the row number tells them apart, so a misplaced row is caught.
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 7 + i / 384);
    EXPECT_EQ(b.addLightmap(pattern), 0);
    EXPECT_EQ(b.addLightmap(10, 20, 30), 1);
    // A picture of the wrong size gets -1 and takes no number: the count read back below is still
    // 2.
    EXPECT_EQ(b.addLightmap(std::vector<uint8_t>(100)), -1);
    addFloor(b);
    LevelFile file;
    ASSERT_TRUE(b.build(file));
    testlevel::Level bsp;
    ASSERT_EQ(testlevel::readBsp(writeBsp(file), bsp), "");
    ASSERT_EQ(bsp.lightmapCount, 2);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), bsp.lightmapBytes.begin()));
    // Offset 4 in the second block is the green byte of its second pixel, from the fill colour 10,
    // 20, 30.
    EXPECT_EQ(bsp.lightmapBytes[size_t(kLightmapBytes) + 4], 20);
    for (const testlevel::Face& f : bsp.faces) EXPECT_EQ(f.lightmap, 0);

    const std::vector<NamedFile> images = writeBsxLightmaps(file, "maps/town.bsx");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].name, "maps/town0.tga");
    EXPECT_EQ(images[1].name, "maps/town1.tga");
    const std::vector<uint8_t>& tga = images[0].bytes;
    ASSERT_EQ(tga.size(), 18u + size_t(kLightmapBytes));
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0, 128, 0, 24, 0};
    EXPECT_TRUE(std::equal(header, header + 18, tga.begin()));
    // BGR, first row first: the engine swaps back and keeps the row order.
    for (size_t i = 0; i < pattern.size(); i += 3) {
        ASSERT_EQ(tga[18 + i], pattern[i + 2]) << i;
        ASSERT_EQ(tga[18 + i + 1], pattern[i + 1]) << i;
        ASSERT_EQ(tga[18 + i + 2], pattern[i]) << i;
    }
    EXPECT_EQ(images[1].bytes[18], 30);
}

// The name is cut at the first ".bsx", so "maps/x.bsx.bsx" with number 12 becomes "maps/x12.tga".
// A name without it gives an empty string, and then no pictures are produced at all.
TEST(LevelLightmaps, CompactNamesReplaceTheFirstExtensionOnward) {
    EXPECT_EQ(bsxLightmapName("a.bsx", 0), "a0.tga");
    EXPECT_EQ(bsxLightmapName("maps/x.bsx.bsx", 12), "maps/x12.tga");
    EXPECT_EQ(bsxLightmapName("maps/x.bsp", 0), "");
    LevelBuilder b;
    b.addLightmap(1, 2, 3);
    LevelFile file;
    ASSERT_TRUE(b.build(file));
    EXPECT_TRUE(writeBsxLightmaps(file, "maps/x.bsp").empty());
}

// Refusal is an empty result. The 70000-row call passes only 8 bytes of pixels, so the size must
// be refused before any pixel is read; TGA sizes are 16-bit fields.
TEST(LevelTga, RejectsSizesAndChannelsItCannotWrite) {
    const uint8_t px[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(encodeTga(0, 1, 3, px).empty());
    EXPECT_TRUE(encodeTga(1, 70000, 3, px).empty());
    EXPECT_TRUE(encodeTga(1, 1, 2, px).empty());
    const std::vector<uint8_t> rgba = encodeTga(2, 1, 4, px);
    // 18 header bytes plus 2 pixels of 4 bytes. Red and blue change places while alpha stays last:
    // 1, 2, 3, 4 is written as 3, 2, 1, 4.
    ASSERT_EQ(rgba.size(), 26u);
    EXPECT_EQ(rgba[16], 32);
    const uint8_t pixels[8] = {3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_TRUE(std::equal(pixels, pixels + 8, rgba.begin() + 18));
}

// The BSX bytes still need a zero word where visibility would begin: without it readBsx would run
// out of data and answer "short file". Leaves keep their cluster numbers even though no visibility
// is stored.
TEST(LevelVisibility, OmittedDataLeavesAnEmptyLumpAndNoPresenceWord) {
    LevelBuilder b;
    addFloor(b);
    b.addCluster({-100, 0, -300}, {300, 100, 20});
    b.omitVisibility();
    LevelFile file;
    ASSERT_TRUE(b.build(file));
    testlevel::Level bsp, bsx;
    ASSERT_EQ(testlevel::readBsp(writeBsp(file), bsp), "");
    ASSERT_EQ(testlevel::readBsx(writeBsx(file), bsx), "");
    EXPECT_FALSE(bsp.hasVis);
    EXPECT_FALSE(bsx.hasVis);
    EXPECT_EQ(testlevel::validate(bsp), "");
    EXPECT_EQ(bsp.leaves[size_t(testlevel::findLeaf(bsp, v3(0, 50, -100)))].cluster, 0);
}

// Two builders given the same calls must agree byte for byte in both forms. The slanted cut adds a
// plane that follows no axis, so computed coordinates are compared too.
TEST(LevelBuild, SameDescriptionGivesSameBytes) {
    auto describe = [](LevelBuilder& b) {
        b.addLightmap(90, 90, 90);
        addFloor(b);
        b.addCutBox({0, 0, -200}, {100, 100, -100}, Plane::through({50, 0, -150}, {1, 0.2, -1}), Material());
        b.addEntity("info_player_start", {10, 10, -10});
    };
    LevelBuilder a, c;
    describe(a);
    describe(c);
    LevelFile fa, fc;
    ASSERT_TRUE(a.build(fa));
    ASSERT_TRUE(c.build(fc));
    EXPECT_EQ(writeBsp(fa), writeBsp(fc));
    EXPECT_EQ(writeBsx(fa), writeBsx(fc));
    // Building again from the same builder changes nothing either.
    ASSERT_TRUE(a.build(fc));
    EXPECT_EQ(writeBsp(fa), writeBsp(fc));
}

// One refused call. The name becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct BadInput {
    const char* name;
    std::function<bool(LevelBuilder&)> call;  // true when the call was accepted
};

// 64 characters fill the file's 64-byte name field and leave no room for a terminating zero.
Material longName() {
    Material m;
    m.texture = std::string(64, 'a');
    return m;
}

// Points that zigzag between y = 0 and y = 1. The first three are not in line, so a mesh using
// them is refused for its indices and not for a flat triangle.
std::vector<FaceVertex> corners(int n) {
    std::vector<FaceVertex> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)].position.set(i, i % 2, 0);
    return v;
}

// Calls that return a number count as accepted from 0 up, the others return bool directly. Each
// entry has one thing wrong: three planes that enclose no finite volume, a fourth corner 5 units
// off the plane of the others, index 3 among three vertices, eight controls for a 3 by 3 patch.
const BadInput kBadInputs[] = {
    {"OpenBrush",
     [](LevelBuilder& b) {
         return b.addBrush({Plane({1, 0, 0}, 10), Plane({0, 1, 0}, 10), Plane({0, 0, 1}, 10)}, Material()) >= 0;
     }},
    {"FlatBox",
     [](LevelBuilder& b) {
         return b.addBox({0, 0, 0}, {10, 0, 10}, Material()) >= 0;
     }},
    {"InsideOutBox",
     [](LevelBuilder& b) {
         return b.addBox({10, 10, 10}, {0, 0, 0}, Material()) >= 0;
     }},
    {"ZeroNormal",
     [](LevelBuilder& b) {
         return b.addCutBox({0, 0, 0}, {10, 10, 10}, Plane({0, 0, 0}, 1), Material()) >= 0;
     }},
    {"LongTextureName",
     [](LevelBuilder& b) {
         return b.addBox({0, 0, 0}, {10, 10, 10}, longName()) >= 0;
     }},
    {"TwoPointPolygon",
     [](LevelBuilder& b) {
         return b.addPolygon({{0, 0, 0}, {1, 0, 0}}, Material());
     }},
    {"BentPolygon",
     [](LevelBuilder& b) {
         return b.addPolygon({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 5, 0}}, Material());
     }},
    {"ConcavePolygon",
     [](LevelBuilder& b) {
         return b.addPolygon({{0, 0, 0}, {0, 0, 10}, {5, 0, 2}, {10, 0, 10}, {10, 0, 0}}, Material());
     }},
    {"MeshIndexPastEnd",
     [](LevelBuilder& b) {
         return b.addMesh(corners(3), {0, 1, 3}, Material());
     }},
    {"MeshPartTriangle",
     [](LevelBuilder& b) {
         return b.addMesh(corners(3), {0, 1}, Material());
     }},
    {"PatchEvenWidth", [](LevelBuilder& b) { return b.addPatch(4, 3, corners(12), Material()); }},
    {"PatchMissingControls", [](LevelBuilder& b) { return b.addPatch(3, 3, corners(8), Material()); }},
    {"EntityQuote",
     [](LevelBuilder& b) {
         return b.addEntity("a\"b", {0, 0, 0});
     }},
    {"EntityBraceValue",
     [](LevelBuilder& b) {
         // The loader splits entity text at "}" even inside quotes, so a brace in a value would
         // end the block early.
         return b.addEntity("light", {0, 0, 0}, {{"k", "}"}});
     }},
    {"EntityOriginKey",
     [](LevelBuilder& b) {
         return b.addEntity("light", {0, 0, 0}, {{"origin", "1 2 3"}});
     }},
    {"MissingLightmap",
     [](LevelBuilder& b) {
         // Only lightmap 0 exists, while the material asks for 1. The answer of build is the one
         // that counts here.
         Material m;
         m.lightmap = 1;
         b.addLightmap(1, 1, 1);
         b.addBox({0, 0, 0}, {10, 10, 10}, m);
         LevelFile f;
         return b.build(f);
     }},
    {"VisibilityOfUnknownCluster",
     [](LevelBuilder& b) {
         b.addCluster({0, 0, 0}, {1, 1, 1});
         // One cluster was added, so 0 is the only number in use and 3 names nothing.
         b.setVisible(0, 3, false);
         LevelFile f;
         return b.build(f);
     }},
};

class LevelBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(LevelBadInput, IsRefusedWithAMessage) {
    LevelBuilder b;
    EXPECT_FALSE(GetParam().call(b));
    EXPECT_FALSE(b.error().empty());
}

// The accepted box gets number 0, which shows that the refused one used up none. The build must
// also succeed although earlier calls failed, with one brush, its six faces and no entity besides
// worldspawn.
TEST(LevelBuild, RefusedCallsLeaveNothingBehind) {
    LevelBuilder b;
    EXPECT_LT(b.addBox({0, 0, 0}, {10, 0, 10}, Material()), 0);
    EXPECT_FALSE(b.addMesh(corners(3), {0, 1, 3}, Material()));
    EXPECT_FALSE(b.addEntity("a\"b", {0, 0, 0}));
    EXPECT_EQ(b.addBox({0, 0, 0}, {10, 10, 10}, Material()), 0);
    LevelFile file;
    ASSERT_TRUE(b.build(file)) << b.error();
    EXPECT_EQ(file.brushes.size(), 1u);
    EXPECT_EQ(file.faces.size(), 6u);
    EXPECT_EQ(file.entities, "{\n\"classname\" \"worldspawn\"\n}\n");
}

// Runs the parameterised test once per table entry, under names such as
// Cases/LevelBadInput.IsRefusedWithAMessage/OpenBrush.
INSTANTIATE_TEST_SUITE_P(Cases, LevelBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& info) { return info.param.name; });

}  // namespace
