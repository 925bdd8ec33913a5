// Both layouts read back into bones: counts, names, decoded vertices, tags,
// and every kind of bad file refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "tests/world/model/ModelFixture.h"
#include "tools/fixtures/Md3Fixture.h"
#include "tools/model/ModelFile.h"
#include "tools/model/Shapes.h"
#include "world/GLBone.h"
#include "world/ModelLoader.h"

using modelwriter::Model;
using modelwriter::Pose;
using test::Layout;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Recomputes from the two angles what the table must hold at [i * 256 + j]: i turns away from +z,
// j turns around z. The step is 1/255 of a circle, not 1/256, so 0 and 255 mean the same
// direction. With i = 64 and j = 0 the first angle is 1.577, giving nearly (1, 0, -0.006).
M3tVectorf tableEntry(int i, int j) {
    const double a = i * kTwoPi / 255, b = j * kTwoPi / 255;
    return M3tVectorf(float(std::cos(b) * std::sin(a)), float(std::sin(b) * std::sin(a)), float(std::cos(a)));
}

// The strides 5 and 3 both divide 255, so the sampled entries include the last row and the last
// column, where a table built with steps of 1/256 would be furthest off.
TEST(NormalTable, EntriesFollowTheirAngles) {
    // The table is global and filled on demand; asking for it here keeps the test independent of a
    // model having been loaded before.
    ensureNormalTable();
    for (int i = 0; i < 256; i += 5)
        for (int j = 0; j < 256; j += 3) {
            const M3tVectorf want = tableEntry(i, j);
            const float* got = gNormalTable[i * 256 + j];
            ASSERT_NEAR(got[0], want.x, 1e-5f) << i << " " << j;
            ASSERT_NEAR(got[1], want.y, 1e-5f) << i << " " << j;
            ASSERT_NEAR(got[2], want.z, 1e-5f) << i << " " << j;
        }
    // The first angle 0 is the pole, whatever the second.
    for (int j : {0, 64}) {
        // Exact comparison holds here, because the sine of 0 is 0 and wipes out whatever the
        // second angle contributes.
        EXPECT_EQ(gNormalTable[j][0], 0.0f);
        EXPECT_EQ(gNormalTable[j][1], 0.0f);
        EXPECT_EQ(gNormalTable[j][2], 1.0f);
    }
}

