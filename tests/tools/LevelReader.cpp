/*
 * Parses level bytes in two layouts into one Level, checks its structure, and answers questions
 * about it: the leaf at a point, where a ray or box stops, the lightmap colour on a face. readBsp
 * follows a directory of 17 lumps, readBsx takes counted arrays one after another, and both feed
 * the same record readers through a bounds-checked Cursor. Readers and validate return an empty
 * string on success, otherwise a message. Run validate before findLeaf, the traces or polygonAt:
 * they index the arrays with stored numbers and do not check them. Positions and planes end up in
 * world axes, y up, but leaf and grid bounds stay in file axes.
 */
#include "tests/tools/LevelReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace testlevel {
namespace {

// A trace stops this far (1/32 unit) in front of the surface it hits, so that the next move does
// not start inside it.
constexpr float kSurfaceEpsilon = 0.03125f;
// Class k goes to lists[k], and a block that names two classes counts for the earlier one here.
// The number 7 is repeated in entityLists and readBsx and must change with this table.
const char* const kClasses[7] = {"info_player_start", "item_health",   "item_regen",       "item_armor_body",
                                 "ammo_bullets",      "ammo_grenades", "weapon_machinegun"};

// Reads little-endian values from bytes it does not own, which must outlive it. A failure sticks:
// later reads return zero or empty text and do not advance, so a record can be read in full and
// ok() asked once afterwards.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    size_t left() const { return size_ - pos_; }
    bool need(size_t n) {
        // Comparing n with what is left, rather than pos_ + n with the size, cannot overflow for a
        // huge n.
        if (!ok_ || n > left()) ok_ = false;
        return ok_;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        // Put together byte by byte, so neither the host's byte order nor the alignment of the
        // data matters.
        uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 | uint32_t(data_[pos_ + 2]) << 16 |
                     uint32_t(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    int i32() { return int(int32_t(u32())); }
    float f32() {
        uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    uint8_t u8() {
        if (!need(1)) return 0;
        return data_[pos_++];
    }
    std::string text(size_t n) {
        if (!need(n)) return {};
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    void skip(size_t n) {
        if (need(n)) pos_ += n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The file has z up, the world y up: file (10, 20, 30) becomes (10, 30, -20). This is a rotation,
// so plane distances carry over unchanged.
V3 fileToWorld(float x, float y, float z) { return {x, z, -y}; }

Texture readTexture(Cursor& c) {
    std::string name = c.text(64);
    // The name is padded with zeros and ends at the first. If all 64 bytes are used, find returns
    // npos and the whole field is kept.
    name = name.substr(0, name.find('\0'));
    Texture t{name, 0, 0};
    t.surfaceFlags = c.i32();
    t.contents = c.i32();
    return t;
}
Plane readPlane(Cursor& c) {
    // Elements of a braced list are evaluated left to right, which keeps the reads in file order.
    // As arguments of an ordinary function call they could run in any order.
    float n[3] = {c.f32(), c.f32(), c.f32()};
    return {fileToWorld(n[0], n[1], n[2]), c.f32()};
}
Node readNode(Cursor& c) {
    Node n{c.i32(), 0, 0};
    n.front = c.i32();
    n.back = c.i32();
    // Each record reader must consume exactly the record size its callers state, here 12 + 24 = 36
    // bytes. Skipped fields count too, or the records after it would be read out of step.
    c.skip(24);
    return n;
}
Leaf readLeaf(Cursor& c) {
    Leaf l;
    l.cluster = c.i32();
    c.skip(4);
    for (int& v : l.mins) v = c.i32();
    for (int& v : l.maxs) v = c.i32();
    l.firstFace = c.i32();
    l.faceCount = c.i32();
    l.firstBrush = c.i32();
    l.brushCount = c.i32();
    return l;
}
Brush readBrush(Cursor& c) {
    Brush b{c.i32(), 0, 0};
    b.sideCount = c.i32();
    b.texture = c.i32();
    return b;
}
int readSide(Cursor& c) {
    int plane = c.i32();
    c.skip(4);
    return plane;
}
Face readFace(Cursor& c) {
    Face f;
    f.texture = c.i32();
    c.skip(4);
    f.type = c.i32();
    f.firstVertex = c.i32();
    f.vertexCount = c.i32();
    f.firstIndex = c.i32();
    f.indexCount = c.i32();
    f.lightmap = c.i32();
    c.skip(64);
    f.patchWidth = c.i32();
    f.patchHeight = c.i32();
    return f;
}
// Reads one 40-byte model. Its bounds, left in file axes, double as the bounds of the light grid.
void readModel(Cursor& c, Level& out) {
    for (float& v : out.gridMins) v = c.f32();
    for (float& v : out.gridMaxs) v = c.f32();
    out.modelFaces[0] = c.i32();
    out.modelFaces[1] = c.i32();
    out.modelBrushes[0] = c.i32();
    out.modelBrushes[1] = c.i32();
}
std::array<uint8_t, 8> readCell(Cursor& c) {
    std::array<uint8_t, 8> a;
    for (uint8_t& b : a) b = c.u8();
    return a;
}

// The loader's entity rule: blocks split at runs of "}", the first class
// found in quotes wins, the origin's three integers are read as atoi does.
std::vector<std::vector<V3>> entityLists(std::string text) {
    // strtok writes zeros into the text it splits, which is why the function takes its own copy.
    std::vector<std::vector<V3>> lists(7);
    for (char* token = std::strtok(&text[0], "}"); token; token = std::strtok(nullptr, "}")) {
        for (int k = 0; k < 7; ++k) {
            if (!std::strstr(token, (std::string("\"") + kClasses[k] + "\"").c_str())) continue;
            const char* key = std::strstr(token, "\"origin\"");
            // The key with its quotes is 8 characters, and a space and a quote follow, so the
            // first number starts at 10. From "10 20 30" the two spaces lead to 20 and 30, and the
            // result is (10, 30, -20). A block with fewer than three numbers adds no position.
            const char* first = key && std::strlen(key) >= 10 ? key + 10 : nullptr;
            const char* second = first ? std::strchr(first, ' ') : nullptr;
            const char* third = second ? std::strchr(second + 1, ' ') : nullptr;
            if (third) lists[size_t(k)].push_back(v3(std::atoi(first), std::atoi(third + 1), -std::atoi(second + 1)));
            break;
        }
    }
    return lists;
}

template <typename T, typename F>
bool readArray(Cursor& c, size_t count, size_t recordSize, std::vector<T>& out, F read) {
    // Dividing what is left by the record size refuses an absurd count before anything is read,
    // without a product that could overflow. This refusal does not mark the Cursor as failed, so
    // callers must keep the returned value.
    if (count > c.left() / recordSize) return false;
    for (size_t i = 0; i < count; ++i) out.push_back(read(c));
    return c.ok();
}

template <typename T, typename F>
bool readCounted(Cursor& c, size_t recordSize, std::vector<T>& out, F read) {
    // The count is taken from the Cursor before readArray runs. If it is cut off, u32 gives 0,
    // nothing is read, and ok() still makes the result false.
    return readArray(c, c.u32(), recordSize, out, read);
}

}  // namespace

// Counts the multiples of the step that lie within the bounds. From -100 to 300 in steps of 64
// that is 4 - (-1) + 1 = 6. Bounds that hold no multiple, such as 10 to 50, give 0, which validate
// refuses.
void Level::gridCounts(int count[3]) const {
    const float step[3] = {64, 64, 128};
    for (int i = 0; i < 3; ++i)
        count[i] = int(std::floor(gridMaxs[i] / step[i]) - std::ceil(gridMins[i] / step[i]) + 1);
}

// A brush has no contents of its own: they come from its texture, and one matching bit is enough.
bool Level::solidBrush(int brush) const {
    return (textures[size_t(brushes[size_t(brush)].texture)].contents & 0x2010003) != 0;
}

// Without visibility data, or for a viewer in no cluster, everything is visible. Otherwise each
// viewer has a row of visBytes bytes, lowest bit first: with 2 bytes per row, viewer 1 and cluster
// 10 use byte 2 + 1 = 3, bit 2.
bool Level::sees(int viewer, int cluster) const {
    if (!hasVis || viewer < 0) return true;
    return (visBits[size_t(viewer * visBytes + cluster / 8)] >> (cluster % 8)) & 1;
}

std::string readBsp(const std::vector<uint8_t>& bytes, Level& out) {
    out = Level();
    Cursor header(bytes.data(), bytes.size());
    if (header.text(4) != "IBSP") return "bad magic";
    if (header.i32() != 46) return "bad version";
    size_t offset[17], length[17];
    for (int i = 0; i < 17; ++i) {
        offset[i] = header.u32();
        length[i] = header.u32();
        if (!header.ok()) return "short header";
        // The length is compared with the room after the offset, so that adding the two is not
        // needed. The offset has to be checked first, or the subtraction would wrap.
        if (offset[i] > bytes.size() || length[i] > bytes.size() - offset[i])
            return "lump " + std::to_string(i) + " outside the file";
    }
    // Bytes per record for each lump. Text and visibility have size 1 and so can never hold a
    // partial record. Lump 12 is checked for whole records but not read.
    const size_t recordSize[17] = {1, 72, 16, 36, 48, 4, 4, 40, 12, 8, 44, 4, 72, 104, 49152, 8, 1};
    for (int i = 0; i < 17; ++i)
        if (length[i] % recordSize[i]) return "lump " + std::to_string(i) + " holds a partial record";
    // Each lump gets a Cursor that ends where the lump ends, so a bad record cannot run on into
    // its neighbour.
    auto lump = [&](int i) { return Cursor(bytes.data() + offset[i], length[i]); };
    auto count = [&](int i) { return length[i] / recordSize[i]; };

    Cursor c = lump(0);
    out.entities = c.text(length[0]);
    if (out.entities.empty() || out.entities.back() != '\0') return "entity text not terminated";
    out.entities.pop_back();
    out.lists = entityLists(out.entities);
    bool ok = true;
    c = lump(1), ok &= readArray(c, count(1), 72, out.textures, readTexture);
    c = lump(2), ok &= readArray(c, count(2), 16, out.planes, readPlane);
    c = lump(3), ok &= readArray(c, count(3), 36, out.nodes, readNode);
    c = lump(4), ok &= readArray(c, count(4), 48, out.leaves, readLeaf);
    c = lump(5), ok &= readArray(c, count(5), 4, out.leafFaces, [](Cursor& k) { return k.i32(); });
    c = lump(6), ok &= readArray(c, count(6), 4, out.leafBrushes, [](Cursor& k) { return k.i32(); });
    // The check guarantees the 40 bytes that readModel takes, so its reads need no check of their
    // own. Only the first model is read.
    if (count(7) < 1) return "no model";
    c = lump(7), readModel(c, out);
    c = lump(8), ok &= readArray(c, count(8), 12, out.brushes, readBrush);
    c = lump(9), ok &= readArray(c, count(9), 8, out.sidePlanes, readSide);
    c = lump(10), ok &= readArray(c, count(10), 44, out.vertices, [](Cursor& k) {
                      float p[3] = {k.f32(), k.f32(), k.f32()};
                      Vertex v{fileToWorld(p[0], p[1], p[2]), k.f32(), 0, 0, 0};
                      // The file's t runs the other way from the one kept in Vertex. In BSX the
                      // value is taken as it stands.
                      v.t = -k.f32();
                      v.lightmapS = k.f32();
                      v.lightmapT = k.f32();
                      k.skip(16);
                      return v;
                  });
    c = lump(11), ok &= readArray(c, count(11), 4, out.indices, [](Cursor& k) { return k.i32(); });
    c = lump(13), ok &= readArray(c, count(13), 104, out.faces, readFace);
    out.lightmapCount = int(count(14));
    out.lightmapBytes.assign(bytes.begin() + long(offset[14]), bytes.begin() + long(offset[14] + length[14]));
    c = lump(15), ok &= readArray(c, count(15), 8, out.cells, readCell);
    // An empty lump means no visibility. Otherwise the header's row count times row size must fill
    // the rest of the lump exactly; negative values are refused first because they would turn into
    // huge sizes.
    if (length[16]) {
        c = lump(16);
        out.hasVis = true;
        out.visCount = c.i32();
        out.visBytes = c.i32();
        if (!c.ok() || out.visCount < 0 || out.visBytes < 0) return "bad visibility header";
        const size_t n = size_t(out.visCount) * size_t(out.visBytes);
        if (n != c.left()) return "visibility size disagrees with its lump";
        const std::string bits = c.text(n);
        out.visBits.assign(bits.begin(), bits.end());
    }
    return ok ? "" : "bad lump";
}

// Nothing in this layout says where an array begins, so the order of the reads is the format.
// Entity positions and vertices are already in world axes and are taken unchanged, while planes
// still pass through fileToWorld.
std::string readBsx(const std::vector<uint8_t>& bytes, Level& out) {
    out = Level();
    Cursor c(bytes.data(), bytes.size());
    out.lists.resize(7);
    bool ok = true;
    for (auto& list : out.lists)
        ok &= readCounted(c, 12, list, [](Cursor& k) {
            V3 p;
            p.x = k.f32(), p.y = k.f32(), p.z = k.f32();
            return p;
        });
    ok &= readCounted(c, 28, out.vertices, [](Cursor& k) {
        Vertex v;
        v.position.x = k.f32(), v.position.y = k.f32(), v.position.z = k.f32();
        v.s = k.f32(), v.t = k.f32(), v.lightmapS = k.f32(), v.lightmapT = k.f32();
        return v;
    });
    ok &= readCounted(c, 4, out.indices, [](Cursor& k) { return k.i32(); });
    ok &= readCounted(c, 104, out.faces, readFace);
    ok &= readCounted(c, 72, out.textures, readTexture);
    // Only the number of lightmaps is stored here. lightmapBytes stays empty, so lightmapAt finds
    // no colour in a Level read this way.
    out.lightmapCount = int(c.u32());
    ok &= readCounted(c, 36, out.nodes, readNode);
    ok &= readCounted(c, 48, out.leaves, readLeaf);
    ok &= readCounted(c, 4, out.leafFaces, [](Cursor& k) { return k.i32(); });
    ok &= readCounted(c, 12, out.brushes, readBrush);
    ok &= readCounted(c, 8, out.sidePlanes, readSide);
    ok &= readCounted(c, 4, out.leafBrushes, [](Cursor& k) { return k.i32(); });
    ok &= readCounted(c, 16, out.planes, readPlane);
    // After a refused count the position in the data means nothing, so reading stops before the
    // model and the cells.
    if (!ok) return "bad array";
    readModel(c, out);
    ok &= readCounted(c, 8, out.cells, readCell);
    // A zero word means no visibility. Rows may be followed by other bytes as far as this branch
    // can tell; the check for leftovers at the end catches them.
    if (c.u32()) {
        out.hasVis = true;
        out.visCount = c.i32();
        out.visBytes = c.i32();
        if (!c.ok() || out.visCount < 0 || out.visBytes < 0) return "bad visibility header";
        const size_t n = size_t(out.visCount) * size_t(out.visBytes);
        if (n > c.left()) return "visibility past the end";
        const std::string bits = c.text(n);
        out.visBits.assign(bits.begin(), bits.end());
    }
    if (!ok || !c.ok()) return "short file";
    if (c.left()) return "bytes after the end";
    return "";
}

// Returns the first problem found. Later checks rely on earlier ones, for instance on face
// vertices being in range before the indices that count from them.
std::string validate(const Level& l) {
    const int planes = int(l.planes.size()), nodes = int(l.nodes.size()), leaves = int(l.leaves.size());
    const int faces = int(l.faces.size()), brushes = int(l.brushes.size()), sides = int(l.sidePlanes.size());
    // Written as first <= size - count so that two large numbers are never added. With size 8,
    // first 5 and count 3 just fit; a count above the size makes the right side negative and
    // fails.
    auto range = [](int first, int count, int size) { return first >= 0 && count >= 0 && first <= size - count; };
    if (nodes < 1) return "no node 0";
    // The tree: walk from node 0; every node and every leaf met exactly once.
    std::vector<int> nodeSeen(size_t(nodes), 0), leafSeen(size_t(leaves), 0);
    // The explicit stack keeps a deep tree from exhausting the call stack, and refusing a second
    // visit also ends the walk if the children form a loop.
    std::vector<int> stack = {0};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (n >= 0) {
            if (n >= nodes) return "child node out of range";
            if (nodeSeen[size_t(n)]++) return "node reached twice";
            const Node& node = l.nodes[size_t(n)];
            if (node.plane < 0 || node.plane >= planes) return "node plane out of range";
            stack.push_back(node.front);
            stack.push_back(node.back);
        } else {
            // Negative children name leaves: -1 is leaf 0, -2 is leaf 1. Adding 1 before negating
            // keeps even the lowest int from overflowing.
            const int leaf = -(n + 1);
            if (leaf >= leaves) return "child leaf out of range";
            if (leafSeen[size_t(leaf)]++) return "leaf reached twice";
        }
    }
    for (int i = 0; i < nodes; ++i)
        if (!nodeSeen[size_t(i)]) return "node " + std::to_string(i) + " not reached";
    for (int i = 0; i < leaves; ++i)
        if (!leafSeen[size_t(i)]) return "leaf " + std::to_string(i) + " not reached";

    for (const Leaf& leaf : l.leaves) {
        if (!range(leaf.firstFace, leaf.faceCount, int(l.leafFaces.size()))) return "leaf faces out of range";
        if (!range(leaf.firstBrush, leaf.brushCount, int(l.leafBrushes.size()))) return "leaf brushes out of range";
        // Cluster -1 is allowed and means none. The upper limit is known only when visibility data
        // gives a cluster count.
        if (leaf.cluster < -1 || (l.hasVis && leaf.cluster >= l.visCount)) return "leaf cluster out of range";
        for (int i = 0; i < 3; ++i)
            if (leaf.mins[i] >= leaf.maxs[i]) return "leaf bounds without extent";
    }
    for (int f : l.leafFaces)
        if (f < 0 || f >= faces) return "leaf face out of range";
    for (int b : l.leafBrushes)
        if (b < 0 || b >= brushes) return "leaf brush out of range";
    for (const Brush& b : l.brushes) {
        // Four planes are the fewest that can enclose a volume.
        if (!range(b.firstSide, b.sideCount, sides) || b.sideCount < 4) return "brush sides out of range";
        if (b.texture < 0 || b.texture >= int(l.textures.size())) return "brush texture out of range";
    }
    for (int p : l.sidePlanes)
        if (p < 0 || p >= planes) return "side plane out of range";
    for (const Face& f : l.faces) {
        if (f.texture < 0 || f.texture >= int(l.textures.size())) return "face texture out of range";
        if (f.lightmap < -1 || f.lightmap >= l.lightmapCount) return "face lightmap out of range";
        if (f.vertexCount < 1 || !range(f.firstVertex, f.vertexCount, int(l.vertices.size())))
            return "face vertices out of range";
        if (!range(f.firstIndex, f.indexCount, int(l.indices.size()))) return "face indices out of range";
        switch (f.type) {
            case 1:
            case 3:
                if (f.indexCount < 3 || f.indexCount % 3) return "face without whole triangles";
                // Indices count from the face's firstVertex, so they are compared with its own
                // vertexCount and not with the whole vertex array.
                for (int i = 0; i < f.indexCount; ++i)
                    if (l.indices[size_t(f.firstIndex + i)] < 0 || l.indices[size_t(f.firstIndex + i)] >= f.vertexCount)
                        return "mesh index out of range";
                break;
            case 2:
                // A patch is made of 3 by 3 pieces that share their border rows, so both sides are
                // odd: 5 by 3 controls make two pieces and need 15 vertices.
                if (f.patchWidth < 3 || f.patchHeight < 3 || f.patchWidth % 2 == 0 || f.patchHeight % 2 == 0 ||
                    f.patchWidth * f.patchHeight != f.vertexCount)
                    return "bad patch size";
                break;
            case 4:
                break;
            default:
                return "unknown face type";
        }
    }
    if (l.modelFaces[0] != 0 || l.modelFaces[1] != faces || l.modelBrushes[0] != 0 || l.modelBrushes[1] != brushes)
        return "world model does not hold every face and brush";
    int count[3];
    l.gridCounts(count);
    for (int i = 0; i < 3; ++i)
        if (count[i] < 1 || !(l.gridMaxs[i] > l.gridMins[i])) return "light grid without cells";
    if (l.cells.size() != size_t(count[0]) * size_t(count[1]) * size_t(count[2])) return "light grid size wrong";
    // The row size is rounded up to whole bytes, so 10 clusters need at least 2 bytes per row.
    // Longer rows are accepted.
    if (l.hasVis && (l.visBytes < (l.visCount + 7) / 8 || l.visBits.size() != size_t(l.visCount * l.visBytes)))
        return "visibility rows too short";
    return "";
}

// Goes down from node 0 until the child is negative. A point exactly on a plane goes to the front.
// This ends only for a tree without loops, and node 0 must exist.
int findLeaf(const Level& l, const V3& p) {
    int node = 0;
    while (node >= 0) {
        const Node& n = l.nodes[size_t(node)];
        const Plane& pl = l.planes[size_t(n.plane)];
        const float d = pl.normal.x * p.x + pl.normal.y * p.y + pl.normal.z * p.z - pl.dist;
        node = d >= 0 ? n.front : n.back;
    }
    return -(node + 1);
}

namespace {

float dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 lerp(const V3& a, const V3& b, float f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

// Finds the first solid brush on the way from start to end and writes it into the Trace it refers
// to. node() picks the leaves the segment passes, nearer side first, and brush() clips the segment
// against one brush. A box is traced as a point against planes pushed outward by its extents.
class Tracer {
public:
    Tracer(const Level& l, Trace& t, bool box) : l_(l), t_(t), box_(box) {}

    void node(float sf, float ef, V3 p1, V3 p2, int n) {
        // sf and ef are the fractions of the whole move at p1 and p2. A part that starts at or
        // beyond the best hit so far cannot improve it.
        if (sf >= t_.fraction) return;
        while (n >= 0) {
            const Node& nd = l_.nodes[size_t(n)];
            const Plane& pl = l_.planes[size_t(nd.plane)];
            // How far the box reaches along the plane's normal: extents (15, 28, 15) against a
            // floor normal (0, 1, 0) give 28. Within that distance the box touches both sides.
            const float offset = box_ ? std::fabs(t_.extents.x * pl.normal.x) + std::fabs(t_.extents.y * pl.normal.y) +
                                            std::fabs(t_.extents.z * pl.normal.z)
                                      : 0;
            const float d1 = dot(pl.normal, p1) - pl.dist, d2 = dot(pl.normal, p2) - pl.dist;
            if (d1 >= offset && d2 >= offset) {
                n = nd.front;
            } else if (d1 < -offset && d2 < -offset) {
                n = nd.back;
            } else {
                int first, second;
                float f1, f2;
                // The near side ends a little past the plane and the far side starts a little
                // before it, so a brush right at the plane is not missed. With d1 = 10, d2 = -10
                // and no offset, the first part runs to about 0.5016 and the second starts at
                // about 0.4984.
                if (d1 < d2) {
                    const float inv = 1 / (d1 - d2);
                    first = nd.back, second = nd.front;
                    f1 = (d1 - offset - kSurfaceEpsilon) * inv;
                    f2 = (d1 + offset + kSurfaceEpsilon) * inv;
                } else if (d1 > d2) {
                    const float inv = 1 / (d1 - d2);
                    first = nd.front, second = nd.back;
                    f1 = (d1 + offset + kSurfaceEpsilon) * inv;
                    f2 = (d1 - offset - kSurfaceEpsilon) * inv;
                } else {
                    first = nd.front, second = nd.back;
                    // The part runs parallel to the plane and too close to it to choose, so both
                    // sides get all of it.
                    f1 = 1, f2 = 0;
                }
                f1 = std::fmax(0.f, std::fmin(1.f, f1));
                f2 = std::fmax(0.f, std::fmin(1.f, f2));
                // The near side must be searched before sf and p1 move on, as it needs their old
                // values. The loop then carries on with the far side.
                node(sf, sf + (ef - sf) * f1, p1, lerp(p1, p2, f1), first);
                sf = sf + (ef - sf) * f2;
                p1 = lerp(p1, p2, f2);
                n = second;
            }
            if (sf >= t_.fraction) return;
        }
        const Leaf& leaf = l_.leaves[size_t(-(n + 1))];
        // A brush listed in several leaves may be clipped again. That changes nothing, because
        // only a smaller fraction replaces the stored one.
        for (int k = 0; k < leaf.brushCount && t_.fraction > 0; ++k) brush(l_.leafBrushes[size_t(leaf.firstBrush + k)]);
    }

private:
    void brush(int b) {
        const Brush& br = l_.brushes[size_t(b)];
        if (!l_.solidBrush(b) || br.sideCount == 0) return;
        // enter is the latest crossing into a side plane and leave the earliest crossing out. The
        // segment is inside the brush only between them, so a hit needs enter before leave.
        float enter = -1, leave = 1;
        bool startsOut = false, endsOut = false;
        V3 clip;
        for (int s = 0; s < br.sideCount; ++s) {
            const Plane& pl = l_.planes[size_t(l_.sidePlanes[size_t(br.firstSide + s)])];
            float dist = pl.dist;
            if (box_)
                dist += std::fabs(pl.normal.x) * t_.extents.x + std::fabs(pl.normal.y) * t_.extents.y +
                        std::fabs(pl.normal.z) * t_.extents.z;
            // Measured on the whole move, not on the part inside the leaf, so a brush gives the
            // same answer from whichever leaf it is reached. This is why t_.end must stay
            // untouched until the walk is over.
            const float d1 = dot(pl.normal, t_.start) - dist, d2 = dot(pl.normal, t_.end) - dist;
            if (d1 > 0) startsOut = true;
            if (d2 > 0) endsOut = true;
            // Outside this plane and coming no closer means the whole brush is missed. Inside it
            // at both ends, the plane sets no limit.
            if (d1 > 0 && d2 >= d1) return;
            if (d1 <= 0 && d2 <= 0) continue;
            if (d1 > d2) {
                const float f = (d1 - kSurfaceEpsilon) / (d1 - d2);
                if (f > enter) enter = f, clip = pl.normal;
            } else {
                const float f = (d1 + kSurfaceEpsilon) / (d1 - d2);
                if (f < leave) leave = f;
            }
        }
        if (startsOut) {
            if (leave > enter && enter > -1 && t_.fraction > enter) {
                // A start less than the epsilon in front of a side gives a negative fraction: d1 =
                // 0.01 and d2 = -10 yield about -0.002. It counts as a hit at once.
                t_.fraction = enter < 0 ? 0 : enter;
                t_.normal = clip;
            }
        } else if (!endsOut) {
            t_.allSolid = true;
        }
    }

    const Level& l_;
    Trace& t_;
    bool box_;
};

Trace trace(const Level& l, const V3& start, const V3& end, const V3& extents, bool box) {
    Trace t;
    t.start = start, t.end = end, t.extents = extents;
    Tracer(l, t, box).node(0, 1, start, end, 0);
    // The end is moved back to the point of contact only now, because brush() measured against the
    // requested end.
    if (t.fraction < 1) t.end = lerp(start, end, t.fraction);
    return t;
}

}  // namespace

Trace traceRay(const Level& l, const V3& start, const V3& end) { return trace(l, start, end, V3(), false); }
Trace traceBox(const Level& l, const V3& start, const V3& end, const V3& extents) {
    return trace(l, start, end, extents, true);
}

namespace {

// Double precision for the triangle tests, where products of large coordinates would lose too many
// digits in float.
struct Dv {
    double x, y, z;
};
Dv dv(const V3& v) { return {v.x, v.y, v.z}; }
Dv minus(Dv a, Dv b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Dv cross(Dv a, Dv b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Dv a, Dv b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The triangle of the polygon face that holds p, with p's weights in it.
bool triangleAt(const Level& l, const Face& f, const V3& p, const Vertex* corner[3], double weight[3]) {
    if (f.type != 1) return false;
    for (int i = 0; i + 2 < f.indexCount; i += 3) {
        for (int k = 0; k < 3; ++k)
            corner[k] = &l.vertices[size_t(f.firstVertex + l.indices[size_t(f.firstIndex + i + k)])];
        const Dv a = dv(corner[0]->position), b = dv(corner[1]->position), c = dv(corner[2]->position), q = dv(p);
        // The length of n is twice the triangle's area. Slivers with almost none are skipped,
        // since the weights are divided by nn.
        const Dv n = cross(minus(b, a), minus(c, a));
        const double nn = dot(n, n);
        if (nn < 1e-12) continue;
        // A polygon is flat, so a point more than 0.05 off the plane of one triangle is off the
        // others as well and the search can stop.
        if (std::fabs(dot(n, minus(q, a))) / std::sqrt(nn) > 0.05) return false;
        // Each weight is the signed area of the triangle that p forms with the opposite edge, as a
        // share of the whole; at the centroid all are 1/3. A negative one means p is outside, and
        // the small tolerance keeps points on a shared edge from falling between two triangles.
        weight[0] = dot(cross(minus(b, q), minus(c, q)), n) / nn;
        weight[1] = dot(cross(minus(c, q), minus(a, q)), n) / nn;
        weight[2] = 1 - weight[0] - weight[1];
        if (weight[0] >= -1e-6 && weight[1] >= -1e-6 && weight[2] >= -1e-6) return true;
    }
    return false;
}

}  // namespace

// Returns the first polygon that faces along normal, which must have unit length, and holds p. The
// result is -1 if there is none, which lightmapAt answers with false.
int polygonAt(const Level& l, const V3& p, const V3& normal) {
    for (size_t i = 0; i < l.faces.size(); ++i) {
        const Face& f = l.faces[i];
        if (f.type != 1 || f.indexCount < 3) continue;
        const Vertex* corner[3];
        double weight[3];
        for (int k = 0; k < 3; ++k)
            corner[k] = &l.vertices[size_t(f.firstVertex + l.indices[size_t(f.firstIndex + k)])];
        // Faces run clockwise seen from the front.
        const Dv n = cross(minus(dv(corner[1]->position), dv(corner[0]->position)),
                           minus(dv(corner[2]->position), dv(corner[0]->position)));
        const double len = std::sqrt(dot(n, n));
        // With clockwise corners the cross product points away from the viewer, hence the minus
        // sign. 0.999 allows about 2.5 degrees.
        if (len == 0 || -dot(n, dv(normal)) / len < 0.999) continue;
        if (triangleAt(l, f, p, corner, weight)) return int(i);
    }
    return -1;
}

bool lightmapAt(const Level& l, int face, const V3& p, uint8_t rgb[3]) {
    if (face < 0 || size_t(face) >= l.faces.size()) return false;
    const Face& f = l.faces[size_t(face)];
    const Vertex* corner[3];
    double weight[3];
    if (f.lightmap < 0 || !triangleAt(l, f, p, corner, weight)) return false;
    double s = 0, t = 0;
    for (int k = 0; k < 3; ++k) s += weight[k] * corner[k]->lightmapS, t += weight[k] * corner[k]->lightmapT;
    // Takes the single texel under the point, without blending. Floor turns a slightly negative
    // coordinate into -1, which is refused, where a plain cast would give 0.
    const int x = int(std::floor(s * 128)), y = int(std::floor(t * 128));
    if (x < 0 || y < 0 || x >= 128 || y >= 128) return false;
    // A page is 128 * 128 * 3 = 49152 bytes. For s = 0.5 and t = 0.25 the texel is (64, 32), at
    // (32 * 128 + 64) * 3 = 12480 within its page.
    const size_t at = size_t(f.lightmap) * 49152 + (size_t(y) * 128 + size_t(x)) * 3;
    if (at + 3 > l.lightmapBytes.size()) return false;
    for (int c = 0; c < 3; ++c) rgb[c] = l.lightmapBytes[at + size_t(c)];
    return true;
}

}  // namespace testlevel
