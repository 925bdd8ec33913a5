// The written bytes are checked by a reader of their own, built from the
// layouts' description rather than from the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "tests/tools/model/CaseName.h"
#include "tools/model/ModelFile.h"

using namespace modelwriter;

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Nearest-entry precision of the table: half a zenith step, a quarter of an azimuth step.
const double kNormalTolerance = std::cos(0.0139);

// Both indices span the full circle in 255 steps, so a direction is covered twice: i and 255 - i
// have the same height but opposite azimuths. Half a turn is 127.5 steps of j, so the second
// covering falls midway between the entries of the first. That is why the azimuth error is at most
// a quarter step: with a step of 0.02464 the worst angle is about sqrt(0.01232² + 0.00616²) =
// 0.0138, just under the 0.0139 of the tolerance.
M3tVectorf tableEntry(int i, int j) {
    const double a = i * kTwoPi / 255, b = j * kTwoPi / 255;
    return M3tVectorf(float(std::cos(b) * std::sin(a)), float(std::sin(b) * std::sin(a)), float(std::cos(a)));
}

// Both lengths are divided out, so neither vector has to be normalised. A zero vector gives 0 / 0,
// a NaN, which fails an EXPECT_GE.
double cosineBetween(const M3tVectorf& a, const M3tVectorf& b) { return a.dot(b) / (double(a.length()) * b.length()); }

// Bounds-checked little-endian reads; a read past the end clears ok.
class Reader {
public:
    // Only a reference is kept, so the bytes must outlive the reader.
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    // Nothing sets this back to true, so a single check after many reads covers them all.
    bool ok = true;
    size_t pos = 0;