// Two frames of one triangle, placed by hand; the second frame is the first
// moved by (2, 0, 1) with its normals turned to +x.
Model handTriangle() {
    Model m;
    m.frames.resize(2);
    modelwriter::Surface s;
    s.name = "tri";
    s.texCoords = {{0.5f, 0.25f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
    s.triangles = {{0, 1, 2}};
    // The tests compare decoded positions with ==, so each coordinate has to survive packing
    // unchanged. MD3 keeps 16-bit counts of 1/64: 0.25 becomes 16 and -511.5 becomes -32736, just
    // inside the range. A value such as 0.1 would come back rounded.
    const M3tVectorf p[3] = {{1, 2, -3}, {0.5f, 0, 0}, {0, 0.25f, -511.5f}};
    s.frames.resize(2);
    for (int v = 0; v < 3; ++v) {
        s.frames[0].push_back({p[v], {0, 0, 1}});
        s.frames[1].push_back({p[v] + M3tVectorf(2, 0, 1), {1, 0, 0}});
    }
    m.surfaces.push_back(s);
    // The tag's x equals its frame number, so a transform read from the wrong frame shows at once.
    modelwriter::addTag(m, "tag_weapon", [](int f) { return Pose::translation({float(f), 0, 0}); });
    modelwriter::computeBounds(m);
    return m;
}

// Where a layout keeps the first surface's frame vertices and texture coordinates.
size_t vertexOffset(const std::vector<uint8_t>& bytes, Layout layout, size_t* texCoords = nullptr) {
    if (layout == Layout::MDX) {
        // Walks the MDX blocks by size, as nothing in the file gives their offsets: 16 bytes of
        // header, 16 for each animation, 16 for each tag name, 48 for each tag in each frame. For
        // handTriangle the surface starts at 16 + 0 + 16 + 96 = 128, its texture coordinates at
        // 128 + 12 + 12 = 152 and its vertices at 152 + 24 = 176.
        const size_t frames = test::littleEndian32(bytes, 0), tags = test::littleEndian32(bytes, 4);
        const size_t surface = 16 + 16 * test::littleEndian32(bytes, 12) + 16 * tags + 48 * frames * tags;
        const size_t tris = test::littleEndian32(bytes, surface + 4), verts = test::littleEndian32(bytes, surface + 8);
        if (texCoords) *texCoords = surface + 12 + 12 * tris;
        return surface + 12 + 12 * tris + 8 * verts;
    }
    // MD3 surfaces carry their own offsets, counted from the start of the surface. The start
    // itself is computed on the assumption that frames, tags and surfaces follow the header in
    // that order, so this must not be used on a file whose blocks were moved.
    const size_t frames = test::littleEndian32(bytes, 76), tags = test::littleEndian32(bytes, 80);
    const size_t surface = 108 + 56 * frames + 112 * frames * tags;
    if (texCoords) *texCoords = surface + test::littleEndian32(bytes, surface + 96);
    return surface + test::littleEndian32(bytes, surface + 100);
}

// Assembles the bits first and copies them into the float, which works at any alignment and breaks
// no aliasing rule. Four bytes must be left from the given position.
float floatAt(const std::vector<uint8_t>& bytes, size_t at) {
    const uint32_t bits = test::littleEndian32(bytes, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Its tests run once for each layout, so an expectation without a condition on GetParam() is a
// promise both formats keep.
class ModelData : public ::testing::TestWithParam<Layout> {};

TEST_P(ModelData, CountsNamesAndTexCoords) {
    const std::vector<uint8_t> bytes = test::bytesOf(handTriangle(), GetParam());
    auto model = test::modelFrom(bytes, GetParam());
    ASSERT_TRUE(model);
    const GLBone& bone = *model->bone;
    EXPECT_EQ(bone.count, 1);
    EXPECT_EQ(bone.frameCount, 2);
    ASSERT_EQ(bone.tagCount, 1);
    EXPECT_STREQ(bone.tagNames[0], "tag_weapon");
    // Two frames of one tag make two transforms. The accessor takes the frame first and the tag
    // second, so tag(1, 0) is the first tag in the second frame, whose x is 1.
    EXPECT_EQ(bone.tagTransformCount, 2);
    EXPECT_EQ(bone.tag(1, 0).origin[0], 1.0f);
    ASSERT_EQ(bone.surfaceCount, 1);
    const GLBoneSurface& s = bone.surfaces[0];
    EXPECT_EQ(s.vertexCount, 3);
    ASSERT_EQ(s.triangleCount, 1);
    // Triangles and texture coordinates are flat arrays: index 2 is the third corner of triangle
    // 0, and texture coordinate 3 is the t of vertex 1.
    EXPECT_EQ(s.triangles[2], 2u);
    EXPECT_EQ(s.texCoords[0], 0.5f);
    EXPECT_EQ(s.texCoords[1], 0.25f);
    EXPECT_EQ(s.texCoords[3], 1.0f);
    // MD3 stores t as 1 - t and the loader turns it back; MDX keeps it.
    size_t texCoords = 0;
    vertexOffset(bytes, GetParam(), &texCoords);
    EXPECT_EQ(floatAt(bytes, texCoords + 4), GetParam() == Layout::MD3 ? 0.75f : 0.25f);
    // A model with tags gets one attachment slot for each, empty at first; OneFrameShowsItAtOnce
    // has no tags and expects no array at all.
    ASSERT_NE(model->attachments, nullptr);
    EXPECT_EQ(model->attachments[0], nullptr);
    // Several frames: no frame is chosen until an animation starts.
    EXPECT_EQ(model->currentFrame, -1);
    EXPECT_EQ(model->nextFrame, -1);
}

// Positions must match exactly, normals only as closely as two bytes can hold them. The radius
// checked at the end is the length of (3, 2, 511.5), a corner no vertex occupies: x comes from
// frame 1 and z from frame 0.
TEST_P(ModelData, DecodesPositionsAndNormals) {
    const std::vector<uint8_t> bytes = test::bytesOf(handTriangle(), GetParam());
    auto model = test::modelFrom(bytes, GetParam());
    ASSERT_TRUE(model);
    const size_t packed = vertexOffset(bytes, GetParam());
    const float positions[2][3][3] = {{{1, 2, -3}, {0.5f, 0, 0}, {0, 0.25f, -511.5f}},
                                      {{3, 2, -2}, {2.5f, 0, 1}, {2, 0.25f, -510.5f}}};
    for (int f = 0; f < 2; ++f) {
        // The result is six floats for each vertex, normal first and position after it. It lies in
        // a scratch buffer that the next decode overwrites, so a frame is checked completely
        // before another is asked for.
        const float* v = model->decodeFrames(f, f, 0.0f, false);
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < 3; ++i, v += 6) {
            SCOPED_TRACE("frame " + std::to_string(f) + " vertex " + std::to_string(i));
            for (int k = 0; k < 3; ++k) EXPECT_EQ(v[3 + k], positions[f][i][k]);
            // Packed vertices are 8 bytes, all of one frame before the next. Frame 1, vertex 2 is
            // therefore 8 * (3 + 2) = 40 bytes in; its last two bytes are the normal's angles.
            const size_t at = packed + 8 * size_t(3 * f + i);
            // The expected normal is built from the bytes in the file, which separates decoding
            // errors from the rounding done when the file was written. The check on 0.999 then
            // ties those bytes to the direction asked for: half a step of 0.0246 radians still
            // leaves a cosine of about 0.9999.
            const M3tVectorf want = tableEntry(bytes[at + 6], bytes[at + 7]);
            EXPECT_NEAR(v[0], want.x, 1e-5f);
            EXPECT_NEAR(v[1], want.y, 1e-5f);
            EXPECT_NEAR(v[2], want.z, 1e-5f);
            EXPECT_GT(f == 0 ? v[2] : v[0], 0.999f) << "the written normal";
        }
    }
    // Blended componentwise; the normal is not made unit length again.
    const float* v = model->decodeFrames(0, 1, 0.5f, false);
    // Halfway between the frames, vertex 0 has x between 1 and 3 and z between -3 and -2. Its
    // normal is the mean of (0, 0, 1) and (1, 0, 0), that is (0.5, 0, 0.5), of length 0.707.
    EXPECT_EQ(v[3], 2.0f);
    EXPECT_EQ(v[5], -2.5f);
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), std::sqrt(0.5f), 0.01f);
    // Frames outside the model show its last, and -1 its first.
    EXPECT_EQ(model->decodeFrames(7, 7, 0.0f, true)[3], 3.0f);
    // Vertex 0 has x = 1 in frame 0 and x = 3 in frame 1, so this one float tells which frame was
    // shown.
    EXPECT_EQ(model->decodeFrames(-1, -1, 0.0f, true)[3], 1.0f);
    // Positions: the largest extent on each axis over every frame.
    EXPECT_NEAR(model->boundingRadius, std::sqrt(3.0f * 3.0f + 2.0f * 2.0f + 511.5f * 511.5f), 1e-3f);
}

TEST_P(ModelData, OneFrameShowsItAtOnce) {
    auto model =
        test::modelFrom(test::bytesOf(test::movingBox(1, {-1, -1, -1}, {1, 1, 1}, {}), GetParam()), GetParam());
    ASSERT_TRUE(model);
    // With a single frame there is nothing to wait for, so both frame numbers are 0 from the start
    // instead of -1.
    EXPECT_EQ(model->currentFrame, 0);
    EXPECT_EQ(model->nextFrame, 0);
    EXPECT_EQ(model->attachments, nullptr);
}

TEST_P(ModelData, TagsAreRenormalisedByTheirFirstRow) {
    Model m = test::movingBox(3, {-1, -1, -1}, {1, 1, 1}, {});
    auto scaled = [](float k) {
        // The inner lambda copies k, because it is called after scaled has returned and its
        // parameter is gone.
        return [k](int f) {
            Pose p = Pose::rotation({0, 0, 1}, 0.3f * float(f));
            p.origin.set(5, 6, 7);
            // Scales the three rows but not the origin, so the test can tell whether the loader
            // divides the origin too.
            for (auto& a : p.axis) a = a * k;
            return p;
        };
    };
    modelwriter::addTag(m, "tag_double", scaled(2.0f));
    modelwriter::addTag(m, "tag_nearly", scaled(1.00004f));  // squared length 1.00008: left alone
    modelwriter::addTag(m, "tag_zero", scaled(0.0f));
    auto model = test::modelFrom(test::bytesOf(m, GetParam()), GetParam());
    ASSERT_TRUE(model);
    const GLBone& bone = *model->bone;
    for (int f = 0; f < 3; ++f) {
        // The pose before scaling. The doubled tag has a first row of squared length 4 and must
        // come back to this after division by 2.
        const Pose want = scaled(1.0f)(f);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(bone.tag(f, 0).axis[a][0], want.axis[a].x, 1e-6f);
            EXPECT_NEAR(bone.tag(f, 0).axis[a][1], want.axis[a].y, 1e-6f);
            // The tolerance is far below the 0.00004 by which the tag was stretched, so dividing
            // that stretch away would fail here.
            EXPECT_NEAR(bone.tag(f, 1).axis[a][0], want.axis[a].x * 1.00004f, 1e-7f);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(bone.tag(f, 2).axis[a][k], 0.0f) << "not NaN";
        }
        EXPECT_EQ(bone.tag(f, 0).origin[2], 7.0f) << "the origin is not scaled";
    }
}

