/*
 * Turns a LevelFile into bytes in two layouts. Records go field by field through the put overloads
 * into a growing ByteSink, so neither struct padding nor the host's byte order reaches the output.
 * writeBsp reserves a directory, appends the lumps and fills in each offset and length once they
 * are known. writeBsx has no directory, so a reader must walk its arrays in exactly the order they
 * are written. Lightmap pixels stay out of the compact stream and come from writeBsxLightmaps as
 * pictures.
 */
#include "tools/level/LevelWriter.h"

#include <cstdlib>
#include <cstring>

#include "tools/level/Tga.h"

namespace level {
namespace {

class ByteSink {
public:
    std::vector<uint8_t> bytes;

    // Low byte first on any host: 0x12345678 is stored as 78 56 34 12.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float v) {
        // memcpy takes the bit pattern without breaking the aliasing rules; 1.0f is 0x3F800000,
        // stored as 00 00 80 3F.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void raw(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    void i32s(const int32_t* v, int n) {
        for (int i = 0; i < n; ++i) i32(v[i]);
    }
    void f32s(const float* v, int n) {
        for (int i = 0; i < n; ++i) f32(v[i]);
    }
    void pad4() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    // Overwrites four bytes already written and never grows the buffer, so `at + 4` must not pass
    // its end.
    void patch32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    }
};

// Field order and widths in these overloads are the format itself: 64 + 4 + 4 = 72 bytes here,
// with the name at its full 64 bytes however short it is.
void put(ByteSink& s, const TextureRecord& r) {
    s.raw(r.name, sizeof r.name);
    s.i32(r.surfaceFlags);
    s.i32(r.contents);
}
void put(ByteSink& s, const PlaneRecord& r) {
    s.f32s(r.normal, 3);
    s.f32(r.dist);
}
void put(ByteSink& s, const NodeRecord& r) {
    s.i32(r.plane);
    s.i32s(r.children, 2);
    s.i32s(r.mins, 3);
    s.i32s(r.maxs, 3);
}
void put(ByteSink& s, const LeafRecord& r) {
    s.i32(r.cluster);
    s.i32(r.area);
    s.i32s(r.mins, 3);
    s.i32s(r.maxs, 3);
    s.i32(r.firstLeafFace);
    s.i32(r.leafFaceCount);
    s.i32(r.firstLeafBrush);
    s.i32(r.leafBrushCount);
}
void put(ByteSink& s, const ModelRecord& r) {
    s.f32s(r.mins, 3);
    s.f32s(r.maxs, 3);
    s.i32(r.firstFace);
    s.i32(r.faceCount);
    s.i32(r.firstBrush);
    s.i32(r.brushCount);
}
void put(ByteSink& s, const BrushRecord& r) {
    s.i32(r.firstSide);
    s.i32(r.sideCount);
    s.i32(r.texture);
}
void put(ByteSink& s, const BrushSideRecord& r) {
    s.i32(r.plane);
    s.i32(r.texture);
}
// Ten floats and four colour bytes, 44 bytes in all.
void put(ByteSink& s, const VertexRecord& r) {
    s.f32s(r.position, 3);
    s.f32s(r.texCoord, 2);
    s.f32s(r.lightmapCoord, 2);
    s.f32s(r.normal, 3);
    s.raw(r.colour, 4);
}
void put(ByteSink& s, const EffectRecord& r) {
    s.raw(r.name, sizeof r.name);
    s.i32(r.brush);
    s.i32(r.visibleSide);
}
// 26 fields of four bytes, 104 bytes in all.
void put(ByteSink& s, const FaceRecord& r) {
    s.i32(r.texture);
    s.i32(r.effect);
    s.i32(r.type);
    s.i32(r.firstVertex);
    s.i32(r.vertexCount);
    s.i32(r.firstIndex);
    s.i32(r.indexCount);
    s.i32(r.lightmap);
    s.i32s(r.lightmapStart, 2);
    s.i32s(r.lightmapSize, 2);
    s.f32s(r.lightmapOrigin, 3);
    s.f32s(r.lightmapVecs[0], 3);
    s.f32s(r.lightmapVecs[1], 3);
    s.f32s(r.normal, 3);
    s.i32s(r.patchSize, 2);
}
void put(ByteSink& s, const LightmapRecord& r) { s.raw(r.data(), r.size()); }
void put(ByteSink& s, const LightVolumeRecord& r) {
    s.raw(r.ambient, 3);
    s.raw(r.directed, 3);
    s.raw(r.direction, 2);
}
// Lets the plain number arrays (leaf faces, leaf brushes, indices) go through putAll like records.
void put(ByteSink& s, int32_t v) { s.i32(v); }