    size_t size() const { return bytes_.size(); }
    // The end itself is a valid position, which lets an empty block sit there. A refused position
    // leaves pos where it was, and the reads that follow go on from the old place.
    bool at(size_t p) {
        if (p > bytes_.size()) return ok = false;
        pos = p;
        return true;
    }
    uint32_t u32() {
        uint32_t v = 0;
        // Lowest byte first: 0F 00 00 00 gives 15. Bytes missing at the end count as zero.
        for (int k = 0; k < 4; ++k) v |= uint32_t(u8()) << (8 * k);
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    int16_t i16() {
        // The low byte is taken in a statement of its own because two u8() calls in one expression
        // could run in either order.
        uint16_t lo = u8();
        return int16_t(lo | uint16_t(u8()) << 8);
    }
    uint8_t u8() {
        // pos stays put once the bytes run out, so later reads return 0 as well and loops over a
        // count still finish.
        if (pos >= bytes_.size()) {
            ok = false;
            return 0;
        }
        return bytes_[pos++];
    }
    float f32() {
        uint32_t bits = u32();
        float v;
        // Copying the bits keeps the stored float exactly, so callers can compare with ==.
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // Takes exactly n bytes, NULs included, unlike name().
    std::string chars(size_t n) {
        std::string s;
        for (size_t k = 0; k < n; ++k) s += char(u8());
        return s;
    }
    // A NUL-terminated name in a zero-padded field.
    std::string name(size_t field) {
        std::string s;
        bool ended = false;
        // The loop runs over the whole field even after the terminator, both to inspect the
        // padding and to leave pos at the next field.
        for (size_t k = 0; k < field; ++k) {
            char c = char(u8());
            if (c == 0)
                ended = true;
            else if (ended)
                paddingClean = false;
            else
                s += c;
        }
        // A field filled to its last byte has no terminator and counts as a failed read: 15
        // characters fit a field of 16, 16 do not.
        if (!ended) ok = false;
        return s;
    }
    // Kept apart from ok because stray padding is still inside the file and does not upset the
    // position of later reads.
    bool paddingClean = true;

private:
    const std::vector<uint8_t>& bytes_;
};

// The stored form, not yet converted: coordinates count 1/64 units, so 1.5 is 96, and i and j are
// the arguments of tableEntry.
struct ReadVertex {
    int16_t x, y, z;
    uint8_t i, j;
};

// Three indices per triangle and two texture values per vertex. The vertices run frame by frame,
// so vertex v of frame f is at f * vertexCount + v. The MDX reader leaves name and shaders empty.
struct ReadSurface {
    std::string name;
    std::vector<std::string> shaders;
    std::vector<uint32_t> indices;
    std::vector<float> st;
    std::vector<ReadVertex> vertices;
    int32_t frames = 0, vertexCount = 0;
};

// Common result of both readers, so that one comparison serves both layouts. frameNames and
// frameBounds are filled only from MD3, animations only from MDX.
struct ReadModel {
    int32_t frames = 0;
    std::vector<std::string> frameNames;
    std::vector<std::array<float, 10>> frameBounds;  // mins, maxs, origin, radius
    std::vector<std::string> tagNames;
    std::vector<std::array<float, 12>> tags;  // frame-major
    std::vector<ReadSurface> surfaces;
    std::vector<std::array<int32_t, 4>> animations;
};

// Needs s.frames and s.vertexCount set beforehand, and takes offsets from the start of the file.
// The vertices are read last on purpose: in MDX they end the surface, so the reader is left at the
// start of the next one.
void readVertexData(Reader& r, ReadSurface& s, int32_t triangles, size_t texCoordsAt, size_t verticesAt,
                    size_t trianglesAt) {
    r.at(trianglesAt);
    for (int32_t k = 0; k < 3 * triangles; ++k) s.indices.push_back(r.u32());
    r.at(texCoordsAt);
    for (int32_t k = 0; k < 2 * s.vertexCount; ++k) s.st.push_back(r.f32());
    r.at(verticesAt);
    // The product is taken in 64 bits because two 32-bit counts from a damaged file could overflow
    // it.
    for (int64_t k = 0; k < int64_t(s.frames) * s.vertexCount; ++k) {
        ReadVertex v;
        v.x = r.i16(), v.y = r.i16(), v.z = r.i16();
        v.i = r.u8(), v.j = r.u8();
        s.vertices.push_back(v);
    }
}

// MD3: every offset of the header and of each surface is checked against the
// file and against the sizes its counts give.
ReadModel readMd3(const std::vector<uint8_t>& bytes) {
    ReadModel m;
    Reader r(bytes);
    // EXPECT is used throughout because gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_EQ(r.chars(4), "IDP3");
    EXPECT_EQ(r.i32(), 15);
    // The name is dropped, but reading it still checks its terminator and padding.
    r.name(64);
    EXPECT_EQ(r.i32(), 0) << "flags";
    m.frames = r.i32();
    // Variables in one declaration are initialised from left to right, so these reads follow the
    // file. As arguments of one function call they would have no fixed order.
    const int32_t tagCount = r.i32(), surfaceCount = r.i32();
    EXPECT_EQ(r.i32(), 0) << "skins";
    const int32_t ofsFrames = r.i32(), ofsTags = r.i32(), ofsSurfaces = r.i32(), ofsEnd = r.i32();
    // 4 + 4 for the identifier and version, 64 for the name, five more integers and four offsets:
    // 8 + 64 + 20 + 16 = 108.
    EXPECT_EQ(r.pos, 108u);
    EXPECT_EQ(ofsFrames, 108);
    // A frame takes ten floats and a name of 16, 56 bytes; a tag takes a name of 64 and twelve
    // floats, 112 bytes. For the fixture's 3 frames and 2 tags the tags start at 108 + 168 = 276
    // and the surfaces at 276 + 672 = 948.
    EXPECT_EQ(ofsTags, ofsFrames + 56 * m.frames);
    EXPECT_EQ(ofsSurfaces, ofsTags + 112 * m.frames * tagCount);
    EXPECT_EQ(size_t(ofsEnd), bytes.size());
    for (int32_t f = 0; f < m.frames; ++f) {
        std::array<float, 10> b;
        for (float& v : b) v = r.f32();
        m.frameBounds.push_back(b);
        m.frameNames.push_back(r.name(16));
    }
    for (int32_t f = 0; f < m.frames; ++f)
        for (int32_t t = 0; t < tagCount; ++t) {
            std::string name = r.name(64);
            // MD3 repeats the tag names in every frame. Those of frame 0 are kept and the later
            // ones must match them in the same order.
            if (f == 0) m.tagNames.push_back(name);
            EXPECT_EQ(name, m.tagNames[size_t(t)]) << "tag " << t << " of frame " << f;
            std::array<float, 12> x;
            for (float& v : x) v = r.f32();
            m.tags.push_back(x);
        }
    EXPECT_EQ(r.pos, size_t(ofsSurfaces));
    size_t start = size_t(ofsSurfaces);
    // Testing ok ends the loop early when a damaged surface count goes past the data.
    for (int32_t k = 0; k < surfaceCount && r.ok; ++k) {
        ReadSurface s;
        // Surfaces are found through the size of the one before, not by where the last read
        // stopped, since the blocks may be read out of file order.
        r.at(start);
        EXPECT_EQ(r.chars(4), "IDP3");
        s.name = r.name(64);
        EXPECT_EQ(r.i32(), 0) << "surface flags";
        s.frames = r.i32();
        const int32_t shaderCount = r.i32();
        s.vertexCount = r.i32();
        const int32_t triangles = r.i32();
        const int32_t ofsTri = r.i32(), ofsShaders = r.i32(), ofsSt = r.i32(), ofsXyz = r.i32(), size = r.i32();
        EXPECT_EQ(s.frames, m.frames);
        // The blocks lie inside the surface, after its header, without gaps or overlaps.
        struct Block {
            // Offsets count from the start of the surface. The sizes are computed in 64 bits so
            // that large counts cannot wrap round to a plausible value.
            int64_t at, bytes;
        } blocks[] = {{ofsShaders, 68LL * shaderCount},
                      {ofsTri, 12LL * triangles},
                      {ofsSt, 8LL * s.vertexCount},
                      {ofsXyz, 8LL * s.vertexCount * s.frames}};
        // Sorting by offset accepts the blocks in whatever order they were written; only their fit
        // is checked.
        std::sort(std::begin(blocks), std::end(blocks), [](Block a, Block b) { return a.at < b.at; });
        // The surface header also takes 108 bytes: identifier, name of 64, and ten integers. For
        // the fixture's first surface the blocks add 136 + 24 + 32 + 96, so its size must be 396.
        int64_t end = 108;
        for (const Block& b : blocks) {
            EXPECT_EQ(b.at, end) << "surface " << k << " block at " << b.at;
            end = b.at + b.bytes;
        }
        EXPECT_EQ(end, size);
        EXPECT_LE(start + size_t(size), bytes.size());
        r.at(start + size_t(ofsShaders));
        for (int32_t h = 0; h < shaderCount; ++h) {
            s.shaders.push_back(r.name(64));
            // Each shader entry is a name of 64 and an integer, 68 bytes. The integer is skipped
            // without a check, only to reach the next name.
            r.i32();
        }
        readVertexData(r, s, triangles, start + size_t(ofsSt), start + size_t(ofsXyz), start + size_t(ofsTri));
        m.surfaces.push_back(s);
        start += size_t(size);
    }
    // With the fixture this is 948 + 396 + 216 = 1560.
    EXPECT_EQ(start, bytes.size()) << "the last surface ends the file";
    EXPECT_TRUE(r.ok) << "a read ran past the end";
    EXPECT_TRUE(r.paddingClean) << "name fields carry bytes after their terminator";
    return m;
}

// MDX: read strictly in sequence; the file must end where the last surface does.
ReadModel readMdx(const std::vector<uint8_t>& bytes) {
    ReadModel m;
    Reader r(bytes);
    // This layout starts directly with its counts; there is no identifier or version to check.
    m.frames = int32_t(r.u32());
    const uint32_t tagCount = r.u32(), surfaceCount = r.u32(), animationCount = r.u32();
    // Elements of a braced list are evaluated from left to right, so the four reads keep file
    // order. The ok test stops a damaged count from filling the vector with zeros.
    for (uint32_t a = 0; a < animationCount && r.ok; ++a) m.animations.push_back({r.i32(), r.i32(), r.i32(), r.i32()});
    // Tag names are stored once here, in fields of 16, and the poses of all frames follow without
    // names.
    for (uint32_t t = 0; t < tagCount && r.ok; ++t) m.tagNames.push_back(r.name(16));
    for (int64_t k = 0; k < int64_t(m.frames) * tagCount && r.ok; ++k) {
        std::array<float, 12> x;
        for (float& v : x) v = r.f32();
        m.tags.push_back(x);
    }
    for (uint32_t k = 0; k < surfaceCount && r.ok; ++k) {
        ReadSurface s;
        s.frames = int32_t(r.u32());
        const int32_t triangles = int32_t(r.u32());
        s.vertexCount = int32_t(r.u32());
        EXPECT_EQ(s.frames, m.frames);
        // There are no offsets in the file, so they are derived from the counts: 12 bytes of
        // indices per triangle, then 8 bytes of texture coordinates per vertex, then the vertices.
        const size_t trianglesAt = r.pos, stAt = trianglesAt + 12 * size_t(triangles);
        readVertexData(r, s, triangles, stAt, stAt + 8 * size_t(s.vertexCount), trianglesAt);
        m.surfaces.push_back(s);
    }
    EXPECT_TRUE(r.ok) << "a read ran past the end";
    // A wrong count can still leave every read within bounds, so the end position is checked as
    // well.
    EXPECT_EQ(r.pos, bytes.size()) << "bytes left after the last surface";
    EXPECT_TRUE(r.paddingClean);
    return m;
}

Pose turnedPose(float angle, const M3tVectorf& origin) {
    // The oblique axis keeps a turned pose from lining up with the coordinate axes, so swapped or
    // transposed components would show. The origin is set after the rotation, which supplies the
    // whole pose.
    Pose p = Pose::rotation({0.2f, 0.3f, 1}, angle);
    p.origin = origin;
    return p;
}

// Three frames, two tags, two surfaces: coordinates at the int16 limits and
// on rounding halves, t = 0.25, normals unnormalised and pointing anywhere.
Model fixture() {
    Model m;
    m.name = "fixture";
    // Values depend on f wherever possible, so that data taken from the wrong frame does not
    // compare equal.
    for (int f = 0; f < 3; ++f) {
        Frame frame;
        frame.name = "frame" + std::to_string(f);
        frame.mins.set(-1.0f - f, -2, -3);
        frame.maxs.set(4, 5.0f + f, 6);
        frame.origin.set(0.5f, 0, float(f));
        frame.radius = 10.0f + f;
        frame.tags.push_back({"tag_torso", turnedPose(0.3f * f, {float(f), 2.0f * f, -3})});
        frame.tags.push_back({"tag_weapon", turnedPose(-0.7f * f + 1, {1, -1, 0.25f * f})});
        m.frames.push_back(frame);
    }
    Surface body;
    body.name = "body";
    // This surface has two shaders and the second one has none, which covers an empty shader block
    // too.
    body.shaders = {"models/a/skin.jpg", "models/a/other.jpg"};
    body.texCoords = {{0, 0.25f}, {1, 0.25f}, {1, 1}, {0.125f, 0}};
    body.triangles = {{0, 1, 2}, {0, 2, 3}};
    const M3tVectorf normals[4] = {{0, 0, 5}, {0, 0, -1}, {1, 1, 0}, {0.3f, -0.5f, 0.8f}};
    for (int f = 0; f < 3; ++f) {
        std::vector<Vertex> vs;
        // Stored as 96, -16 and 32767: 511.99 * 64 is 32767.36, which still rounds to the largest
        // int16.
        vs.push_back({{1.5f, -0.25f, 511.99f}, normals[0]});
        // -512 * 64 is exactly -32768, and 1/128 * 64 is 0.5, a half that must round to 1, or to
        // -1 when negative.
        vs.push_back({{-512, 1.0f / 128, -1.0f / 128}, normals[1]});
        vs.push_back({{0.1f * f, 3, -7.7f}, normals[2]});
        // The normal changes as well: frames 0, 1 and 2 use entries 3, 0 and 1.
        vs.push_back({{100, -200, 300.0f + f}, normals[(3 + f) % 4]});
        body.frames.push_back(vs);
    }
    Surface gun;
    gun.name = "gun";
    gun.texCoords = {{0.5f, 0.5f}, {0.75f, 0.1f}, {0.2f, 0.9f}};
    // Listed backwards so that a writer that sorted or flipped the indices would be noticed.
    gun.triangles = {{2, 1, 0}};
    for (int f = 0; f < 3; ++f)
        gun.frames.push_back({{{1, 2, 3.0f * f}, {-1, 0, 0}}, {{4, 5, 6}, {0, -1, 0}}, {{7, 8, 9}, {0.6f, 0, -0.8f}}});
    m.surfaces = {body, gun};
    return m;
}

// The model must have a frame, since frame 0 supplies the tag names. A failed ASSERT leaves only
// this function, not the calling test, so callers check sizes again before they index.
void expectSameContents(const ReadModel& read, const Model& model, bool md3) {
    ASSERT_EQ(size_t(read.frames), model.frames.size());
    ASSERT_EQ(read.tagNames.size(), model.frames[0].tags.size());
    for (size_t t = 0; t < read.tagNames.size(); ++t) EXPECT_EQ(read.tagNames[t], model.frames[0].tags[t].name);
    ASSERT_EQ(read.tags.size(), model.frames.size() * read.tagNames.size());
    for (size_t f = 0; f < model.frames.size(); ++f)
        for (size_t t = 0; t < read.tagNames.size(); ++t) {
            const Pose& p = model.frames[f].tags[t].pose;
            // Stored order of a pose: the origin first, then the three axis vectors. Floats are
            // copied to the file unchanged, hence the exact comparison.
            const M3tVectorf parts[4] = {p.origin, p.axis[0], p.axis[1], p.axis[2]};
            const std::array<float, 12>& x = read.tags[f * read.tagNames.size() + t];
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(x[3 * k], parts[k].x);
                EXPECT_EQ(x[3 * k + 1], parts[k].y);
                EXPECT_EQ(x[3 * k + 2], parts[k].z);
            }
        }
    ASSERT_EQ(read.surfaces.size(), model.surfaces.size());
    for (size_t k = 0; k < model.surfaces.size(); ++k) {
        const Surface& s = model.surfaces[k];
        const ReadSurface& r = read.surfaces[k];
        SCOPED_TRACE("surface " + s.name);
        // MDX carries neither surface names nor shaders, so there is nothing to compare for it.
        if (md3) {
            EXPECT_EQ(r.name, s.name);
            EXPECT_EQ(r.shaders, s.shaders);
        }
        ASSERT_EQ(size_t(r.vertexCount), s.texCoords.size());
        ASSERT_EQ(r.indices.size(), 3 * s.triangles.size());
        for (size_t t = 0; t < s.triangles.size(); ++t)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(r.indices[3 * t + c], s.triangles[t][c]);
        for (size_t v = 0; v < s.texCoords.size(); ++v) {
            EXPECT_EQ(r.st[2 * v], s.texCoords[v].s);
            // MD3 stores 1 - t, which its loader turns back.
            EXPECT_EQ(r.st[2 * v + 1], md3 ? 1.0f - s.texCoords[v].t : s.texCoords[v].t) << "vertex " << v;
        }
        for (size_t f = 0; f < s.frames.size(); ++f)
            for (size_t v = 0; v < s.texCoords.size(); ++v) {
                const Vertex& want = s.frames[f][v];
                const ReadVertex& got = r.vertices[f * s.texCoords.size() + v];
                // lround rounds halves away from zero whatever the current rounding mode, which is
                // the rule the stored coordinates must follow.
                EXPECT_EQ(got.x, std::lround(want.position.x * 64.0)) << "frame " << f << " vertex " << v;
                EXPECT_EQ(got.y, std::lround(want.position.y * 64.0)) << "frame " << f << " vertex " << v;
                EXPECT_EQ(got.z, std::lround(want.position.z * 64.0)) << "frame " << f << " vertex " << v;
                // Normals are compared by angle because packing loses precision and different
                // index pairs can stand for the same direction.
                EXPECT_GE(cosineBetween(tableEntry(got.i, got.j), want.normal), kNormalTolerance)
                    << "frame " << f << " vertex " << v;
            }
    }
}

}  // namespace