// Tries each prefix, from the empty file to the one lacking just its last byte, so every block's
// end has to be checked against the file size before it is read.
TEST_P(ModelData, EveryShortenedFileIsRefused) {
    const std::vector<uint8_t> bytes = test::bytesOf(handTriangle(), GetParam());
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(test::modelFrom(cut, GetParam())) << n << " of " << bytes.size() << " bytes";
    }
    std::vector<uint8_t> longer = bytes;
    longer.resize(bytes.size() + 100, 0xCD);
    EXPECT_TRUE(test::modelFrom(longer, GetParam())) << "bytes after the model are not read";
}

INSTANTIATE_TEST_SUITE_P(Layouts, ModelData, ::testing::Values(Layout::MD3, Layout::MDX), test::layoutName);

TEST(Scratch, SharedByModelsWithoutTheirOwn) {
    // The shared buffer exists only while models use it, so this test needs every model of earlier
    // tests to be gone.
    ASSERT_EQ(gModelScratch, nullptr);
    {
        GLModel a(false), own(true);
        // Copying follows the original's kind: the copy of a joins the shared buffer, raising its
        // count to 2, while the copy of own gets a buffer of its own and leaves the first one's
        // count at 1.
        const GLModel copy(a), ownCopy(own);
        ASSERT_NE(gModelScratch, nullptr);
        EXPECT_EQ(gModelScratch->count, 2);
        EXPECT_EQ(gModelScratch->size, 1024u);
        ASSERT_NE(own.ownScratch, nullptr);
        EXPECT_NE(ownCopy.ownScratch, own.ownScratch);
        EXPECT_EQ(own.ownScratch->count, 1);

        // Two boxes of 24 vertices need more than 1024 bytes: the buffer grows.
        Model two = test::movingBox(1, {-1, -1, -1}, {1, 1, 1}, {});
        modelwriter::addPart(two, 0, modelwriter::box({2, 2, 2}, {3, 3, 3}));
        auto big = test::modelFrom(test::bytesOf(two, Layout::MDX), Layout::MDX);
        ASSERT_TRUE(big);
        const float* v = big->decodeFrames(0, 0, 0, false);
        EXPECT_EQ(v, reinterpret_cast<float*>(gModelScratch->data));
        // 48 vertices of 6 floats of 4 bytes are 1152 bytes. One box alone needs 576 and would
        // have fitted.
        EXPECT_EQ(gModelScratch->size, 48u * 6 * 4);
        EXPECT_GE(v[47 * 6 + 3], 2.0f) << "the second box";
    }
    EXPECT_EQ(gModelScratch, nullptr) << "the last model lets go of it";
    // A new model after the last one has gone must create the buffer afresh.
    GLModel again(false);
    EXPECT_NE(gModelScratch, nullptr);
}