template <typename T>
void putAll(ByteSink& s, const std::vector<T>& records) {
    for (const T& r : records) put(s, r);
}

// An empty array still writes its zero count, which keeps the arrays after it readable.
template <typename T>
void putCounted(ByteSink& s, const std::vector<T>& records) {
    s.u32(uint32_t(records.size()));
    putAll(s, records);
}

struct Position {
    float x, y, z;
};

// The compact layout keeps only the seven position lists, found in the
// entity text by the rule the engine applies to the lump layout: blocks end
// at "}", the first listed class named in quotes anywhere in a block wins,
// and the origin's integers are turned from file to world axes.
std::vector<std::vector<Position>> entityLists(const std::string& text) {
    std::vector<std::vector<Position>> lists(kEntityListCount);
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('}', begin);
        // An unclosed last block runs to the end of the text.
        if (end == std::string::npos) end = text.size();
        const std::string block = text.substr(begin, end - begin);
        begin = end + 1;
        for (int k = 0; k < kEntityListCount; ++k) {
            // The quotes keep a class from matching inside a longer name. When a block names two
            // listed classes, the order of the list decides, not the order in the text.
            if (block.find(std::string("\"") + kEntityListClasses[k] + "\"") == std::string::npos) continue;
            const size_t key = block.find("\"origin\"");
            // Ten characters are the eight of the quoted key, a separator and the value's opening
            // quote, so `key + 10` is where the first number starts.
            if (key != std::string::npos && key + 10 <= block.size()) {
                const char* value = block.c_str() + key + 10;
                char* next = nullptr;
                long v[3];
                for (int i = 0; i < 3; ++i) {
                    // strtol skips leading blanks and leaves `next` behind the digits, so three
                    // calls walk along the value. It needs whole numbers: with "64.5 8 8" the
                    // first call gives 64 and the others stall at the point and give 0.
                    v[i] = std::strtol(value, &next, 10);
                    value = next;
                }
                // File (x, y, z) becomes world (x, z, -y): "64 -64 40" gives (64, 40, 64).
                lists[k].push_back({float(v[0]), float(v[2]), float(-v[1])});
            }
            // Stands outside the origin test, so a block whose class matched but which has no
            // origin is dropped, not tried against later classes.
            break;
        }
    }
    return lists;
}

}  // namespace

