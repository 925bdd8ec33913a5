/*
 * Turns the bytes of a keyframe model file into one reference-counted bone that owns two arrays:
 * decoded vertices, frame after frame, and the list of drawing commands. readMd2 checks the counts
 * and offsets of the header against the size before it reads past the header, then copies and
 * checks the commands, decodes the vertices and makes the bone last. The bone keeps no pointer
 * into the input, so the caller may free those bytes afterwards. A failure on the way frees what
 * was allocated so far and gives null.
 */
#include "world/GLMD2Bone.h"

#include <cmath>
#include <cstring>
#include <new>

// The layout's published table of vertex normals, in its own order (the
// normal table of the format's released reference source): the entries are
// not computable in this order, so they are carried over as they stand.
const float gMd2NormalTable[kMd2NormalCount][3] = {
    {-0.525731f, 0.000000f, 0.850651f},   {-0.442863f, 0.238856f, 0.864188f},   {-0.295242f, 0.000000f, 0.955423f},
    {-0.309017f, 0.500000f, 0.809017f},   {-0.162460f, 0.262866f, 0.951056f},   {0.000000f, 0.000000f, 1.000000f},
    {0.000000f, 0.850651f, 0.525731f},    {-0.147621f, 0.716567f, 0.681718f},   {0.147621f, 0.716567f, 0.681718f},
    {0.000000f, 0.525731f, 0.850651f},    {0.309017f, 0.500000f, 0.809017f},    {0.525731f, 0.000000f, 0.850651f},
    {0.295242f, 0.000000f, 0.955423f},    {0.442863f, 0.238856f, 0.864188f},    {0.162460f, 0.262866f, 0.951056f},
    {-0.681718f, 0.147621f, 0.716567f},   {-0.809017f, 0.309017f, 0.500000f},   {-0.587785f, 0.425325f, 0.688191f},
    {-0.850651f, 0.525731f, 0.000000f},   {-0.864188f, 0.442863f, 0.238856f},   {-0.716567f, 0.681718f, 0.147621f},
    {-0.688191f, 0.587785f, 0.425325f},   {-0.500000f, 0.809017f, 0.309017f},   {-0.238856f, 0.864188f, 0.442863f},
    {-0.425325f, 0.688191f, 0.587785f},   {-0.716567f, 0.681718f, -0.147621f},  {-0.500000f, 0.809017f, -0.309017f},
    {-0.525731f, 0.850651f, 0.000000f},   {0.000000f, 0.850651f, -0.525731f},   {-0.238856f, 0.864188f, -0.442863f},
    {0.000000f, 0.955423f, -0.295242f},   {-0.262866f, 0.951056f, -0.162460f},  {0.000000f, 1.000000f, 0.000000f},
    {0.000000f, 0.955423f, 0.295242f},    {-0.262866f, 0.951056f, 0.162460f},   {0.238856f, 0.864188f, 0.442863f},
    {0.262866f, 0.951056f, 0.162460f},    {0.500000f, 0.809017f, 0.309017f},    {0.238856f, 0.864188f, -0.442863f},
    {0.262866f, 0.951056f, -0.162460f},   {0.500000f, 0.809017f, -0.309017f},   {0.850651f, 0.525731f, 0.000000f},
    {0.716567f, 0.681718f, 0.147621f},    {0.716567f, 0.681718f, -0.147621f},   {0.525731f, 0.850651f, 0.000000f},
    {0.425325f, 0.688191f, 0.587785f},    {0.864188f, 0.442863f, 0.238856f},    {0.688191f, 0.587785f, 0.425325f},
    {0.809017f, 0.309017f, 0.500000f},    {0.681718f, 0.147621f, 0.716567f},    {0.587785f, 0.425325f, 0.688191f},
    {0.955423f, 0.295242f, 0.000000f},    {1.000000f, 0.000000f, 0.000000f},    {0.951056f, 0.162460f, 0.262866f},
    {0.850651f, -0.525731f, 0.000000f},   {0.955423f, -0.295242f, 0.000000f},   {0.864188f, -0.442863f, 0.238856f},
    {0.951056f, -0.162460f, 0.262866f},   {0.809017f, -0.309017f, 0.500000f},   {0.681718f, -0.147621f, 0.716567f},
    {0.850651f, 0.000000f, 0.525731f},    {0.864188f, 0.442863f, -0.238856f},   {0.809017f, 0.309017f, -0.500000f},
    {0.951056f, 0.162460f, -0.262866f},   {0.525731f, 0.000000f, -0.850651f},   {0.681718f, 0.147621f, -0.716567f},
    {0.681718f, -0.147621f, -0.716567f},  {0.850651f, 0.000000f, -0.525731f},   {0.809017f, -0.309017f, -0.500000f},
    {0.864188f, -0.442863f, -0.238856f},  {0.951056f, -0.162460f, -0.262866f},  {0.147621f, 0.716567f, -0.681718f},
    {0.309017f, 0.500000f, -0.809017f},   {0.425325f, 0.688191f, -0.587785f},   {0.442863f, 0.238856f, -0.864188f},
    {0.587785f, 0.425325f, -0.688191f},   {0.688191f, 0.587785f, -0.425325f},   {-0.147621f, 0.716567f, -0.681718f},
    {-0.309017f, 0.500000f, -0.809017f},  {0.000000f, 0.525731f, -0.850651f},   {-0.525731f, 0.000000f, -0.850651f},
    {-0.442863f, 0.238856f, -0.864188f},  {-0.295242f, 0.000000f, -0.955423f},  {-0.162460f, 0.262866f, -0.951056f},
    {0.000000f, 0.000000f, -1.000000f},   {0.295242f, 0.000000f, -0.955423f},   {0.162460f, 0.262866f, -0.951056f},
    {-0.442863f, -0.238856f, -0.864188f}, {-0.309017f, -0.500000f, -0.809017f}, {-0.162460f, -0.262866f, -0.951056f},
    {0.000000f, -0.850651f, -0.525731f},  {-0.147621f, -0.716567f, -0.681718f}, {0.147621f, -0.716567f, -0.681718f},
    {0.000000f, -0.525731f, -0.850651f},  {0.309017f, -0.500000f, -0.809017f},  {0.442863f, -0.238856f, -0.864188f},
    {0.162460f, -0.262866f, -0.951056f},  {0.238856f, -0.864188f, -0.442863f},  {0.500000f, -0.809017f, -0.309017f},
    {0.425325f, -0.688191f, -0.587785f},  {0.716567f, -0.681718f, -0.147621f},  {0.688191f, -0.587785f, -0.425325f},
    {0.587785f, -0.425325f, -0.688191f},  {0.000000f, -0.955423f, -0.295242f},  {0.000000f, -1.000000f, 0.000000f},
    {0.262866f, -0.951056f, -0.162460f},  {0.000000f, -0.850651f, 0.525731f},   {0.000000f, -0.955423f, 0.295242f},
    {0.238856f, -0.864188f, 0.442863f},   {0.262866f, -0.951056f, 0.162460f},   {0.500000f, -0.809017f, 0.309017f},
    {0.716567f, -0.681718f, 0.147621f},   {0.525731f, -0.850651f, 0.000000f},   {-0.238856f, -0.864188f, -0.442863f},
    {-0.500000f, -0.809017f, -0.309017f}, {-0.262866f, -0.951056f, -0.162460f}, {-0.850651f, -0.525731f, 0.000000f},
    {-0.716567f, -0.681718f, -0.147621f}, {-0.716567f, -0.681718f, 0.147621f},  {-0.525731f, -0.850651f, 0.000000f},
    {-0.500000f, -0.809017f, 0.309017f},  {-0.238856f, -0.864188f, 0.442863f},  {-0.262866f, -0.951056f, 0.162460f},
    {-0.864188f, -0.442863f, 0.238856f},  {-0.809017f, -0.309017f, 0.500000f},  {-0.688191f, -0.587785f, 0.425325f},
    {-0.681718f, -0.147621f, 0.716567f},  {-0.442863f, -0.238856f, 0.864188f},  {-0.587785f, -0.425325f, 0.688191f},
    {-0.309017f, -0.500000f, 0.809017f},  {-0.147621f, -0.716567f, 0.681718f},  {-0.425325f, -0.688191f, 0.587785f},
    {-0.162460f, -0.262866f, 0.951056f},  {0.442863f, -0.238856f, 0.864188f},   {0.162460f, -0.262866f, 0.951056f},
    {0.309017f, -0.500000f, 0.809017f},   {0.147621f, -0.716567f, 0.681718f},   {0.000000f, -0.525731f, 0.850651f},
    {0.425325f, -0.688191f, 0.587785f},   {0.587785f, -0.425325f, 0.688191f},   {0.688191f, -0.587785f, 0.425325f},
    {-0.955423f, 0.295242f, 0.000000f},   {-0.951056f, 0.162460f, 0.262866f},   {-1.000000f, 0.000000f, 0.000000f},
    {-0.850651f, 0.000000f, 0.525731f},   {-0.955423f, -0.295242f, 0.000000f},  {-0.951056f, -0.162460f, 0.262866f},
    {-0.864188f, 0.442863f, -0.238856f},  {-0.951056f, 0.162460f, -0.262866f},  {-0.809017f, 0.309017f, -0.500000f},
    {-0.864188f, -0.442863f, -0.238856f}, {-0.951056f, -0.162460f, -0.262866f}, {-0.809017f, -0.309017f, -0.500000f},
    {-0.681718f, 0.147621f, -0.716567f},  {-0.681718f, -0.147621f, -0.716567f}, {-0.850651f, 0.000000f, -0.525731f},
    {-0.688191f, 0.587785f, -0.425325f},  {-0.587785f, 0.425325f, -0.688191f},  {-0.425325f, 0.688191f, -0.587785f},
    {-0.425325f, -0.688191f, -0.587785f}, {-0.587785f, -0.425325f, -0.688191f}, {-0.688191f, -0.587785f, -0.425325f},
};

