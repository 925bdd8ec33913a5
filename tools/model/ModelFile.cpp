/*
 * Turns a Model into the bytes of an MD3 or MDX file. Each writer empties the output, runs
 * checkModel with its Layout, and only then emits sections in file order through a ByteSink that
 * appends to the caller's vector. The checks have to come first: the sink pads names, packs
 * coordinates and narrows counts without testing them again. Normals go through encodeNormal,
 * which searches the directions that decodeNormal computes and keeps the closest.
 */
#include "tools/model/ModelFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace modelwriter {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Index 255 is a full turn, so it names the same angle as index 0, up to float rounding.
constexpr int kSteps = 255;  // the table's angle step is 2pi / 255

// Little-endian output whatever the host, with name fields zero-padded so
// that the same model always gives the same bytes.
class ByteSink {
public:
    explicit ByteSink(std::vector<uint8_t>& out) : out_(out) {}

    void u8(uint8_t v) { out_.push_back(v); }
    void u32(uint32_t v) {
        for (int k = 0; k < 4; ++k) out_.push_back(uint8_t(v >> (8 * k)));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    // Goes through uint16_t so that the shift works on a non-negative value: -2 becomes 0xFFFE and
    // is written FE FF.
    void i16(int16_t v) {
        out_.push_back(uint8_t(uint16_t(v)));
        out_.push_back(uint8_t(uint16_t(v) >> 8));
    }
    // Copies the bit pattern rather than converting the value: 1.0f is written 00 00 80 3F.
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void vec(const M3tVectorf& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    // Requires s.size() <= field, because the subtraction is unsigned and a longer name would ask
    // for a huge padding. checkName guarantees this for names taken from a model; a four-letter
    // mark in a field of 4 gets no padding and no terminator.
    void name(const std::string& s, size_t field) {
        out_.insert(out_.end(), s.begin(), s.end());
        out_.insert(out_.end(), field - s.size(), 0);
    }
    // Twelve floats, 48 bytes. With a 64-byte name this makes the 112 bytes of kMd3Tag.
    void pose(const Pose& p) {
        vec(p.origin);
        for (const M3tVectorf& a : p.axis) vec(a);
    }
    void triangles(const Surface& s) {
        for (const Triangle& t : s.triangles)
            for (uint32_t index : t) u32(index);
    }
    // With flipT the vertical coordinate is mirrored, so 0.25 is written as 0.75. MD3 output is
    // flipped and MDX output is not.
    void texCoords(const Surface& s, bool flipT) {
        for (const TexCoord& c : s.texCoords) {
            f32(c.s);
            f32(flipT ? 1.0f - c.t : c.t);
        }
    }
    void vertices(const Surface& s);

private:
    std::vector<uint8_t>& out_;
};

// Fixed point in steps of 1/64: 1.5 becomes 96. The value must have passed fitsCoordinate, since
// converting a double outside the range of int16_t is undefined.
int16_t packCoordinate(float x) { return int16_t(std::round(double(x) * 64.0)); }

// Writes every vertex of frame 0, then of frame 1, and so on, 8 bytes each. surfaceVertexBytes
// counts on that size.
void ByteSink::vertices(const Surface& s) {
    for (const std::vector<Vertex>& frame : s.frames)
        for (const Vertex& v : frame) {
            i16(packCoordinate(v.position.x));
            i16(packCoordinate(v.position.y));
            i16(packCoordinate(v.position.z));
            PackedNormal n = encodeNormal(v.normal);
            u8(n.i);
            u8(n.j);
        }
}

// What a layout can hold.
struct Layout {
    const char* label;
    // Size in bytes including the terminating zero, so a name may have one character less.
    size_t tagNameField;
    bool hasNames;  // model, frame, surface and shader names (MD3)
    bool hasAnimations;
};
constexpr Layout kMd3{"MD3", 64, true, false};
constexpr Layout kMdx{"MDX", 16, false, true};
// A shader record is a 64-byte name followed by a 4-byte index.
constexpr size_t kNameField = 64, kFrameNameField = 16, kShaderRecord = 68;
// Byte sizes of what writeMd3 emits, which its offsets are built from; change them together with
// the writes. The header is 4 + 4 + 64 + 9 * 4 = 108, a frame 36 + 4 + 16 = 56, a surface header 4
// + 64 + 10 * 4 = 108.
constexpr size_t kMd3Header = 108, kMd3Frame = 56, kMd3Tag = 112, kMd3SurfaceHeader = 108;

// Returns false so that a check can report and leave in one statement. A null error drops the
// message.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

bool finite(const M3tVectorf& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finitePose(const Pose& p) {
    return finite(p.origin) && finite(p.axis[0]) && finite(p.axis[1]) && finite(p.axis[2]);
}
// Tests the rounded value, the same one packCoordinate will cast: 511.99 gives 32767 and passes,
// while 511.995 rounds to 32768 and is refused.
bool fitsCoordinate(float x) {
    if (!std::isfinite(x)) return false;
    double q = std::round(double(x) * 64.0);
    return q >= -32768.0 && q <= 32767.0;
}

// The strict comparison keeps a byte for the terminating zero. A zero inside the name is refused
// too, because a reader of zero-terminated names would see it cut short.
bool checkName(const std::string& name, size_t field, const std::string& what, std::string* error) {
    if (name.size() < field && name.find('\0') == std::string::npos) return true;
    return fail(error, what + " \"" + name + "\" does not fit in " + std::to_string(field - 1) + " characters");
}

// Frame 0 sets the number, names and order of the tags, and each frame must repeat them. The
// writers rely on it: both store a single tag count, and MDX stores the names once. Needs at least
// one frame, which checkContents tests beforehand.
bool checkTags(const Model& model, const Layout& layout, std::string* error) {
    const std::vector<Tag>& first = model.frames[0].tags;
    for (const Tag& tag : first)
        if (!checkName(tag.name, layout.tagNameField, "tag name", error)) return false;
    for (size_t f = 0; f < model.frames.size(); ++f) {
        const std::vector<Tag>& tags = model.frames[f].tags;
        if (tags.size() != first.size())
            return fail(error, "frame " + std::to_string(f) + " has " + std::to_string(tags.size()) +
                                   " tags, frame 0 " + std::to_string(first.size()));
        for (size_t t = 0; t < tags.size(); ++t) {
            if (tags[t].name != first[t].name)
                return fail(error, "tag " + std::to_string(t) + " of frame " + std::to_string(f) + " is \"" +
                                       tags[t].name + "\", in frame 0 \"" + first[t].name + "\"");
            if (!finitePose(tags[t].pose)) return fail(error, "tag \"" + tags[t].name + "\" is not finite");
        }
    }
    return true;
}

bool checkSurface(const Surface& s, size_t frameCount, const Layout& layout, std::string* error) {
    const std::string label = "surface \"" + s.name + "\"";
    if (layout.hasNames) {
        if (!checkName(s.name, kNameField, "surface name", error)) return false;
        for (const std::string& shader : s.shaders)
            if (!checkName(shader, kNameField, "shader name", error)) return false;
    }
    // The texture coordinates define the vertex count; triangles and frames are measured against
    // it. With none, any triangle is refused.
    const size_t vertexCount = s.texCoords.size();
    for (const TexCoord& c : s.texCoords)
        if (!std::isfinite(c.s) || !std::isfinite(c.t)) return fail(error, label + ": texture coordinate not finite");
    for (size_t t = 0; t < s.triangles.size(); ++t)
        for (uint32_t index : s.triangles[t])
            if (index >= vertexCount)
                return fail(error, label + ": triangle " + std::to_string(t) + " uses vertex " + std::to_string(index) +
                                       " of " + std::to_string(vertexCount));
    // Must come before the loop below, which indexes s.frames up to frameCount.
    if (s.frames.size() != frameCount)
        return fail(error, label + " has " + std::to_string(s.frames.size()) + " frames, the model " +
                               std::to_string(frameCount));
    for (size_t f = 0; f < frameCount; ++f) {
        if (s.frames[f].size() != vertexCount)
            return fail(error, label + ": frame " + std::to_string(f) + " has " + std::to_string(s.frames[f].size()) +
                                   " vertices, the texture coordinates " + std::to_string(vertexCount));
        for (size_t v = 0; v < vertexCount; ++v) {
            const Vertex& vertex = s.frames[f][v];
            if (!fitsCoordinate(vertex.position.x) || !fitsCoordinate(vertex.position.y) ||
                !fitsCoordinate(vertex.position.z))
                return fail(error, label + ": vertex " + std::to_string(v) + " of frame " + std::to_string(f) +
                                       " lies outside [-512, 512)");
            if (!finite(vertex.normal))
                return fail(error, label + ": normal " + std::to_string(v) + " of frame " + std::to_string(f) +
                                       " is not finite");
        }
    }
    return true;
}

// A triangle takes 12 bytes, a texture coordinate 8, and a vertex 8 in each frame. 36 triangles
// and 72 vertices over 9 frames give 432 + 576 + 5184 = 6192. The operands are widened first so
// that the products are formed in 64 bits.
uint64_t surfaceVertexBytes(const Surface& s, size_t frameCount) {
    return uint64_t(s.triangles.size()) * 12 + uint64_t(s.texCoords.size()) * 8 +
           uint64_t(s.texCoords.size()) * frameCount * 8;
}

uint64_t md3SurfaceSize(const Surface& s, size_t frameCount) {
    return kMd3SurfaceHeader + uint64_t(s.shaders.size()) * kShaderRecord + surfaceVertexBytes(s, frameCount);
}

// The order matters: the frame count is tested before anything reads frames[0], and surfaces are
// checked before their sizes are summed. Names and bounds are checked only for the layout that
// stores them.
bool checkContents(const Model& model, const Layout& layout, std::string* error) {
    const size_t frameCount = model.frames.size();
    if (frameCount == 0) return fail(error, "a model needs at least one frame");
    if (!checkTags(model, layout, error)) return false;
    if (layout.hasNames) {
        if (!checkName(model.name, kNameField, "model name", error)) return false;
        for (const Frame& frame : model.frames) {
            if (!checkName(frame.name, kFrameNameField, "frame name", error)) return false;
            if (!finite(frame.mins) || !finite(frame.maxs) || !finite(frame.origin) || !std::isfinite(frame.radius))
                return fail(error, "frame \"" + frame.name + "\" has bounds that are not finite");
        }
    }
    for (const Surface& s : model.surfaces)
        if (!checkSurface(s, frameCount, layout, error)) return false;
    if (!layout.hasAnimations && !model.animations.empty())
        return fail(error, "the layout holds no animations; give them in the body definition");
    for (const Animation& a : model.animations)
        if (!checkAnimation(a, frameCount, error)) return false;

    // Every count and offset of the files is a signed 32-bit number.
    const uint64_t tagCount = model.frames[0].tags.size();
    // Computed with the MD3 sizes whichever layout is asked for. Passing the limit lets writeMd3
    // narrow its offsets to int32_t without loss.
    uint64_t total = kMd3Header + frameCount * (kMd3Frame + tagCount * kMd3Tag);
    for (const Surface& s : model.surfaces) total += md3SurfaceSize(s, frameCount);
    if (total > uint64_t(std::numeric_limits<int32_t>::max())) return fail(error, "the model is too large");
    return true;
}

// Collects the message locally so that the layout's label can be put in front of it. On success
// the caller's error string is left untouched.
bool checkModel(const Model& model, const Layout& layout, std::string* error) {
    std::string message;
    if (checkContents(model, layout, &message)) return true;
    return fail(error, std::string(layout.label) + ": " + message);
}

}  // namespace

// Index i gives the angle from +z and j the angle around it. From i = 128 on, a exceeds pi and sin
// a is negative, so the direction points opposite to b in the xy plane.
M3tVectorf decodeNormal(PackedNormal packed) {
    const float step = float(kTwoPi) / float(kSteps);
    const float a = float(packed.i) * step, b = float(packed.j) * step;
    return M3tVectorf(std::cos(b) * std::sin(a), std::sin(b) * std::sin(a), std::cos(a));
}

// Converts the direction to fractional table steps, then tries the entries around that point and
// keeps the one with the largest dot product. For (-1, 0, 0) the zenith is 63.75 and the azimuth
// 127.5 steps: ring 64 can only miss that azimuth by half a step, but its partner, ring 191, meets
// it at j = 0, so the result is (191, 0).
PackedNormal encodeNormal(const M3tVectorf& normal) {
    const double x = normal.x, y = normal.y, z = normal.z;
    const double len = std::sqrt(x * x + y * y + z * z);
    PackedNormal best;
    // Written as a negation so that a NaN length is caught along with zero.
    if (!(len > 0) || !std::isfinite(len)) return best;  // (0, 0) is +z
    const double nx = x / len, ny = y / len, nz = z / len;
    // Rounding in the division can leave nz just outside [-1, 1], where acos would return NaN.
    const double zenith = std::acos(std::max(-1.0, std::min(1.0, nz))) * kSteps / kTwoPi;
    const double azimuth = std::atan2(ny, nx) * kSteps / kTwoPi;
    // Ring i and ring 255 - i share a zenith angle with azimuths half a step
    // apart (sin a changes sign): searching both halves doubles the precision.
    double bestDot = -2;
    const int z0 = int(std::lround(zenith));
    for (int dz = -1; dz <= 1; ++dz) {
        const int ringZenith = z0 + dz;
        // Ring 128 is the last needed, since the zenith is at most 127.5 steps. A negative ring
        // would wrap when cast to uint8_t.
        if (ringZenith < 0 || ringZenith > 128) continue;
        for (int ring : {ringZenith, kSteps - ringZenith}) {
            // Rings above 127 point the opposite way in the xy plane, so their azimuth is shifted
            // by half a turn, 127.5 steps. The test is on the ring itself because the partner of
            // ring 128 is 127.
            const double target = azimuth + (ring > 127 ? kSteps / 2.0 : 0.0);
            const int j0 = int(std::floor(target));
            for (int dj = -1; dj <= 2; ++dj) {
                PackedNormal candidate;
                candidate.i = uint8_t(ring);
                // The azimuth may be negative and % keeps the sign, hence the second addition: -3
                // becomes 252. The result stays within 0..254.
                candidate.j = uint8_t((((j0 + dj) % kSteps) + kSteps) % kSteps);
                const M3tVectorf e = decodeNormal(candidate);
                const double dot = e.x * nx + e.y * ny + e.z * nz;
                // A tie keeps the earlier candidate, which makes the result repeatable. At the
                // pole every j is the same direction, so +z yields (0, 254), the first one tried.
                if (dot > bestDot) bestDot = dot, best = candidate;
            }
        }
    }
    return best;
}

bool writeMd3(const Model& model, std::vector<uint8_t>& bytes, std::string* error) {
    // Cleared before the checks, so a refused model leaves the vector empty.
    bytes.clear();
    if (!checkModel(model, kMd3, error)) return false;
    const size_t frameCount = model.frames.size(), tagCount = model.frames[0].tags.size();
    // Offsets from the start of the file. With 9 frames, one tag and one 6368-byte surface, tags
    // start at 108 + 504 = 612, surfaces at 612 + 1008 = 1620, and the end is 7988.
    const int32_t ofsTags = int32_t(kMd3Header + frameCount * kMd3Frame);
    const int32_t ofsSurfaces = int32_t(ofsTags + frameCount * tagCount * kMd3Tag);
    int64_t ofsEnd = ofsSurfaces;
    for (const Surface& s : model.surfaces) ofsEnd += int64_t(md3SurfaceSize(s, frameCount));
    bytes.reserve(size_t(ofsEnd));

    ByteSink out(bytes);
    out.name("IDP3", 4);
    out.i32(15);
    out.name(model.name, kNameField);
    out.i32(0);  // flags
    out.i32(int32_t(frameCount));
    out.i32(int32_t(tagCount));
    out.i32(int32_t(model.surfaces.size()));
    out.i32(0);  // skins
    out.i32(int32_t(kMd3Header));
    out.i32(ofsTags);
    out.i32(ofsSurfaces);
    out.i32(int32_t(ofsEnd));
    for (const Frame& frame : model.frames) {
        out.vec(frame.mins);
        out.vec(frame.maxs);
        out.vec(frame.origin);
        out.f32(frame.radius);
        out.name(frame.name, kFrameNameField);
    }
    for (const Frame& frame : model.frames)
        for (const Tag& tag : frame.tags) {
            out.name(tag.name, kNameField);
            out.pose(tag.pose);
        }
    for (const Surface& s : model.surfaces) {
        // These offsets count from the start of the surface, not of the file. One shader, 36
        // triangles and 72 vertices give 176, 608 and 1184. The blocks written below must keep
        // this order.
        const int32_t ofsTriangles = int32_t(kMd3SurfaceHeader + s.shaders.size() * kShaderRecord);
        const int32_t ofsTexCoords = int32_t(ofsTriangles + s.triangles.size() * 12);
        const int32_t ofsVertices = int32_t(ofsTexCoords + s.texCoords.size() * 8);
        out.name("IDP3", 4);
        out.name(s.name, kNameField);
        out.i32(0);  // flags
        out.i32(int32_t(frameCount));
        out.i32(int32_t(s.shaders.size()));
        out.i32(int32_t(s.texCoords.size()));
        out.i32(int32_t(s.triangles.size()));
        out.i32(ofsTriangles);
        out.i32(int32_t(kMd3SurfaceHeader));
        out.i32(ofsTexCoords);
        out.i32(ofsVertices);
        // The surface's whole size, by which a reader steps to the next surface.
        out.i32(int32_t(md3SurfaceSize(s, frameCount)));
        for (const std::string& shader : s.shaders) {
            out.name(shader, kNameField);
            out.i32(0);  // shader index, assigned by a renderer at load
        }
        out.triangles(s);
        out.texCoords(s, true);
        out.vertices(s);
    }
    return true;
}

// This layout stores counts but no offsets, so a reader finds each block only by walking the ones
// before it. Changing the order or size of any write shifts everything after it.
bool writeMdx(const Model& model, std::vector<uint8_t>& bytes, std::string* error) {
    bytes.clear();
    if (!checkModel(model, kMdx, error)) return false;
    const size_t frameCount = model.frames.size();
    const std::vector<Tag>& tags = model.frames[0].tags;
    ByteSink out(bytes);
    out.u32(uint32_t(frameCount));
    out.u32(uint32_t(tags.size()));
    out.u32(uint32_t(model.surfaces.size()));
    out.u32(uint32_t(model.animations.size()));
    for (const Animation& a : model.animations) {
        out.i32(a.first);
        out.i32(a.last);
        out.i32(a.loop);
        out.i32(a.fps);
    }
    // Names appear once, and the poses that follow carry none. They match by position, which
    // checkTags has made certain.
    for (const Tag& tag : tags) out.name(tag.name, kMdx.tagNameField);
    for (const Frame& frame : model.frames)
        for (const Tag& tag : frame.tags) out.pose(tag.pose);
    for (const Surface& s : model.surfaces) {
        out.u32(uint32_t(frameCount));
        out.u32(uint32_t(s.triangles.size()));
        out.u32(uint32_t(s.texCoords.size()));
        out.triangles(s);
        out.texCoords(s, false);
        out.vertices(s);
    }
    return true;
}

}  // namespace modelwriter