std::vector<uint8_t> writeBsp(const LevelFile& level) {
    ByteSink s;
    s.raw("IBSP", 4);
    s.i32(kBspVersion);
    const size_t directory = s.bytes.size();
    // Zeros hold the place of 17 pairs of offset and length: 136 bytes after the 8 of magic and
    // version, so the first lump starts at byte 144.
    for (int i = 0; i < kBspLumpCount * 2; ++i) s.u32(0);

    auto lump = [&](int index, auto&& fill) {
        // Padding is added before the start is taken, so a lump begins on a multiple of four and
        // its recorded length leaves the padding out.
        s.pad4();
        const size_t start = s.bytes.size();
        fill();
        // A directory entry takes 8 bytes: lump 13 has its offset at 8 + 104 = 112 and its length
        // at 116.
        s.patch32(directory + 8 * size_t(index), uint32_t(start));
        s.patch32(directory + 8 * size_t(index) + 4, uint32_t(s.bytes.size() - start));
    };
    // The extra byte is the string's terminating zero, so even an empty text gives a lump of
    // length 1.
    lump(0, [&] { s.raw(level.entities.c_str(), level.entities.size() + 1); });
    lump(1, [&] { putAll(s, level.textures); });
    lump(2, [&] { putAll(s, level.planes); });
    lump(3, [&] { putAll(s, level.nodes); });
    lump(4, [&] { putAll(s, level.leaves); });
    lump(5, [&] { putAll(s, level.leafFaces); });
    lump(6, [&] { putAll(s, level.leafBrushes); });
    lump(7, [&] { putAll(s, level.models); });
    lump(8, [&] { putAll(s, level.brushes); });
    lump(9, [&] { putAll(s, level.brushSides); });
    lump(10, [&] { putAll(s, level.vertices); });
    lump(11, [&] { putAll(s, level.indices); });
    lump(12, [&] { putAll(s, level.effects); });
    lump(13, [&] { putAll(s, level.faces); });
    lump(14, [&] { putAll(s, level.lightmaps); });
    lump(15, [&] { putAll(s, level.lightVolumes); });
    lump(16, [&] {
        const Visibility& vis = level.visibility;
        // Leaves the lump at length 0, without even the two counts.
        if (vis.bits.empty()) return;
        s.i32(vis.clusterCount);
        s.i32(vis.bytesPerCluster);
        s.raw(vis.bits.data(), vis.bits.size());
    });
    return std::move(s.bytes);
}

std::vector<uint8_t> writeBsx(const LevelFile& level) {
    ByteSink s;
    for (const std::vector<Position>& list : entityLists(level.entities)) {
        s.u32(uint32_t(list.size()));
        for (const Position& p : list) {
            s.f32(p.x);
            s.f32(p.y);
            s.f32(p.z);
        }
    }
    // Vertices in world axes, t negated, as the engine holds them.
    s.u32(uint32_t(level.vertices.size()));
    // Seven floats, 28 bytes; the normal and the colour are not kept.
    for (const VertexRecord& v : level.vertices) {
        s.f32(v.position[0]);
        s.f32(v.position[2]);
        s.f32(-v.position[1]);
        s.f32(v.texCoord[0]);
        s.f32(-v.texCoord[1]);
        s.f32(v.lightmapCoord[0]);
        s.f32(v.lightmapCoord[1]);
    }
    putCounted(s, level.indices);
    putCounted(s, level.faces);
    putCounted(s, level.textures);
    // Only the number of lightmaps goes here.
    s.u32(uint32_t(level.lightmaps.size()));
    putCounted(s, level.nodes);
    putCounted(s, level.leaves);
    putCounted(s, level.leafFaces);
    putCounted(s, level.brushes);
    putCounted(s, level.brushSides);
    putCounted(s, level.leafBrushes);
    putCounted(s, level.planes);
    // A single record without a count. A level with no models writes a default one, so that what
    // follows keeps its place.
    put(s, level.models.empty() ? ModelRecord() : level.models[0]);
    putCounted(s, level.lightVolumes);
    const Visibility& vis = level.visibility;
    // This flag tells a reader whether the two counts and the bits follow.
    s.u32(vis.bits.empty() ? 0 : 1);
    if (!vis.bits.empty()) {
        s.i32(vis.clusterCount);
        s.i32(vis.bytesPerCluster);
        s.raw(vis.bits.data(), vis.bits.size());
    }
    return std::move(s.bytes);
}

// With "maps/a.bsx" and index 3 the result is "maps/a3.tga".
std::string bsxLightmapName(const std::string& levelName, int index) {
    const size_t at = levelName.find(".bsx");
    if (at == std::string::npos) return {};
    return levelName.substr(0, at) + std::to_string(index) + ".tga";
}

std::vector<NamedFile> writeBsxLightmaps(const LevelFile& level, const std::string& levelName) {
    std::vector<NamedFile> files;
    if (levelName.find(".bsx") == std::string::npos) return files;
    for (size_t i = 0; i < level.lightmaps.size(); ++i)
        files.push_back({bsxLightmapName(levelName, int(i)),
                         encodeTga(kLightmapSide, kLightmapSide, 3, level.lightmaps[i].data())});
    return files;
}

}  // namespace level
