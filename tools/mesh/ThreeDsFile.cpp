/*
 * Turns a description into 3DS bytes in two steps: tdsChunks builds a tree of chunks, and
 * writeChunk flattens it recursively. Between the two a caller may find a chunk with findChunk and
 * change it, for example with setU16. Lengths are worked out only while writing, so they follow
 * such changes unless a chunk carries a length of its own. Numbers are stored low byte first.
 */
#include "tools/mesh/ThreeDsFile.h"

#include <cstring>

namespace meshwriter {

namespace {

void put16(std::vector<uint8_t>& out, uint16_t v) { out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)}); }

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
}

void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put32(out, bits);
}

void putString(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

Chunk stringChunk(uint16_t id, const std::string& s) {
    Chunk c{id, {}, {}, {}};
    putString(c.data, s);
    return c;
}

// The colour chunk holds no bytes itself; its one child holds the channels, and that child's id
// tells their form. For bytes the channels must lie in 0 to 1 and are rounded: 0.5 gives 128.
Chunk colourChunk(uint16_t id, const TdsColour& colour) {
    Chunk sub{colour.form, {}, {}, {}};
    for (float v : colour.rgb) {
        if (colour.form == 0x0010)
            putFloat(sub.data, v);
        else
            sub.data.push_back(uint8_t(v * 255.0f + 0.5f));
    }
    return Chunk{id, {}, {sub}, {}};
}

// The bytes are the name, its zero, the face count and the face indices. For a material "quad" the
// count lies at offset 5 and the first index at 7, which are the offsets setU16 needs.
Chunk groupChunk(const TdsGroup& g) {
    Chunk c = stringChunk(0x4130, g.material);
    put16(c.data, uint16_t(g.faces.size()));
    for (uint16_t f : g.faces) put16(c.data, f);
    return c;
}

}  // namespace

Chunk materialChunk(const TdsMaterial& m) {
    Chunk c{0xAFFF, {}, {stringChunk(0xA000, m.name)}, {}};
    const std::pair<uint16_t, const std::optional<TdsColour>*> colours[] = {
        {0xA010, &m.ambient}, {0xA020, &m.diffuse}, {0xA030, &m.specular}};
    for (const auto& [id, colour] : colours)
        if (*colour) c.children.push_back(colourChunk(id, **colour));
    if (m.shininess) {
        Chunk sub{m.percentForm, {}, {}, {}};
        // The integer form drops the fraction: 37.9 is stored as 37.
        if (m.percentForm == 0x0031)
            putFloat(sub.data, *m.shininess);
        else
            put16(sub.data, uint16_t(*m.shininess));
        c.children.push_back(Chunk{0xA040, {}, {sub}, {}});
    }
    if (!m.map.empty()) {
        Chunk strength{0x0030, {}, {}, {}};
        put16(strength.data, 100);
        c.children.push_back(Chunk{0xA200, {}, {strength, stringChunk(0xA300, m.map)}, {}});
    }
    return c;
}

Chunk objectChunk(const TdsObject& o) {
    Chunk mesh{0x4100, {}, {}, {}};
    Chunk vertices{0x4110, {}, {}, {}};
    // Counts are 16 bits wide, so a list may hold at most 65535 entries for its count to be true.
    put16(vertices.data, uint16_t(o.positions.size()));
    for (const auto& p : o.positions)
        for (float v : p) putFloat(vertices.data, v);
    mesh.children.push_back(vertices);
    if (!o.texCoords.empty()) {
        Chunk tex{0x4140, {}, {}, {}};
        put16(tex.data, uint16_t(o.texCoords.size()));
        for (const auto& t : o.texCoords)
            for (float v : t) putFloat(tex.data, v);
        mesh.children.push_back(tex);
    }
    Chunk faces{0x4120, {}, {}, {}};
    put16(faces.data, uint16_t(o.faces.size()));
    for (const auto& f : o.faces) {
        for (uint16_t i : f) put16(faces.data, i);
        put16(faces.data, 7);  // edge flags
    }
    // This must come before faces is added to the mesh, because push_back copies it and later
    // groups would be lost. Groups kept beside the face list therefore stand before it in the
    // file.
    for (const TdsGroup& g : o.groups) (o.groupsInFaceList ? faces : mesh).children.push_back(groupChunk(g));
    mesh.children.push_back(faces);
    return Chunk{0x4000,
                 [&] {
                     std::vector<uint8_t> name;
                     putString(name, o.name);
                     return name;
                 }(),
                 {mesh},
                 {}};
}

Chunk tdsChunks(const TdsFile& file) {
    Chunk editor{0x3D3D, {}, {}, {}};
    Chunk version{0x3D3E, {}, {}, {}};
    put32(version.data, 3);
    editor.children.push_back(version);
    for (const TdsMaterial& m : file.materials) editor.children.push_back(materialChunk(m));
    for (const TdsObject& o : file.objects) editor.children.push_back(objectChunk(o));
    Chunk fileVersion{0x0002, {}, {}, {}};
    put32(fileVersion.data, 3);
    return Chunk{0x4D4D, {}, {fileVersion, editor}, {}};
}

// The length covers the 6 bytes of id and length as well: a version chunk of 4 data bytes stores
// 10. A replaced length changes only this chunk's own word; the parents still count the bytes
// really written.
std::vector<uint8_t> writeChunk(const Chunk& c) {
    std::vector<uint8_t> body = c.data;
    for (const Chunk& child : c.children) {
        const std::vector<uint8_t> bytes = writeChunk(child);
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> out;
    put16(out, c.id);
    put32(out, c.length ? *c.length : uint32_t(body.size() + 6));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The root counts as a match too, and the children of a match that is passed over are still
// searched. The pointer leads into the tree's vectors, so adding or removing chunks there can
// invalidate it.
Chunk* findChunk(Chunk& root, uint16_t id, int nth) {
    int seen = 0;
    Chunk* found = nullptr;
    const auto visit = [&](auto& self, Chunk& c) -> void {
        if (found) return;
        // seen grows only when the id matches, so nth counts matches from 0, not visited chunks.
        if (c.id == id && seen++ == nth) {
            found = &c;
            return;
        }
        for (Chunk& child : c.children) self(self, child);
    };
    visit(visit, root);
    return found;
}

// Grows the data with zeros when it ends too early: offset 4 in an empty chunk makes it 6 bytes
// long.
void setU16(Chunk& chunk, size_t offset, uint16_t value) {
    if (chunk.data.size() < offset + 2) chunk.data.resize(offset + 2);
    chunk.data[offset] = uint8_t(value);
    chunk.data[offset + 1] = uint8_t(value >> 8);
}

TdsFile sampleTds(const std::string& material) {
    TdsFile f;
    TdsMaterial m;
    m.name = material;
    m.diffuse = TdsColour{{1, 1, 1}, 0x0011};
    f.materials.push_back(m);
    TdsObject o;
    o.positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    o.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The triangles share the diagonal from corner 0 to 2 and wind the same way, so they face the
    // same side.
    o.faces = {{0, 2, 1}, {0, 3, 2}};
    o.groups = {{material, {0, 1}}};
    f.objects.push_back(o);
    return f;
}

}  // namespace meshwriter