// The header's offsets say where the blocks are, whatever their order.
TEST(Md3Layout, BlocksAreFoundByTheHeaderOffsets) {
    const std::vector<uint8_t> inOrder = test::bytesOf(handTriangle(), Layout::MD3);
    const std::vector<uint8_t> moved = fixtures::md3BlocksReversed(inOrder);
    ASSERT_GT(moved.size(), inOrder.size());
    auto a = test::modelFrom(inOrder, Layout::MD3), b = test::modelFrom(moved, Layout::MD3);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    const GLBone &x = *a->bone, &y = *b->bone;
    ASSERT_EQ(y.frameCount, x.frameCount);
    ASSERT_EQ(y.tagCount, x.tagCount);
    EXPECT_STREQ(y.tagNames[0], x.tagNames[0]);
    ASSERT_EQ(y.tagTransformCount, x.tagTransformCount);
    // The counts are asserted first because the byte comparisons take their lengths from the first
    // model and would run past the end of a smaller second one.
    EXPECT_EQ(std::memcmp(y.tagTransforms, x.tagTransforms, sizeof(GLTag) * size_t(x.tagTransformCount)), 0);
    ASSERT_EQ(y.surfaceCount, x.surfaceCount);
    const GLBoneSurface &s = x.surfaces[0], &t = y.surfaces[0];
    ASSERT_EQ(t.vertexCount, s.vertexCount);
    ASSERT_EQ(t.triangleCount, s.triangleCount);
    EXPECT_EQ(std::memcmp(t.triangles, s.triangles, 12 * size_t(s.triangleCount)), 0);
    EXPECT_EQ(std::memcmp(t.texCoords, s.texCoords, 8 * size_t(s.vertexCount)), 0);
    // The bone keeps vertices packed, 8 bytes for each vertex in each frame; unpacking happens in
    // decodeFrames.
    EXPECT_EQ(std::memcmp(t.frameVertices, s.frameVertices, 8 * size_t(s.vertexCount) * size_t(x.frameCount)), 0);

    // Offsets that leave a block outside the file are refused.
    for (size_t field : {size_t(92), size_t(96), size_t(100)}) {
        SCOPED_TRACE(field);
        std::vector<uint8_t> bad = moved;
        // The block would start inside the file but has only 8 bytes left, so checking the start
        // alone is not enough. The second value, -4, is negative when read as signed and close to
        // 4 GB when read as unsigned, where adding a block's size can wrap around.
        test::setLittleEndian32(bad, field, uint32_t(bad.size() - 8));
        EXPECT_FALSE(test::modelFrom(bad, Layout::MD3));
        test::setLittleEndian32(bad, field, uint32_t(-4));
        EXPECT_FALSE(test::modelFrom(bad, Layout::MD3));
    }
}

