/*
 * Turns a level entry of an archive into a GLBsp. The entry is read in one of two layouts, picked
 * by its name: a lump directory, or compact records read front to back. Both fill the same arrays,
 * with planes and leaves turned to world axes, and keep face and texture records aside. One check
 * then validates indices and ranges, and the building steps after it rely on that. Faces,
 * textures, lightmaps and the remaining tables follow in a fixed order, and the entry's buffer is
 * freed last because lump lightmaps are used straight from it. A failing step ends the chain, and
 * the half-built level is deleted.
 */
#include "world/GLBspLoader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/DRImage.h"
#include "core/DRZipFile.h"
#include "core/GLTexture.h"
#include "world/GLBsp.h"
#include "world/GLBspBezierPatch.h"
#include "world/GLBspBuffers.h"

// Records are copied with memcpy and no byte swapping, so a big-endian host would read each
// multi-byte field reversed.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "level records are copied as they are stored");
static_assert(sizeof(GLBspLoader::FileTexture) == 72, "texture record");
static_assert(sizeof(GLBspLoader::FileFace) == 104, "face record");

namespace {
constexpr int kLumps = 17;
// Eight bytes, then an offset and a length for each lump: 8 + 8 * 17 = 144.
constexpr uint32_t kDirectorySize = 8 + 8 * kLumps;
constexpr int kLightmapSide = 128;
// Three bytes per pixel, no alpha: 128 * 128 * 3 = 49152 bytes per lightmap.
constexpr uint32_t kLightmapBytes = kLightmapSide * kLightmapSide * 3;

// The values are positions in the lump directory, so the order is part of the format. An unused
// name must stay to keep the later ones in place.
enum Lump {
    ENTITIES = 0,
    TEXTURES,
    PLANES,
    NODES,
    LEAVES,
    LEAF_FACES,
    LEAF_BRUSHES,
    MODELS,
    BRUSHES,
    BRUSH_SIDES,
    VERTICES,
    INDICES,
    EFFECTS,
    FACES,
    LIGHTMAPS,
    LIGHT_VOLUMES,
    VISIBILITY
};

// The entity classes of the seven lists, in the order of the lists.
const char* const kEntityClasses[GLBspLoader::kEntityLists] = {"info_player_start", "item_health",  "item_regen",
                                                               "item_armor_body",   "ammo_bullets", "ammo_grenades",
                                                               "weapon_machinegun"};

// The order is a preference: when an archive holds several pictures of one name, the first type
// listed wins. The compact layout uses this order for its lightmaps and the other one for its
// textures.
const char* const kLumpImageTypes[3] = {".jpg", ".tga", ".png"};
const char* const kCompactImageTypes[3] = {".tga", ".png", ".jpg"};

// A vertex as the lump layout stores it. Position and both coordinate pairs are carried over to
// the level; normal and colour are here to keep the record at its 44 bytes.
struct FileVertex {
    float position[3];
    float texCoord[2];
    float lightmapCoord[2];
    float normal[3];
    uint8_t colour[4];
};
static_assert(sizeof(FileVertex) == 44, "vertex record");

// Copies instead of casting, since p may have any alignment.
uint32_t readU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// INT32_MIN has no positive counterpart, so it saturates to INT32_MAX instead of overflowing.
int32_t negated(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

// File axes (z up) to world axes (y up): (x, y, z) becomes (x, z, -y).
void convertLeaf(GLBspLeaf& leaf) {
    // Each corner is converted on its own, so on the last axis mins ends up with the larger value:
    // file y from 10 to 50 becomes -10 in mins and -50 in maxs.
    for (int32_t* b : {leaf.mins, leaf.maxs}) {
        const int32_t y = b[1];
        b[1] = b[2];
        b[2] = negated(y);
    }
}

// The same turn of axes as for leaves. It is a rotation about the origin, which leaves a plane's
// distance from the origin unchanged, so the normal is all that needs converting.
void convertPlane(GLBspPlane& plane) {
    const float y = plane.normal.y;
    plane.normal.y = plane.normal.z;
    plane.normal.z = -y;
}

// T must have exactly the stored layout. The count is tested before the cast, as the arrays count
// in int32_t. False means the count is too large or the memory could not be had.
template <typename T>
bool copyRecords(GLBspArray<T>& out, const uint8_t* from, uint32_t count) {
    if (count > uint32_t(INT32_MAX) || !out.allocate(int32_t(count))) return false;
    if (count) std::memcpy(static_cast<void*>(out.data), from, size_t(count) * sizeof(T));
    return true;
}

// Front-to-back reading of the compact layout.
class Cursor {
public:
    // Borrows the data: the buffer must outlive the cursor and the pointers that take() hands out.
    Cursor(const uint8_t* data, uint32_t size) : at_(data), left_(size) {}

    // On failure neither v nor the position changes.
    bool u32(uint32_t& v) {
        if (left_ < 4) return false;
        v = readU32(at_);
        at_ += 4, left_ -= 4;
        return true;
    }
    // n records of `record` bytes; false when they are not all there.
    bool take(uint32_t n, size_t record, const uint8_t*& out) {
        // The product is formed in 64 bits: 50,000,000 records of 104 bytes are 5,200,000,000,
        // which would wrap to 905,032,704 in 32 bits and could pass the test.
        if (n > uint32_t(INT32_MAX) || uint64_t(n) * record > left_) return false;
        out = at_;
        at_ += size_t(n) * record, left_ -= size_t(n) * record;
        return true;
    }
    // A count and its records.
    bool counted(size_t record, uint32_t& n, const uint8_t*& out) { return u32(n) && take(n, record, out); }
    // Copies the records out, so the array stays valid after the entry's buffer is freed.
    template <typename T>
    bool array(GLBspArray<T>& out) {
        uint32_t n;
        const uint8_t* from;
        return counted(sizeof(T), n, from) && copyRecords(out, from, n);
    }

private:
    const uint8_t* at_;
    size_t left_;
};

// strtol saturates at the range of long, which may be wider than int, hence the second clamp. Text
// without a number gives 0, and a fraction is cut off: "12.5" gives 12.
int toInt(const char* s) {
    const long v = std::strtol(s, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

// The largest value over ranges of an array, by blocks of it, so that checking
// every face's mesh indices stays cheap even when faces share one long range.
class RangeMax {
public:
    // Keeps a reference, so the array must outlive this object and stay unchanged. The block count
    // rounds up: 600 values make three blocks, the last covering 88 of them.
    explicit RangeMax(const GLBspArray<uint32_t>& values) : values_(values) {
        blocks_.assign((size_t(values.count) + kBlock - 1) / kBlock, 0);
        for (int32_t i = 0; i < values.count; ++i)
            blocks_[size_t(i) / kBlock] = std::max(blocks_[size_t(i) / kBlock], values[i]);
    }
    // first .. first + n - 1 must lie in the array.
    uint32_t over(int32_t first, int32_t n) const {
        // Stays 0 for an empty range, which a caller cannot tell from a range of zeros.
        uint32_t m = 0;
        int64_t i = first;
        const int64_t end = int64_t(first) + n;
        // Single values up to a block boundary, then whole blocks, then the rest. For first 100
        // and n 1000: values 100 to 255, the three blocks from 256 to 1023, then values 1024 to
        // 1099.
        for (; i < end && i % kBlock; ++i) m = std::max(m, values_[int32_t(i)]);
        for (; i + kBlock <= end; i += kBlock) m = std::max(m, blocks_[size_t(i) / kBlock]);
        for (; i < end; ++i) m = std::max(m, values_[int32_t(i)]);
        return m;
    }

private:
    // 64 bits wide, so that i + kBlock cannot overflow near the end of a very long array.
    static constexpr int64_t kBlock = 256;
    const GLBspArray<uint32_t>& values_;
    std::vector<uint32_t> blocks_;
};

// The value of the block's "classname" key: the block is quoted keys and
// values in turn. Empty when there is none.
std::string className(const char* block) {
    // Quoted strings alternate between key and value, starting with a key. A quote without a
    // partner ends the scan.
    bool key = true, isClass = false;
    for (const char* p = std::strchr(block, '"'); p; p = std::strchr(p, '"')) {
        const char* end = std::strchr(p + 1, '"');
        if (!end) break;
        const std::string text(p + 1, end);
        if (!key && isClass) return text;
        // Testing key as well keeps a value that happens to read "classname" from being taken for
        // the key.
        isClass = key && text == "classname";
        key = !key;
        // Steps past the closing quote; otherwise the next search would take it for an opening one
        // and pair up the text between strings.
        p = end + 1;
    }
    return {};
}

// Blocks end at "}" (runs of them count as one); a block of a listed class
// without an origin is skipped.
void parseEntities(char* text, std::vector<M3tVectorf> lists[GLBspLoader::kEntityLists]) {
    // Works in place and destroys the text: each block's "}" is overwritten with a terminator, so
    // that the searches below stop at the end of their block.
    char* p = text;
    while (*p) {
        while (*p == '}') ++p;
        if (!*p) break;
        char* block = p;
        while (*p && *p != '}') ++p;
        // A last block without "}" ends at the text's own terminator. p then stays on it and the
        // outer loop ends.
        if (*p) *p++ = 0;
        // The class must be read before parseOrigin, which writes terminators into the block and
        // would hide a "classname" that follows the origin.
        const std::string name = className(block);
        for (int k = 0; k < GLBspLoader::kEntityLists; ++k) {
            if (name != kEntityClasses[k]) continue;
            M3tVectorf origin;
            if (parseOrigin(block, origin)) lists[k].push_back(origin);
            // The listed classes are all different, so no later one can match.
            break;
        }
    }
}

// The first of the names base + type that the archive holds, decoded; a
// picture that fails to decode ends the search.
DRImage* findImage(DRZipFile& archive, const std::string& base, const char* const types[3]) {
    // The caller gets the image to delete, or null when no name matches or the picture fails to
    // decode.
    for (int i = 0; i < 3; ++i) {
        const std::string name = base + types[i];
        if (archive.locate(name.c_str())) return archive.loadImage(name.c_str());
    }
    return nullptr;
}

void appendAll(DSStaticArray<M3tVectorf>& list, const std::vector<M3tVectorf>& items) {
    if (items.empty()) return;
    // One growth for all, then the list keeps its own growth step.
    const size_t room = size_t(list.capacity - list.count);
    // The growth step is set to the shortfall for one call: with room for 2 and 5 items to add,
    // the step is 3.
    if (items.size() > room) {
        const int step = list.growthStep;
        list.growthStep = int(items.size() - room);
        list.grow();
        list.growthStep = step;
    }
    for (const M3tVectorf& p : items) list.add(p);
}

// Counts that fill the array slots and set the growth step as one block.
template <typename T, int Own>
void sizeSlots(DSArray<T, Own>& array, int32_t n) {
    // Set before the last slot is filled, so that filling it can make room for all n slots at
    // once. An empty array still gets a step of 1.
    array.growthStep = n > 0 ? n : 1;
    if (n > 0) array.setAt(n - 1, nullptr);
}
}  // namespace

// Reads the first "origin" of the block as whole numbers and turns it to world axes: "16 -32 48"
// gives (16, 48, 32). The separators after the numbers are overwritten with terminators, so the
// text cannot be parsed twice. On failure out is left alone, though the text may already be cut.
bool parseOrigin(char* entityText, M3tVectorf& out) {
    char* key = entityText ? std::strstr(entityText, "\"origin\"") : nullptr;
    // The value starts past the quoted key, a blank and the opening quote.
    if (!key || strnlen(key, 10) < 10) return false;
    // The quoted key is 8 characters, and the blank and quote make 10. The length test above
    // ensures that this pointer is still within the string.
    char* first = key + 10;
    char* end1 = std::strchr(first, ' ');
    if (!end1) return false;
    *end1 = 0;
    char* second = end1 + 1;
    char* end2 = std::strchr(second, ' ');
    if (!end2) return false;
    *end2 = 0;
    char* third = end2 + 1;
    char* end3 = std::strchr(third, '"');
    if (!end3) return false;
    *end3 = 0;
    const int x = toInt(first), y = toInt(second), z = toInt(third);
    out.set(float(x), float(z), -float(y));
    return true;
}

// Scales a pixel and, if a channel would pass full brightness, divides all three by the largest so
// that the hue is kept. With factor 2, (200, 100, 50) would be (400, 200, 100) and comes out as
// about (255, 127, 63) instead of clipping to (255, 200, 100).
void brightenPixel(uint8_t* rgb, float factor) {
    const float unit = factor / 255.0f;
    float v[3], largest = 0.0f;
    for (int k = 0; k < 3; ++k) {
        v[k] = float(rgb[k]) * unit;
        if (v[k] > largest) largest = v[k];
    }
    const float s = largest > 1.0f ? 1.0f / largest : 1.0f;
    const float scale = 255.0f * s;
    for (int k = 0; k < 3; ++k) {
        const double c = double(scale) * double(v[k]);
        // The negated test sends NaN to 0 along with negative values. Converting a value outside
        // the range of uint8_t would be undefined, so both ends are handled before the cast.
        rgb[k] = !(c > 0) ? 0 : c >= 255.0 ? 255 : uint8_t(c);
    }
}

// The caller owns the level returned; null means it could not be loaded. Without a textureArchive
// the textures come from the level's own archive. Compact lightmap pictures are looked up in the
// level's archive in either case.
GLBsp* loadBsp(DRZipFile& archive, const char* name, float brightness, DRZipFile* textureArchive) {
    GLBspLoader loader(archive, brightness, textureArchive);
    return loader.load(name);
}

GLBspLoader::GLBspLoader(DRZipFile& archive, float brightness, DRZipFile* textureArchive)
    : archive_(archive), textureArchive_(textureArchive ? *textureArchive : archive), brightness_(brightness) {}

// Keeps the first reason, the one closest to the cause. It returns false so that a check can
// report and leave in one statement.
bool GLBspLoader::fail(const char* why) {
    if (!failure_) failure_ = why;
    return false;
}

GLBsp* GLBspLoader::load(const char* name) {
    failure_ = nullptr;
    missingTextures_.clear();
    if (!name || !archive_.readEntry(name)) {
        fail("the entry cannot be read");
        return nullptr;
    }
    name_ = name;
    // The buffer is taken over here, before the entry is closed, and freed at the end of this
    // method.
    buffer_ = archive_.entryData;
    size_ = archive_.entrySize;
    archive_.closeEntry(false);
    lightmapCount_ = 0;
    lightmapPixels_ = nullptr;
    for (std::vector<M3tVectorf>& list : entities_) list.clear();

    level_ = new GLBsp;
    bool ok = false;
    try {
        // The name alone decides the layout: "hall.bsp" is read as lumps, "hall.bsx" or a name
        // without either ending as compact.
        lumpLayout_ = name_.find(".bsp") != std::string::npos;
        // The order matters: check() must pass before the later steps index records without tests
        // of their own, and finish() needs the faces built. The first false skips the rest.
        ok = (lumpLayout_ ? readLumps() : readCompact()) && check() && buildFaces() && loadTextures() &&
             loadLightmaps() && finish();
    } catch (std::bad_alloc&) {
        ok = fail("out of memory");
    }
    // Not before this point: in the lump layout lightmapPixels_ points into the buffer until
    // loadLightmaps is done. Failures come through here too.
    std::free(buffer_);
    buffer_ = nullptr;
    textureRecords_.allocate(0);
    faceRecords_.allocate(0);
    GLBsp* level = level_;
    level_ = nullptr;
    if (!ok) {
        if (!failure_) failure_ = "out of memory";
        delete level;
        return nullptr;
    }
    return level;
}

// ---- the two layouts --------------------------------------------------------

bool GLBspLoader::readLumps() {
    // Tested first, as the loop below reads the whole directory without further checks.
    if (size_ < kDirectorySize) return fail("shorter than its lump directory");
    uint8_t* lump[kLumps];
    uint32_t length[kLumps];
    for (int i = 0; i < kLumps; ++i) {
        const uint32_t offset = readU32(buffer_ + 8 + 8 * i);
        length[i] = readU32(buffer_ + 12 + 8 * i);
        // The offset is tested first, so the subtraction cannot wrap; adding offset and length
        // could wrap in 32 bits and let a bad lump pass.
        if (offset > size_ || length[i] > size_ - offset) return fail("a lump lies outside the entry");
        lump[i] = buffer_ + offset;
    }
    GLBsp& l = *level_;

    // The text need not end in the lump: parse a terminated copy.
    std::string text(reinterpret_cast<const char*>(lump[ENTITIES]), length[ENTITIES]);
    // The parser writes terminators into the text, so it gets the copy and the entry's buffer
    // stays as read.
    parseEntities(&text[0], entities_);

    // Counts come from the lump lengths and round down, so a partial record at the end is ignored:
    // 150 bytes of textures make two records of 72, with 6 bytes left over.
    if (!copyRecords(textureRecords_, lump[TEXTURES], length[TEXTURES] / sizeof(FileTexture)) ||
        !copyRecords(l.planes, lump[PLANES], length[PLANES] / sizeof(GLBspPlane)) ||
        !copyRecords(l.nodes, lump[NODES], length[NODES] / sizeof(GLBspNode)) ||
        !copyRecords(l.leaves, lump[LEAVES], length[LEAVES] / sizeof(GLBspLeaf)) ||
        !copyRecords(l.leafFaces, lump[LEAF_FACES], length[LEAF_FACES] / 4) ||
        !copyRecords(l.leafBrushes, lump[LEAF_BRUSHES], length[LEAF_BRUSHES] / 4) ||
        !copyRecords(l.brushes, lump[BRUSHES], length[BRUSHES] / sizeof(GLBspBrush)) ||
        !copyRecords(l.brushSides, lump[BRUSH_SIDES], length[BRUSH_SIDES] / sizeof(GLBspBrushSide)) ||
        !copyRecords(l.indices, lump[INDICES], length[INDICES] / 4) ||
        !copyRecords(faceRecords_, lump[FACES], length[FACES] / sizeof(FileFace)) ||
        !copyRecords(l.gridCells, lump[LIGHT_VOLUMES], length[LIGHT_VOLUMES] / sizeof(GLBspLightCell)))
        return fail("out of memory");
    for (int32_t i = 0; i < l.planes.count; ++i) convertPlane(l.planes[i]);
    for (int32_t i = 0; i < l.leaves.count; ++i) convertLeaf(l.leaves[i]);

    if (length[MODELS] < sizeof(GLBspModel)) return fail("no world model");
    // The first model alone is read, for the bounds that the light grid is cut from. They stay in
    // file axes; computeGrid picks the axes accordingly.
    std::memcpy(&l.gridBounds, lump[MODELS], sizeof(GLBspModel));

    const uint32_t vertexCount = length[VERTICES] / sizeof(FileVertex);
    if (!l.vertices.allocate(int32_t(vertexCount))) return fail("out of memory");
    for (uint32_t i = 0; i < vertexCount; ++i) {
        FileVertex f;
        // Copied to a local because a lump may start at any offset, aligned or not.
        std::memcpy(&f, lump[VERTICES] + size_t(i) * sizeof(FileVertex), sizeof f);
        GLBspVertex& v = l.vertices[int32_t(i)];
        // z up to y up: (1, 2, 3) becomes (1, 3, -2). The second texture coordinate changes sign
        // as well, the lightmap's does not. Compact vertices are stored converted and skip this.
        v.position[0] = f.position[0], v.position[1] = f.position[2], v.position[2] = -f.position[1];
        v.texCoord[0] = f.texCoord[0], v.texCoord[1] = -f.texCoord[1];
        v.lightmapCoord[0] = f.lightmapCoord[0], v.lightmapCoord[1] = f.lightmapCoord[1];
    }

    lightmapCount_ = int32_t(length[LIGHTMAPS] / kLightmapBytes);
    // A pointer into the entry's buffer, not a copy; it is good until load frees the buffer.
    lightmapPixels_ = lump[LIGHTMAPS];

    if (length[VISIBILITY] != 0) {
        if (length[VISIBILITY] < 8) return fail("visibility data shorter than its header");
        const int32_t rows = int32_t(readU32(lump[VISIBILITY]));
        const int32_t bytes = int32_t(readU32(lump[VISIBILITY] + 4));
        // Two words, the row count and the bytes per row, precede the bits: 100 rows of 13 bytes
        // need 8 + 1300 bytes. The product is taken in 64 bits so that it cannot wrap.
        if (rows < 0 || bytes < 0 || int64_t(rows) * bytes > int64_t(length[VISIBILITY]) - 8)
            return fail("visibility rows outside their lump");
        if (int64_t(rows) * bytes > 0) {
            l.visBits = static_cast<uint8_t*>(std::malloc(size_t(rows) * size_t(bytes)));
            if (!l.visBits) return fail("out of memory");
            std::memcpy(l.visBits, lump[VISIBILITY] + 8, size_t(rows) * size_t(bytes));
            l.visVectorCount = rows;
            l.visVectorSize = bytes;
        }
    }
    return true;
}

// There is no directory: each array follows the one before it, so the order of the reads is the
// format. Moving or dropping one would make all later counts come from the wrong bytes.
bool GLBspLoader::readCompact() {
    GLBsp& l = *level_;
    Cursor in(buffer_, size_);
    for (std::vector<M3tVectorf>& list : entities_) {
        uint32_t n;
        const uint8_t* from;
        // Three floats per position, one counted list for each entry of entities_. They are used
        // as they stand, without the change of axes that parseOrigin makes.
        if (!in.counted(12, n, from)) return fail("entity positions past the end");
        list.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            float p[3];
            std::memcpy(p, from + 12 * size_t(i), 12);
            list[i].set(p[0], p[1], p[2]);
        }
    }
    if (!in.array(l.vertices) || !in.array(l.indices) || !in.array(faceRecords_) || !in.array(textureRecords_))
        return fail("records past the end");
    uint32_t lightmaps;
    if (!in.u32(lightmaps)) return fail("records past the end");
    // The pictures are separate entries, so no bytes here back up this count. Without the cap a
    // bad number would size the slots and drive the search for pictures.
    if (lightmaps > kMaxCompactLightmaps) return fail("too many lightmaps");
    lightmapCount_ = int32_t(lightmaps);
    if (!in.array(l.nodes) || !in.array(l.leaves) || !in.array(l.leafFaces) || !in.array(l.brushes) ||
        !in.array(l.brushSides) || !in.array(l.leafBrushes) || !in.array(l.planes))
        return fail("records past the end");
    const uint8_t* bounds;
    // A single record without a count in front.
    if (!in.take(1, sizeof(GLBspModel), bounds)) return fail("no light-grid bounds");
    std::memcpy(&l.gridBounds, bounds, sizeof(GLBspModel));
    if (!in.array(l.gridCells)) return fail("records past the end");
    // Unlike vertices and entity positions, planes and leaves are stored in file axes in this
    // layout too.
    for (int32_t i = 0; i < l.planes.count; ++i) convertPlane(l.planes[i]);
    for (int32_t i = 0; i < l.leaves.count; ++i) convertLeaf(l.leaves[i]);

    uint32_t present;
    if (!in.u32(present)) return fail("no visibility word");
    if (present) {
        uint32_t rows, bytes;
        const uint8_t* bits;
        // With zero bytes per row nothing is taken and bits stays unset, which is fine because the
        // product below is then 0 and bits is not read.
        if (!in.u32(rows) || !in.u32(bytes) || rows > uint32_t(INT32_MAX) || bytes > uint32_t(INT32_MAX) ||
            (bytes && !in.take(rows, bytes, bits)))
            return fail("visibility rows past the end");
        if (uint64_t(rows) * bytes > 0) {
            l.visBits = static_cast<uint8_t*>(std::malloc(size_t(rows) * size_t(bytes)));
            if (!l.visBits) return fail("out of memory");
            std::memcpy(l.visBits, bits, size_t(rows) * size_t(bytes));
            l.visVectorCount = int32_t(rows);
            l.visVectorSize = int32_t(bytes);
        }
    }
    return true;
}

// ---- checks -----------------------------------------------------------------

bool GLBspLoader::check() {
    // The building steps index with the values tested here, so a new use of a stored index needs
    // its test in this method or those it calls.
    const GLBsp& l = *level_;
    // Names are later used as C strings; one without a zero in its field would be read on into the
    // fields after it.
    for (int32_t i = 0; i < textureRecords_.count; ++i)
        if (!std::memchr(textureRecords_[i].name, 0, sizeof textureRecords_[i].name))
            return fail("a texture name is not terminated");
    if (!checkTree()) return false;
    for (int32_t i = 0; i < l.leaves.count; ++i) {
        const GLBspLeaf& leaf = l.leaves[i];
        if (!l.leafFaces.holds(leaf.firstLeafFace, leaf.leafFaceCount)) return fail("leaf faces out of range");
        if (!l.leafBrushes.holds(leaf.firstLeafBrush, leaf.leafBrushCount)) return fail("leaf brushes out of range");
    }
    // Leaf faces index face records, unknown types included, so buildFaces must keep one slot per
    // record.
    for (int32_t i = 0; i < l.leafFaces.count; ++i)
        if (l.leafFaces[i] >= uint32_t(faceRecords_.count)) return fail("a leaf face is out of range");
    for (int32_t i = 0; i < l.leafBrushes.count; ++i)
        if (l.leafBrushes[i] >= uint32_t(l.brushes.count)) return fail("a leaf brush is out of range");
    for (int32_t i = 0; i < l.brushes.count; ++i) {
        const GLBspBrush& b = l.brushes[i];
        if (!l.brushSides.holds(b.firstSide, b.sideCount)) return fail("brush sides out of range");
        if (!textureRecords_.inRange(b.texture)) return fail("a brush texture is out of range");
    }
    for (int32_t i = 0; i < l.brushSides.count; ++i)
        if (!l.planes.inRange(l.brushSides[i].plane)) return fail("a brush side plane is out of range");
    return checkFaces() && computeGrid();
}

// Every node reached from node 0 once only, within the depth the traces
// can descend, with its plane and children in range.
bool GLBspLoader::checkTree() {
    const GLBsp& l = *level_;
    if (l.nodes.count == 0) return fail("no tree");
    // Covers all nodes, also those that node 0 does not reach. A negative child is a leaf,
    // numbered -(c + 1): -1 is leaf 0 and -5 is leaf 4. The sum is done in 64 bits so that
    // INT32_MIN does not overflow.
    for (int32_t i = 0; i < l.nodes.count; ++i) {
        const GLBspNode& n = l.nodes[i];
        if (!l.planes.inRange(n.plane)) return fail("a node plane is out of range");
        for (int32_t c : n.children)
            if (c >= 0 ? c >= l.nodes.count : -(int64_t(c) + 1) >= l.leaves.count)
                return fail("a node child is out of range");
    }
    std::vector<uint8_t> reached(size_t(l.nodes.count), 0);
    // An explicit stack of nodes with their depth, the root at depth 1, so a deep tree cannot
    // exhaust the call stack here.
    std::vector<std::pair<int32_t, int>> open = {{0, 1}};
    reached[0] = 1;
    while (!open.empty()) {
        // Copies the pair, as pop_back destroys the original.
        const auto [node, depth] = open.back();
        open.pop_back();
        if (depth > kMaxTreeDepth) return fail("the tree is too deep");
        for (int32_t c : l.nodes[node].children) {
            if (c < 0) continue;
            // Catches a cycle as well as a node with two parents.
            if (reached[size_t(c)]) return fail("the nodes do not form a tree");
            reached[size_t(c)] = 1;
            open.push_back({c, depth + 1});
        }
    }
    return true;
}

bool GLBspLoader::checkFaces() {
    const GLBsp& l = *level_;
    // Built once for all faces; the index array does not change while it is in use.
    const RangeMax indexMax(l.indices);
    int64_t pieces = 0;
    for (int32_t i = 0; i < faceRecords_.count; ++i) {
        const FileFace& f = faceRecords_[i];
        // Unknown types are passed over, as buildFaces creates nothing for them.
        if (f.type < GLBspFace::POLYGON || f.type > GLBspFace::BILLBOARD) continue;
        if (!textureRecords_.inRange(f.texture)) return fail("a face texture is out of range");
        // Negative values pass, since they mean no lightmap.
        if (f.lightmap >= lightmapCount_) return fail("a face lightmap is out of range");
        if (f.type == GLBspFace::BILLBOARD) continue;
        if (!l.vertices.holds(f.firstVertex, f.vertexCount)) return fail("face vertices out of range");
        if (f.type == GLBspFace::PATCH) {
            if (f.patchWidth < 0 || f.patchHeight < 0 || int64_t(f.patchWidth) * f.patchHeight > f.vertexCount)
                return fail("a patch is larger than its vertices");
            // Each piece is 3 by 3 controls and shares its edge with the next, so 5 by 3 controls
            // make 2 * 1 pieces. A side of 0 gives -1 / 2, which truncates to 0. The sum runs over
            // all faces.
            pieces += int64_t((f.patchWidth - 1) / 2) * ((f.patchHeight - 1) / 2);
            // Patches may share vertices; more pieces than vertices is no real level.
            if (pieces > l.vertices.count || pieces > kMaxPatchPieces) return fail("too many patch pieces");
            continue;
        }
        if (!l.indices.holds(f.firstIndex, f.indexCount)) return fail("face indices out of range");
        // Indices count from the face's first vertex, so the limit is its own vertex count. An
        // empty range is left out because its maximum of 0 would fail a face without vertices.
        if (f.indexCount > 0 && indexMax.over(f.firstIndex, f.indexCount) >= uint32_t(f.vertexCount))
            return fail("a mesh index is out of range");
    }
    return true;
}

// Cells of 64 units across and 128 up; the bounds must span at least one cell
// on each axis, and not absurdly many.
bool GLBspLoader::computeGrid() {
    GLBsp& l = *level_;
    const int axes[3] = {0, 2, 1};  // file x, z (up), y
    const double steps[3] = {64, 128, 64};
    for (int k = 0; k < 3; ++k) {
        const float mins = l.gridBounds.mins[axes[k]], maxs = l.gridBounds.maxs[axes[k]];
        if (!std::isfinite(mins) || !std::isfinite(maxs) || !(maxs > mins)) return fail("bad light-grid bounds");
        // Counts the multiples of the step within the bounds: from -100 to 300 by 64 they run from
        // -64 to 256, so 4 - (-1) + 1 = 6, and the scale below is 6 / 400 = 0.015.
        const double count = std::floor(double(maxs) / steps[k]) - std::ceil(double(mins) / steps[k]) + 1;
        if (!(count >= 1 && count <= kMaxGridCells)) return fail("the light grid does not divide the bounds");
        l.gridCount[k] = int32_t(count);
        l.gridScale[k] = float(l.gridCount[k]) / (maxs - mins);
        // A minute span around zero still contains one multiple, 0, and passes the count, but
        // dividing by it can overflow to infinity.
        if (!std::isfinite(l.gridScale[k])) return fail("bad light-grid bounds");
    }
    return true;
}

// ---- building ---------------------------------------------------------------

bool GLBspLoader::buildFaces() {
    GLBsp& l = *level_;
    // One slot per record; a record of unknown type leaves its slot null, which keeps the leaf
    // faces' indices right.
    sizeSlots(l.faces, faceRecords_.count);
    for (int32_t i = 0; i < faceRecords_.count; ++i) {
        const FileFace& f = faceRecords_[i];
        GLBspFace* face = nullptr;
        if (f.type == GLBspFace::POLYGON || f.type == GLBspFace::MESH) {
            GLBspPolygon* p = f.type == GLBspFace::MESH ? new GLBspMesh(f.texture, f.lightmap)
                                                        : new GLBspPolygon(f.texture, f.lightmap);
            p->firstVertex = f.firstVertex;
            p->vertexCount = f.vertexCount;
            p->firstIndex = f.firstIndex;
            p->indexCount = f.indexCount;
            face = p;
        } else if (f.type == GLBspFace::BILLBOARD) {
            face = new GLBspBillboard(f.texture, f.lightmap);
        } else if (f.type == GLBspFace::PATCH) {
            GLBspPatch* patch = new GLBspPatch(f.texture, f.lightmap);
            // Stored before its pieces are allocated: if that throws, the patch already belongs to
            // the level that load deletes.
            l.faces.setAt(i, patch);
            const int32_t across = (f.patchWidth - 1) / 2, down = (f.patchHeight - 1) / 2;
            // Fewer than three controls on a side make no piece; the patch stays, with a
            // pieceCount of 0.
            if (across <= 0 || down <= 0) continue;
            patch->pieces = new GLBspBezierPatch[size_t(across) * size_t(down)];
            patch->pieceCount = across * down;
            for (int32_t py = 0; py < down; ++py)
                for (int32_t px = 0; px < across; ++px) {
                    GLBspBezierPatch& piece = patch->pieces[py * across + px];
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c) {
                            // Pieces start two controls apart and so share an edge. With a width
                            // of 5, piece (1, 0) at r = 1, c = 2 reads vertex 1 * 5 + 2 + 2 = 9 of
                            // the face. checkFaces has made sure that width times height fits the
                            // face's vertices.
                            const GLBspVertex& v = l.vertices[f.firstVertex + (2 * py + r) * f.patchWidth + 2 * px + c];
                            static_assert(sizeof v == sizeof piece.controls[0], "a control is a vertex");
                            std::memcpy(piece.controls[3 * r + c], &v, sizeof v);
                        }
                    if (!piece.tessellate(kPatchLevel)) return fail("out of memory");
                }
            continue;
        }
        l.faces.setAt(i, face);
    }
    return true;
}

bool GLBspLoader::loadTextures() {
    GLBsp& l = *level_;
    const int32_t n = textureRecords_.count;
    sizeSlots(l.textures, n);
    GLBspBitSet opaque;  // drawn opaque: a picture without alpha, a drawn surface
    if (!l.solidTextures.size(n) || !l.translucentTextures.size(n) || !opaque.size(n)) return fail("out of memory");
    // Only a texture that some face shows is missed when it has no picture.
    std::vector<bool> shown(size_t(n), false);
    for (int32_t i = 0; i < faceRecords_.count; ++i) {
        const FileFace& f = faceRecords_[i];
        if (f.type >= GLBspFace::POLYGON && f.type <= GLBspFace::BILLBOARD && textureRecords_.inRange(f.texture))
            shown[size_t(f.texture)] = true;
    }
    for (int32_t i = 0; i < n; ++i) {
        const FileTexture& t = textureRecords_[i];
        // Set before the picture is looked for, so a solid texture counts as solid even without
        // one.
        if (t.contents & GLBsp::kSolidContents) l.solidTextures.set(i);
        DRImage* image = findImage(textureArchive_, t.name, lumpLayout_ ? kLumpImageTypes : kCompactImageTypes);
        // A missing picture does not fail the level: the slot stays null, and the name is noted
        // once even if several records share it.
        if (!image) {
            if (shown[size_t(i)] &&
                std::find(missingTextures_.begin(), missingTextures_.end(), t.name) == missingTextures_.end())
                missingTextures_.push_back(t.name);
            continue;
        }
        if (image->hasAlpha) l.translucentTextures.set(i);
        // Not reached without a picture, so a brush with such a side does not become an occluder.
        if (!image->hasAlpha && !(t.surfaceFlags & GLBsp::kUndrawnSurfaces)) opaque.set(i);
        l.textures.setAt(i, (new GLTexture(*image, true, true, GL_TEXTURE_2D))->acquire());
        delete image;
    }
    return findOccluders(opaque);
}

// A brush hides what is behind it only where the eye meets its faces: solid,
// and every side drawn without blending.
bool GLBspLoader::findOccluders(const GLBspBitSet& opaque) {
    GLBsp& l = *level_;
    if (!l.occluders.size(l.brushes.count)) return fail("out of memory");
    for (int32_t i = 0; i < l.brushes.count; ++i) {
        const GLBspBrush& b = l.brushes[i];
        // A brush without sides must be left out here, as the loop below would find nothing
        // against it and leave drawn true.
        if (!(textureRecords_[b.texture].contents & GLBsp::kOpaqueContents) || b.sideCount <= 0) continue;
        bool drawn = true;
        // Each side is judged by its own texture, which may differ from the brush's, and the first
        // one that fails ends the loop.
        for (int32_t s = 0; s < b.sideCount && drawn; ++s) drawn = opaque.test(l.brushSides[b.firstSide + s].texture);
        if (drawn) l.occluders.set(i);
    }
    return true;
}

bool GLBspLoader::loadLightmaps() {
    GLBsp& l = *level_;
    sizeSlots(l.lightmaps, lightmapCount_);
    if (lumpLayout_) {
        for (int32_t i = 0; i < lightmapCount_; ++i) {
            // Brightening works in place on the entry's buffer, which is not read again after this
            // step.
            uint8_t* pixels = lightmapPixels_ + size_t(i) * kLightmapBytes;
            if (brightness_ != 1.0f) brightenPixels(pixels, kLightmapSide, kLightmapSide, brightness_, false, false);
            l.lightmaps.setAt(i, (new GLTexture(pixels, kLightmapSide, kLightmapSide, false, true))->acquire());
        }
        return true;
    }
    // Compact: lightmap i is a picture named by the level name, its ".bsx"
    // and all after it replaced by i. A name without ".bsx" names none.
    const size_t at = name_.find(".bsx");
    if (at == std::string::npos) return true;
    // For "maps/hall.bsx", lightmap 3 is looked for as "maps/hall3.jpg", then ".tga", then ".png".
    // One that is not found leaves its slot null and the level still loads.
    for (int32_t i = 0; i < lightmapCount_; ++i) {
        DRImage* image = findImage(archive_, name_.substr(0, at) + std::to_string(i), kLumpImageTypes);
        if (!image) continue;
        brightenPixels(image->data, image->width, image->height, brightness_, image->hasAlpha, image->grey);
        l.lightmaps.setAt(i, (new GLTexture(*image, true, true, GL_TEXTURE_2D))->acquire());
        delete image;
    }
    return true;
}

bool GLBspLoader::finish() {
    GLBsp& l = *level_;
    for (int32_t i = 0; i < l.gridCells.count; ++i) {
        // The grid's light gets the same factor as the lightmaps, so that things lit by it match
        // the walls.
        brightenPixel(l.gridCells[i].ambient, brightness_);
        brightenPixel(l.gridCells[i].directed, brightness_);
    }
    if (!l.leafDepth.allocate(l.leaves.count) || !l.leafOrder.allocate(l.leaves.count) ||
        !l.drawnFaces.size(l.faces.count))
        return fail("out of memory");
    // Starts as one-based leaf numbers: 1, 2, 3 for three leaves.
    for (int32_t i = 0; i < l.leaves.count; ++i) l.leafOrder[i] = i + 1;
    // Must keep the order of kEntityClasses, as entities_ is filled by position in both layouts.
    DSStaticArray<M3tVectorf>* lists[kEntityLists] = {&l.playerStarts, &l.healthItems, &l.regenItems, &l.armorItems,
                                                      &l.bulletAmmo,   &l.grenadeAmmo, &l.machineGuns};
    for (int k = 0; k < kEntityLists; ++k) appendAll(*lists[k], entities_[k]);
    // Last, because it is given the whole level and the faces with their tessellated pieces must
    // be in place.
    l.buffers = GLBspBuffers::build(l);
    return true;
}