TEST(Md3Writer, HeaderOffsetsAndContentsReadBack) {
    const Model model = fixture();
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writeMd3(model, bytes, &error)) << error;
    const ReadModel read = readMd3(bytes);
    expectSameContents(read, model, true);
    ASSERT_EQ(read.frameNames.size(), 3u);
    // Guards the indexing of surfaces[0] below, as a failed ASSERT inside expectSameContents does
    // not stop this test.
    ASSERT_EQ(read.surfaces.size(), 2u);
    for (int f = 0; f < 3; ++f) {
        const Frame& frame = model.frames[size_t(f)];
        EXPECT_EQ(read.frameNames[size_t(f)], frame.name);
        const float want[10] = {frame.mins.x, frame.mins.y,   frame.mins.z,   frame.maxs.x,   frame.maxs.y,
                                frame.maxs.z, frame.origin.x, frame.origin.y, frame.origin.z, frame.radius};
        for (int k = 0; k < 10; ++k) EXPECT_EQ(read.frameBounds[size_t(f)][size_t(k)], want[k]);
    }
    // The extremes of the int16 range and the rounding of halves (away from zero).
    const ReadVertex& v0 = read.surfaces[0].vertices[0];
    const ReadVertex& v1 = read.surfaces[0].vertices[1];
    EXPECT_EQ(v0.x, 96);
    EXPECT_EQ(v0.y, -16);
    EXPECT_EQ(v0.z, 32767);
    EXPECT_EQ(v1.x, -32768);
    EXPECT_EQ(v1.y, 1);
    EXPECT_EQ(v1.z, -1);
    EXPECT_FLOAT_EQ(read.surfaces[0].st[1], 0.75f);  // t = 0.25 is stored as 0.75
}