namespace {

// Sizes in bytes within the file. Of the 40 bytes before a frame's vertices, the reader uses the
// first 24: three scales, then three translations. A vertex is three coordinate bytes and a normal
// index.
constexpr size_t kHeader = 68, kFrameHeader = 40, kFrameVertex = 4;
constexpr uint32_t kMagic = 0x32504449;  // "IDP2"
constexpr int32_t kVersion = 8;

// Builds the value from single bytes, lowest first, so neither the alignment of p nor the byte
// order of the machine matters. The four bytes FF FF FF FF give -1.
int32_t i32At(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
// The bits are copied, not read through a cast pointer, which would break the aliasing rules. NaN
// and infinity pass through here; storedCoordinate deals with them.
float f32At(const uint8_t* p) {
    const int32_t bits = i32At(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// (byte x scale + translate) x 128 to a whole number in 16 bits, wrapping as
// the layout's tools do; a value no integer holds becomes 0.
float storedCoordinate(uint8_t byte, float scale, float translate) {
    // Byte 200 with scale 0.5 and translate -50 gives 50 x 128 = 6400. With translate 200 it gives
    // 38400, which is past 32767 and wraps to -27136.
    const double c = (double(byte) * double(scale) + double(translate)) * 128.0;
    // Written as a negated "less than" so that NaN, which fails every comparison, ends here too.
    // The bound also keeps the conversion to an integer below defined.
    if (!(std::fabs(c) < 2147483648.0)) return 0.0f;
    // The first cast drops the fraction towards zero, so -1.5 becomes -1. The unsigned casts keep
    // the low 16 bits and the last one reads them as signed.
    return float(int16_t(uint16_t(uint32_t(int64_t(c)))));
}

// The list checked run by run: every run inside the words left, every index a
// vertex. A list without its 0 stops at the count.
bool checkCommands(const int32_t* words, int32_t count, int32_t vertexCount) {
    for (int64_t at = 0; at < count;) {
        // Held in 64 bits so that negating the lowest 32-bit value cannot overflow.
        const int64_t n = words[at++];
        if (n == 0) return true;
        const int64_t corners = n < 0 ? -n : n;
        // Dividing the words left avoids a product. In a list of 7 words, 6 are left after the
        // first run count, room for 2 corners, so a count of 3 or -3 is refused.
        if (corners > (count - at) / 3) return false;
        // The third word of a corner is its vertex index. The two before it are texture
        // coordinates and are accepted with whatever bits they hold.
        for (int64_t c = 0; c < corners; ++c, at += 3)
            if (words[at + 2] < 0 || words[at + 2] >= vertexCount) return false;
    }
    return true;
}

}  // namespace

// Both arrays come from new[] in readMd2. Copying is deleted for this type, so no second owner can
// free them again, and null pointers are harmless here.
GLMD2Geometry::~GLMD2Geometry() {
    delete[] frameVertices;
    delete[] commands;
}

// Works for a bone made by plain new, as readMd2 makes it; one on the stack or inside another
// object must not be destroyed this way.
void GLMD2Bone::destroy() { delete this; }

GLMD2Bone* readMd2(const uint8_t* d, size_t size) {
    // The size test stands before the two header reads, so a short input is refused without
    // touching its bytes.
    if (!d || size < kHeader || uint32_t(i32At(d)) != kMagic || i32At(d + 4) != kVersion) return nullptr;
    // Widened to 64 bits because the sums and products below can pass 32 bits; two such values
    // multiplied still fit.
    const int64_t frameSize = i32At(d + 16), vertexCount = i32At(d + 24), commandCount = i32At(d + 36),
                  frameCount = i32At(d + 40), framesAt = i32At(d + 56), commandsAt = i32At(d + 60);
    // With the negatives gone, the unsigned casts below keep each value. One frame is the least;
    // no vertices or no commands is allowed.
    if (frameCount < 1 || vertexCount < 0 || commandCount < 0 || framesAt < 0 || commandsAt < 0) return nullptr;
    // A longer stride is accepted, a shorter one would make frames overlap: 10 vertices need at
    // least 80 bytes. It also rules out a zero divisor in the next test.
    if (frameSize < int64_t(kFrameHeader + kFrameVertex * uint64_t(vertexCount))) return nullptr;
    const uint64_t end = uint64_t(size);
    // The last frame needs only its header and vertices, not a whole stride.
    const uint64_t lastFrame = uint64_t(framesAt) + uint64_t(frameCount - 1) * uint64_t(frameSize);
    // The order matters: the first test keeps end - framesAt from wrapping below zero, and the
    // second proves lastFrame is not past the end, so the third subtraction holds. With frames at
    // 68, 3 frames, a stride of 80 and 10 vertices, lastFrame is 228 and the file needs 308 bytes.
    if (uint64_t(framesAt) > end || uint64_t(frameCount - 1) > (end - uint64_t(framesAt)) / uint64_t(frameSize) ||
        kFrameHeader + kFrameVertex * uint64_t(vertexCount) > end - lastFrame)
        return nullptr;
    if (uint64_t(commandsAt) > end || uint64_t(commandCount) > (end - uint64_t(commandsAt)) / 4) return nullptr;
    // Limits the vertices of all frames together before their array is sized.
    if (uint64_t(frameCount) * uint64_t(vertexCount) > (uint64_t(1) << 31)) return nullptr;

    // One word more than the file gives, for the closing 0. A failed allocation becomes a null
    // result instead of an exception.
    int32_t* commands = new (std::nothrow) int32_t[size_t(commandCount) + 1];
    if (!commands) return nullptr;
    for (int64_t w = 0; w < commandCount; ++w) commands[w] = i32At(d + commandsAt + 4 * w);
    commands[commandCount] = 0;
    // walk trusts run lengths and indices when it draws, so they have to be refused here.
    if (!checkCommands(commands, int32_t(commandCount), int32_t(vertexCount))) {
        delete[] commands;
        return nullptr;
    }
    const size_t total = size_t(frameCount) * size_t(vertexCount);
    // A model without vertices still gets one element, so null keeps the single meaning of a
    // failed allocation.
    GLMD2Vertex* vertices = new (std::nothrow) GLMD2Vertex[total ? total : 1];
    if (!vertices) {
        delete[] commands;
        return nullptr;
    }
    for (int64_t f = 0; f < frameCount; ++f) {
        const uint8_t* frame = d + framesAt + f * frameSize;
        float scale[3], translate[3];
        for (int k = 0; k < 3; ++k) {
            scale[k] = f32At(frame + 4 * k);
            translate[k] = f32At(frame + 12 + 4 * k);
        }
        for (int64_t v = 0; v < vertexCount; ++v) {
            const uint8_t* p = frame + kFrameHeader + kFrameVertex * v;
            // The byte can hold 255 but the table ends at 161. No bone owns the arrays yet, so
            // both are freed by hand.
            if (p[3] >= kMd2NormalCount) {
                delete[] commands;
                delete[] vertices;
                return nullptr;
            }
            // Frame 2, vertex 5 of 10 lands in element 25, the same sum GLMD2Bone::vertex uses.
            GLMD2Vertex& out = vertices[f * vertexCount + v];
            out.x = storedCoordinate(p[0], scale[0], translate[0]);
            out.y = storedCoordinate(p[1], scale[1], translate[1]);
            out.z = storedCoordinate(p[2], scale[2], translate[2]);
            out.normal = p[3];
        }
    }
    GLMD2Bone* bone = new (std::nothrow) GLMD2Bone();
    if (!bone) {
        delete[] commands;
        delete[] vertices;
        return nullptr;
    }
    // From here the destructor of the bone frees both arrays. The reference count is still 0, so
    // the first holder has to take its own reference.
    bone->frameCount = int32_t(frameCount);
    bone->geometry.vertexCount = int32_t(vertexCount);
    bone->geometry.frameVertices = vertices;
    bone->geometry.commandCount = int32_t(commandCount) + 1;
    bone->geometry.commands = commands;
    return bone;
}