// One change to a sound file, and the file it makes must be refused.
struct BadFile {
    // Printed on failure and turned into the test's name, so it must stay unique once everything
    // but letters and digits is dropped.
    const char* what;
    Layout layout;
    // Changes the bytes in place. The second argument is where the first surface begins; changes
    // to the header ignore it.
    std::function<void(std::vector<uint8_t>&, size_t surface)> spoil;
};

// Offsets in the files of handTriangle: 2 frames, 1 tag, 1 surface, 3 vertices, 1 triangle.
constexpr size_t kMd3Surface = 108 + 2 * 56 + 2 * 112;
// Comes to 128, and kMd3Surface to 444. Both are fixed sums, so a change to the counts in
// handTriangle must be repeated here or the surface changes hit other fields.
constexpr size_t kMdxSurface = 16 + 16 + 2 * 48;

void put(std::vector<uint8_t>& b, size_t at, uint32_t v) { test::setLittleEndian32(b, at, v); }

// Several values sit right at a limit: index 3 where three vertices allow 0 to 2, or a surface end
// one byte past the file. Others make a size wrap in 32 bits: 0x40000000 animations of 16 bytes
// come to 2^34, which would wrap to 0 and seem to take no room.
const BadFile kBadFiles[] = {
    {"md3 magic", Layout::MD3, [](auto& b, size_t) { b[3] = '2'; }},
    {"md3 version 14", Layout::MD3, [](auto& b, size_t) { put(b, 4, 14); }},
    {"md3 no frames", Layout::MD3, [](auto& b, size_t) { put(b, 76, 0); }},
    {"md3 negative frames", Layout::MD3, [](auto& b, size_t) { put(b, 76, uint32_t(-2)); }},
    {"md3 negative tags", Layout::MD3, [](auto& b, size_t) { put(b, 80, uint32_t(-1)); }},
    {"md3 negative surfaces", Layout::MD3, [](auto& b, size_t) { put(b, 84, uint32_t(-1)); }},
    {"md3 a billion surfaces", Layout::MD3, [](auto& b, size_t) { put(b, 84, 1000000000); }},
    {"md3 a million frames", Layout::MD3, [](auto& b, size_t) { put(b, 76, 1000000); }},
    {"md3 tag name unterminated", Layout::MD3, [](auto& b, size_t) { std::memset(&b[108 + 2 * 56], 'a', 64); }},
    {"md3 surface frames", Layout::MD3, [](auto& b, size_t s) { put(b, s + 72, 1); }},
    {"md3 negative vertices", Layout::MD3, [](auto& b, size_t s) { put(b, s + 80, uint32_t(-3)); }},
    {"md3 more vertices", Layout::MD3, [](auto& b, size_t s) { put(b, s + 80, 4); }},
    {"md3 more triangles", Layout::MD3, [](auto& b, size_t s) { put(b, s + 84, 0x20000000); }},
    {"md3 triangle index", Layout::MD3, [](auto& b, size_t s) { put(b, s + 108 + 4, 3); }},
    {"md3 triangles outside", Layout::MD3, [](auto& b, size_t s) { put(b, s + 88, 0x7ffffff0); }},
    {"md3 negative tex coords", Layout::MD3, [](auto& b, size_t s) { put(b, s + 96, uint32_t(-8)); }},
    {"md3 vertices outside", Layout::MD3, [](auto& b, size_t s) { put(b, s + 100, test::littleEndian32(b, s + 104)); }},
    {"md3 surface end outside", Layout::MD3, [](auto& b, size_t s) { put(b, s + 104, uint32_t(b.size() - s + 1)); }},
    {"md3 surface end zero", Layout::MD3, [](auto& b, size_t s) { put(b, s + 104, 0); }},
    {"mdx no frames", Layout::MDX, [](auto& b, size_t) { put(b, 0, 0); }},
    {"mdx frames past int", Layout::MDX, [](auto& b, size_t) { put(b, 0, 0x80000000u); }},
    {"mdx many tags", Layout::MDX, [](auto& b, size_t) { put(b, 4, 0x7fffffff); }},
    {"mdx many surfaces", Layout::MDX, [](auto& b, size_t) { put(b, 8, 0xffffffffu); }},
    {"mdx many animations", Layout::MDX, [](auto& b, size_t) { put(b, 12, 0x40000000); }},
    {"mdx tag name unterminated", Layout::MDX, [](auto& b, size_t) { std::memset(&b[16], 'a', 16); }},
    {"mdx surface frames", Layout::MDX, [](auto& b, size_t s) { put(b, s, 3); }},
    {"mdx triangles past int", Layout::MDX, [](auto& b, size_t s) { put(b, s + 4, 0x80000001u); }},
    {"mdx more vertices", Layout::MDX, [](auto& b, size_t s) { put(b, s + 8, 4); }},
    {"mdx triangle index", Layout::MDX, [](auto& b, size_t s) { put(b, s + 12 + 8, 0xffffffffu); }},
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of BadFile;
// otherwise failures print the parameter as raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.what; }

class BadModelFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadModelFile, IsRefused) {
    const BadFile& c = GetParam();
    std::vector<uint8_t> bytes = test::bytesOf(handTriangle(), c.layout);
    // Loading the untouched file first proves that the refusal below comes from the one change.
    ASSERT_TRUE(test::modelFrom(bytes, c.layout)) << "the sound file";
    c.spoil(bytes, c.layout == Layout::MD3 ? kMd3Surface : kMdxSurface);
    EXPECT_FALSE(test::modelFrom(bytes, c.layout));
}

// GoogleTest accepts only letters, digits and underscores in such names: "md3 version 14" becomes
// md3version14.
std::string badFileName(const ::testing::TestParamInfo<BadFile>& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Spoiled, BadModelFile, ::testing::ValuesIn(kBadFiles), badFileName);

}  // namespace