TEST(MdxWriter, ContentsAndAnimationsReadBackInOrder) {
    Model model = fixture();
    // Added here and not in the fixture because writeMd3 refuses a model with animations. The
    // entries cover a loop, a negative last frame, which means reversed play and is bounded by its
    // magnitude, and a single frame at rate 0; each must come back unchanged, sign included.
    model.animations = {{0, 2, 1, 10}, {1, -2, 0, 5}, {2, 2, 0, 0}};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writeMdx(model, bytes, &error)) << error;
    const ReadModel read = readMdx(bytes);
    expectSameContents(read, model, false);
    ASSERT_EQ(read.surfaces.size(), 2u);
    ASSERT_EQ(read.animations.size(), 3u);
    for (size_t a = 0; a < 3; ++a) {
        const Animation& want = model.animations[a];
        EXPECT_EQ(read.animations[a], (std::array<int32_t, 4>{want.first, want.last, want.loop, want.fps}));
    }
    EXPECT_FLOAT_EQ(read.surfaces[0].st[1], 0.25f);  // kept as given
}

// Compares encodeNormal with an exhaustive search over all 65536 entries, for 14 chosen and 300
// spread directions.
TEST(NormalEncoding, PicksTheNearestTableEntry) {
    std::vector<M3tVectorf> table;
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) table.push_back(tableEntry(i, j));
    // Axes and diagonals, then directions close to the poles, where azimuth hardly matters, and
    // close to the points where the azimuth wraps or changes sign.
    std::vector<M3tVectorf> directions = {{1, 0, 0},           {-1, 0, 0},          {0, 1, 0},      {0, -1, 0},
                                          {0, 0, 1},           {0, 0, -1},          {1, 1, 1},      {-1, -1, -1},
                                          {0.001f, 0, 1},      {0.01f, 0.02f, -1},  {1, -1e-6f, 0}, {-1, 1e-6f, 0},
                                          {0.3f, -0.5f, 0.8f}, {-0.7f, 0.1f, -0.7f}};
    // An even spread over the sphere (a spiral), to reach every band of the table.
    for (int k = 0; k < 300; ++k) {
        // Equal steps in z cut the sphere into bands of equal area. The added 0.5 keeps z within
        // ±0.9967, so no sample falls on a pole.
        const double z = 1 - (k + 0.5) * 2 / 300, r = std::sqrt(1 - z * z), phi = k * 2.399963229728653;
        directions.push_back({float(r * std::cos(phi)), float(r * std::sin(phi)), float(z)});
    }
    for (const M3tVectorf& d : directions) {
        const PackedNormal packed = encodeNormal(d);
        // Lower than any cosine, so the first entry always replaces it.
        double best = -2;
        for (const M3tVectorf& e : table) best = std::max(best, cosineBetween(e, d));
        const double got = cosineBetween(tableEntry(packed.i, packed.j), d);
        // Cosines are compared rather than indices, since several entries can be equally near. The
        // slack absorbs float rounding.
        EXPECT_GE(got, best - 1e-6) << d.x << " " << d.y << " " << d.z;
        EXPECT_GE(got, kNormalTolerance) << d.x << " " << d.y << " " << d.z;
        // What the writer's own decoder says agrees with the table formula.
        EXPECT_GE(cosineBetween(decodeNormal(packed), tableEntry(packed.i, packed.j)), 1 - 1e-6);
    }
    // At i = 0 the sine is 0 and every j gives the same upward direction, so only i is checked for
    // up and scaled. A zero vector has no direction and must still give the fixed pair 0, 0.
    const PackedNormal up = encodeNormal({0, 0, 1}), zero = encodeNormal({0, 0, 0}), scaled = encodeNormal({0, 0, 7});
    EXPECT_EQ(up.i, 0);
    EXPECT_EQ(zero.i, 0);
    EXPECT_EQ(zero.j, 0);
    EXPECT_EQ(scaled.i, 0);
}

