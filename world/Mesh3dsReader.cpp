// The 3DS chunk layout: a tree of chunks, each an identifier and a length
// that counts its own six header bytes. Every length is checked against the
// chunk around it, every count against the bytes of its chunk and every
// index against what it indexes.
#include <cstring>
#include <string>
#include <unordered_map>

#include "world/MeshDescription.h"
#include "world/MeshStream.h"

namespace {

enum : uint16_t {
    MAIN = 0x4D4D,
    EDITOR = 0x3D3D,
    MATERIAL = 0xAFFF,
    MATERIAL_NAME = 0xA000,
    AMBIENT = 0xA010,
    DIFFUSE = 0xA020,
    SPECULAR = 0xA030,
    SHININESS = 0xA040,
    TEXTURE_MAP = 0xA200,
    MAP_NAME = 0xA300,
    COLOUR_FLOATS = 0x0010,
    COLOUR_BYTES = 0x0011,
    PERCENT_INT = 0x0030,
    PERCENT_FLOAT = 0x0031,
    OBJECT = 0x4000,
    TRIANGLES = 0x4100,
    VERTICES = 0x4110,
    FACES = 0x4120,
    FACE_GROUP = 0x4130,
    TEX_COORDS = 0x4140,
};

constexpr size_t kNameBuffer = 64;
constexpr char kDefaultMaterial[] = " -- default --";

struct RawGroup {
    std::string material;
    std::vector<uint16_t> faces;  // face numbers
};

struct RawObject {
    std::vector<float> positions, texCoords;
    std::vector<uint16_t> faces;  // three a face
    std::vector<RawGroup> groups;
};

class Reader {
public:
    Reader(MeshStream& s, MeshDescription& d) : s_(s), out_(d) {}

    bool read() {
        const int32_t size = s_.memorySize(&s_);
        if (size < 6) return false;
        s_.seekTo(0);
        if (s_.readChunkHeader() != MAIN) return false;
        const int32_t end = s_.chunkEnd;
        if (end < 6 || end > size) return false;
        // Materials first, so that groups may name materials defined later.
        if (!chunks(end, [&](uint16_t id, int32_t e) {
                return id != EDITOR || chunks(e, [&](uint16_t m, int32_t me) { return m != MATERIAL || material(me); });
            }))
            return false;
        for (size_t i = out_.materials.size(); i-- > 0;) materialIndex_[out_.materials[i].name] = uint32_t(i);
        s_.rewindToFirstChunk();
        return chunks(end, [&](uint16_t id, int32_t e) {
            return id != EDITOR || chunks(e, [&](uint16_t o, int32_t oe) { return o != OBJECT || object(oe); });
        });
    }

private:
    MeshStream& s_;
    MeshDescription& out_;
    MeshMaterialDescription* current_ = nullptr;
    // Materials by name, the first of equals, made once all are read: a
    // search of the names for every face group grows with groups x materials.
    std::unordered_map<std::string, uint32_t> materialIndex_;
    size_t triangles_ = 0;

    bool refuse(std::string why) {
        out_.refusal = std::move(why);
        return false;
    }

    int32_t left(int32_t end) const { return end - s_.position; }

    // Calls visit(identifier, end) for each chunk from the position to end
    // and goes on at the chunk's end; false for a chunk that does not fit.
    template <typename Visit>
    bool chunks(int32_t end, Visit visit) {
        while (s_.position < end) {
            int32_t chunkEnd;
            const uint16_t id = header(end, chunkEnd);
            if (chunkEnd < 0) return false;
            if (!visit(id, chunkEnd)) return false;
            s_.seekTo(chunkEnd);
        }
        return true;
    }

    // The next header inside end: its identifier, and its end in chunkEnd
    // (-1 when the header or the chunk does not fit; the identifier is then 0).
    uint16_t header(int32_t end, int32_t& chunkEnd) {
        chunkEnd = -1;
        const int32_t start = s_.position;
        if (left(end) < 6) return 0;
        const uint16_t id = s_.readChunkHeader();
        if (s_.chunkEnd - start < 6 || s_.chunkEnd > end) return 0;
        chunkEnd = s_.chunkEnd;
        return id;
    }

    // The first sub-chunk of a colour or percentage: its identifier (0 for
    // none) and end; false when it does not fit.
    bool firstSub(int32_t end, uint16_t& id, int32_t& subEnd) {
        id = 0;
        subEnd = end;
        if (s_.position == end) return true;
        id = header(end, subEnd);
        return subEnd >= 0;
    }

    // A material name: it must end inside the chunk and fit its buffer.
    bool name(std::string& text, int32_t end) {
        char buffer[kNameBuffer];
        if (!s_.readString(buffer, sizeof buffer, end)) return false;
        text = buffer;
        return true;
    }

    // Any other text: it must end inside the chunk.
    bool text(std::string& out, int32_t end) {
        out.clear();
        while (s_.position < end) {
            const char c = char(s_.readU8());
            if (c == 0) return true;
            out += c;
        }
        return false;
    }

    bool material(int32_t end) {
        current_ = nullptr;
        return chunks(end, [&](uint16_t id, int32_t e) { return property(id, e); });
    }

    bool property(uint16_t id, int32_t end) {
        if (id == MATERIAL_NAME) {
            if (out_.materials.size() >= kMaxMeshMaterials)
                return refuse("more than " + std::to_string(kMaxMeshMaterials) + " materials");
            out_.materials.emplace_back();
            current_ = &out_.materials.back();
            return name(current_->name, end);
        }
        if (id == TEXTURE_MAP) return chunks(end, [&](uint16_t m, int32_t e) { return m != MAP_NAME || mapName(e); });
        if (id == MAP_NAME) return mapName(end);
        if (!current_) return true;  // before the material's name: nothing to change
        if (id == AMBIENT || id == DIFFUSE || id == SPECULAR) {
            MeshColour& c = current_->colours[(id - AMBIENT) >> 4];
            c.set = true;
            c.rgb[0] = c.rgb[1] = c.rgb[2] = 1.0f;
            uint16_t sub;
            int32_t e;
            if (!firstSub(end, sub, e)) return false;
            if (sub == COLOUR_FLOATS) {
                if (left(e) < 12) return false;
                s_.readFloats(c.rgb, 3);
            } else if (sub == COLOUR_BYTES) {
                if (left(e) < 3) return false;
                for (float& v : c.rgb) v = float(s_.readU8() / 255.0);
            }
            return true;
        }
        if (id == SHININESS) {
            current_->shininessSet = true;
            current_->shininess = 128.0f;
            uint16_t sub;
            int32_t e;
            if (!firstSub(end, sub, e)) return false;
            if (sub == PERCENT_INT) {
                if (left(e) < 2) return false;
                current_->shininess = float(s_.readU16() * 1.28);
            } else if (sub == PERCENT_FLOAT) {
                if (left(e) < 4) return false;
                current_->shininess = s_.readFloat() * 1.28f;
            }
        }
        return true;
    }

    bool mapName(int32_t end) {
        std::string file;
        if (!text(file, end)) return false;
        if (current_) current_->textures.push_back(file);
        return true;
    }

    bool object(int32_t end) {
        std::string unused;
        if (!text(unused, end)) return false;
        RawObject raw;
        if (!chunks(end, [&](uint16_t id, int32_t e) {
                return id != TRIANGLES || chunks(e, [&](uint16_t m, int32_t me) { return mesh(raw, m, me); });
            }))
            return false;
        return finish(raw);
    }

    // Reads a u16 count of records of the size, all inside end.
    bool count(int32_t end, size_t recordSize, uint16_t& n) {
        if (left(end) < 2) return false;
        n = s_.readU16();
        return size_t(left(end)) >= n * recordSize;
    }

    bool mesh(RawObject& raw, uint16_t id, int32_t end) {
        uint16_t n;
        switch (id) {
            case VERTICES:
                if (!count(end, 12, n)) return false;
                raw.positions.resize(size_t(n) * 3);
                s_.readFloats(raw.positions.data(), 3 * n);
                return true;
            case TEX_COORDS:
                if (!count(end, 8, n)) return false;
                raw.texCoords.resize(size_t(n) * 2);
                s_.readFloats(raw.texCoords.data(), 2 * n);
                return true;
            case FACES:
                if (!count(end, 8, n)) return false;
                raw.faces.resize(size_t(n) * 3);
                for (uint16_t f = 0; f < n; ++f) {
                    s_.readU16s(&raw.faces[size_t(f) * 3], 3);
                    s_.readU16();  // edge flags
                }
                // The face groups lie inside the face list.
                return chunks(end, [&](uint16_t m, int32_t e) { return m != FACE_GROUP || group(raw, e); });
            case FACE_GROUP:
                return group(raw, end);
            default:
                return true;
        }
    }

    bool group(RawObject& raw, int32_t end) {
        RawGroup g;
        uint16_t n;
        if (!name(g.material, end) || !count(end, 2, n)) return false;
        g.faces.resize(n);
        s_.readU16s(g.faces.data(), n);
        raw.groups.push_back(std::move(g));
        return true;
    }

    int findMaterial(const std::string& name) const {
        const auto found = materialIndex_.find(name);
        return found == materialIndex_.end() ? -1 : int(found->second);
    }

    // Counts the triangles of the file; false past the limit.
    bool addTriangles(size_t n) {
        triangles_ += n;
        return triangles_ <= kMaxMeshTriangles;
    }

    bool tooManyTriangles() { return refuse("more than " + std::to_string(kMaxMeshTriangles) + " triangles"); }

    bool finish(RawObject& raw) {
        const size_t vertices = raw.positions.size() / 3, faces = raw.faces.size() / 3;
        for (uint16_t i : raw.faces)
            if (i >= vertices) return false;
        for (const RawGroup& g : raw.groups)
            for (uint16_t f : g.faces)
                if (f >= faces) return false;
        MeshObjectDescription o;
        for (const RawGroup& g : raw.groups) {
            const int m = findMaterial(g.material);
            if (m < 0) continue;
            if (!addTriangles(g.faces.size())) return tooManyTriangles();
            MeshGroupDescription d;
            d.material = uint32_t(m);
            for (uint16_t f : g.faces) d.faces.insert(d.faces.end(), &raw.faces[f * 3], &raw.faces[f * 3] + 3);
            o.groups.push_back(std::move(d));
        }
        if (raw.groups.empty()) {
            const int m = findMaterial(kDefaultMaterial);
            if (m < 0) return true;  // not built
            if (!addTriangles(faces)) return tooManyTriangles();
            o.groups.push_back({uint32_t(m), raw.faces});
        }
        raw.texCoords.resize(vertices * 2);  // too few are padded with zeros
        o.positions = std::move(raw.positions);
        o.texCoords = std::move(raw.texCoords);
        o.normalFaces = std::move(raw.faces);  // smooth across the groups
        out_.objects.push_back(std::move(o));
        return true;
    }
};

}  // namespace

bool read3ds(MeshStream& stream, MeshDescription& out) {
    out = MeshDescription();
    return Reader(stream, out).read();
}