namespace {

// One edit that makes the fixture unwritable for at least one layout. The message is a fragment
// that must occur in the error of each layout that fails.
struct Refusal {
    const char* what;
    std::function<void(Model&)> change;
    bool md3Fails, mdxFails;
    const char* message;
};

const float kNaN = std::nanf("");
// Exactly as long as the name fields, so no room is left for the terminator: the shortest names
// that must be refused.
const std::string k16(16, 'a'), k64(64, 'a');

// The flags come in the order MD3, MDX. Descriptions must stay distinct after caseName drops
// everything but letters and digits, because gtest needs unique test names. The coordinate cases
// sit just outside int16: 512 * 64 is 32768, and -512.01 * 64 rounds to -32769.
const Refusal kRefusals[] = {
    {"no frames", [](Model& m) { m.frames.clear(); }, true, true, "at least one frame"},
    {"tag renamed in a later frame", [](Model& m) { m.frames[1].tags[1].name = "tag_gun"; }, true, true,
     "tag 1 of frame 1"},
    {"tag missing in a later frame", [](Model& m) { m.frames[2].tags.pop_back(); }, true, true, "frame 2 has 1 tags"},
    {"triangle past the vertices", [](Model& m) { m.surfaces[1].triangles[0][2] = 3; }, true, true, "uses vertex 3"},
    {"surface short of a frame", [](Model& m) { m.surfaces[0].frames.pop_back(); }, true, true, "has 2 frames"},
    {"frame short of a vertex", [](Model& m) { m.surfaces[1].frames[1].pop_back(); }, true, true, "frame 1 has 2"},
    {"coordinate at 512", [](Model& m) { m.surfaces[0].frames[2][0].position.y = 512; }, true, true, "outside"},
    {"coordinate rounding below -512", [](Model& m) { m.surfaces[0].frames[0][1].position.x = -512.01f; }, true, true,
     "outside"},
    {"position not a number", [](Model& m) { m.surfaces[1].frames[0][0].position.z = kNaN; }, true, true, "outside"},
    {"normal not a number", [](Model& m) { m.surfaces[1].frames[0][0].normal.x = kNaN; }, true, true, "not finite"},
    {"tag origin not a number", [](Model& m) { m.frames[1].tags[0].pose.origin.y = kNaN; }, true, true, "not finite"},
    {"texture coordinate not a number", [](Model& m) { m.surfaces[0].texCoords[0].t = kNaN; }, true, true,
     "not finite"},
    {"tag name of 16",
     [](Model& m) {
         // Renamed in every frame, otherwise the check for tags that differ between frames could
         // refuse the model first. Sixteen characters fit MD3's field of 64 but not MDX's field of
         // 16.
         for (Frame& f : m.frames) f.tags[0].name = k16;
     },
     false, true, "tag name"},
    {"tag name of 64",
     [](Model& m) {
         for (Frame& f : m.frames) f.tags[0].name = k64;
     },
     true, true, "tag name"},
    {"tag name with a NUL",
     [](Model& m) {
         // The explicit length keeps the NUL and the x after it; from the literal alone the string
         // would end at "tag".
         for (Frame& f : m.frames) f.tags[0].name = std::string("tag\0x", 5);
     },
     true, true, "tag name"},
    {"surface name of 64", [](Model& m) { m.surfaces[0].name = k64; }, true, false, "surface name"},
    {"shader name of 64", [](Model& m) { m.surfaces[0].shaders[1] = k64; }, true, false, "shader name"},
    {"model name of 64", [](Model& m) { m.name = k64; }, true, false, "model name"},
    {"frame name of 16", [](Model& m) { m.frames[2].name = k16; }, true, false, "frame name"},
    {"frame bounds not a number", [](Model& m) { m.frames[0].radius = kNaN; }, true, false, "bounds"},
    {"an animation",
     [](Model& m) {
         // Valid for three frames, so MDX must accept it; MD3 refuses any animation.
         m.animations = {{0, 2, 0, 10}};
     },
     true, false, "animations"},
    {"animation past the frames",
     [](Model& m) {
         // Three frames are numbered 0 to 2, so a last frame of 3 is the first one out of range.
         m.animations = {{1, 3, 0, 10}};
     },
     true, true, "animation"},
    {"reversed animation past the frames",
     [](Model& m) {
         m.animations = {{0, -3, 0, 10}};
     },
     true, true, "animation"},
    {"animation ending before its start",
     [](Model& m) {
         m.animations = {{2, 1, 0, 10}};
     },
     true, true, "animation"},
    {"animation looping past its start",
     [](Model& m) {
         m.animations = {{1, 2, 2, 10}};
     },
     true, true, "animation"},
    {"negative frame rate",
     [](Model& m) {
         m.animations = {{0, 2, 0, -1}};
     },
     true, true, "animation"},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Refusal.
// Without it a failure would print the raw bytes of the case.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.what; }

class ModelRefusal : public ::testing::TestWithParam<Refusal> {};

}  // namespace

TEST_P(ModelRefusal, LeavesNoBytesAndSaysWhy) {
    const Refusal& c = GetParam();
    // A fresh fixture for each case keeps the edits from adding up.
    Model model = fixture();
    c.change(model);
    const struct {
        const char* label;
        bool (*write)(const Model&, std::vector<uint8_t>&, std::string*);
        bool fails;
    } layouts[] = {{"MD3", writeMd3, c.md3Fails}, {"MDX", writeMdx, c.mdxFails}};
    for (const auto& layout : layouts) {
        // Starts with content so that the emptiness check proves the writer cleared the vector on
        // failure.
        std::vector<uint8_t> bytes = {1, 2, 3};
        std::string error;
        const bool written = layout.write(model, bytes, &error);
        // Also covers the layout that is meant to succeed, so a refusal that is too broad fails
        // here.
        EXPECT_EQ(written, !layout.fails) << layout.label << ": " << error;
        if (layout.fails) {
            EXPECT_TRUE(bytes.empty()) << layout.label;
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(error.rfind(std::string(layout.label) + ": ", 0), 0u) << error;
            EXPECT_NE(error.find(c.message), std::string::npos) << layout.label << ": " << error;
        }
    }
}

// caseName turns "no frames" into the test name suffix noframes.
INSTANTIATE_TEST_SUITE_P(Models, ModelRefusal, ::testing::ValuesIn(kRefusals), caseName<Refusal>);
