// The OBJ text and its MTL material libraries. Lines end at CR, LF or both;
// a face's corners are read one by one, whatever form each takes, and a face
// of n corners becomes a fan of n - 2 triangles. Indices count from 1, or
// back from the last one read when negative; a face with any corner out of
// range is dropped.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "world/MeshDescription.h"

namespace {

struct Line {
    const char* text;  // ends with a 0
    size_t size;
};

// The text split in place at CR and LF; a 0 byte inside a line is a blank.
class Lines {
public:
    Lines(const uint8_t* data, size_t size) : text_(data, data + size) {
        for (char& c : text_) c = c == 0 ? ' ' : c == '\n' || c == '\r' ? 0 : c;
        text_.push_back(0);
    }

    // Calls line(Line) for each non-empty line while it gives true; false
    // when a line stopped the walk.
    template <typename Visit>
    bool forEach(Visit line) const {
        const char* p = text_.data();
        const char* end = p + text_.size() - 1;
        while (p < end) {
            const size_t n = std::strlen(p);
            if (n && !line(Line{p, n})) return false;
            p += n + 1;
        }
        return true;
    }

private:
    std::vector<char> text_;
};

bool startsWith(const Line& line, const char* prefix) {
    return std::strncmp(line.text, prefix, std::strlen(prefix)) == 0;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The first word from offset on, without the blanks before it.
std::string word(const Line& line, size_t offset) {
    size_t b = std::min(offset, line.size);
    while (b < line.size && blank(line.text[b])) ++b;
    size_t e = b;
    while (e < line.size && !blank(line.text[e])) ++e;
    return std::string(line.text + b, line.text + e);
}

// Up to n floats from offset on; those missing keep their value.
void floats(const Line& line, size_t offset, float* out, int n) {
    if (offset > line.size) return;
    const char* p = line.text + offset;
    for (int i = 0; i < n; ++i) {
        char* next;
        const float v = std::strtof(p, &next);
        if (next == p) return;
        out[i] = v;
        p = next;
    }
}

void colour(const Line& line, MeshColour& c) {
    floats(line, 3, c.rgb, 3);
    c.set = true;
}

// 1-based once resolved; a texture coordinate or normal not given is 0, one
// out of range -1.
struct Corner {
    long p = 0, t = 0, n = 0;
};

bool endOfToken(char c) { return c == 0 || blank(c); }

// Reads an index at p, moving p past it; false when there is none.
bool index(const char*& p, long& out) {
    char* next;
    errno = 0;
    const long v = std::strtol(p, &next, 10);
    if (next == p || errno || (*next != '/' && !endOfToken(*next))) return false;
    out = v;
    p = next;
    return true;
}

// Forms v, v/vt, v//vn, v/vt/vn and v// at p, moving p past the corner;
// false for anything else.
bool parseCorner(const char*& p, Corner& c) {
    if (!index(p, c.p)) return false;
    if (*p == '/') {
        ++p;
        if (*p != '/' && !endOfToken(*p) && (!index(p, c.t) || c.t == 0)) return false;
        if (*p == '/') {
            ++p;
            if (!endOfToken(*p) && (!index(p, c.n) || c.n == 0)) return false;
        }
    }
    return endOfToken(*p);
}

// A positive index stands; a negative one counts back from the count so far
// (-1 when it reaches past the first).
long resolve(long i, size_t soFar) {
    if (i >= 0) return i;
    const long r = long(soFar) + i + 1;
    return r >= 1 ? r : -1;
}

struct Face {
    uint32_t group;
    size_t first, count;  // in the list of all corners
};

struct CornerKey {
    long p, t, n;
    bool operator==(const CornerKey& o) const { return p == o.p && t == o.t && n == o.n; }
};
struct CornerHash {
    size_t operator()(const CornerKey& k) const {
        return std::hash<long>()(k.p) ^ std::hash<long>()(k.t) * 0x9E3779B1u ^ std::hash<long>()(k.n) * 0x85EBCA77u;
    }
};

}  // namespace

bool readMtl(const uint8_t* data, size_t size, std::vector<MeshMaterialDescription>& materials) {
    MeshMaterialDescription* m = nullptr;
    return Lines(data, size).forEach([&](const Line& line) {
        if (startsWith(line, "newmtl ")) {
            if (materials.size() >= kMaxMeshMaterials) return false;
            materials.emplace_back();
            m = &materials.back();
            m->name = word(line, 7);
        } else if (!m) {
            return true;  // nothing to change before the first material
        } else if (startsWith(line, "Ka")) {
            colour(line, m->colours[MeshMaterialDescription::AMBIENT]);
        } else if (startsWith(line, "Kd")) {
            colour(line, m->colours[MeshMaterialDescription::DIFFUSE]);
        } else if (startsWith(line, "Ks")) {
            colour(line, m->colours[MeshMaterialDescription::SPECULAR]);
        } else if (startsWith(line, "Ke")) {
            colour(line, m->colours[MeshMaterialDescription::EMISSION]);
        } else if (startsWith(line, "Ns")) {
            m->shininessSet = true;
            floats(line, 3, &m->shininess, 1);
        } else if (startsWith(line, "d ")) {
            m->alphaSet = true;
            floats(line, 2, &m->alpha, 1);
        } else if (startsWith(line, "map_Kd ")) {
            m->textures.push_back(word(line, 7));
        } else if (startsWith(line, "map_Ks ")) {
            m->secondTextures.push_back(word(line, 7));
        } else if (startsWith(line, "map_Bump ")) {
            m->bumpTextures.push_back(word(line, 9));
        }
        return true;
    });
}

bool readObj(const uint8_t* data, size_t size, const MeshLibraryReader& readLibrary, MeshDescription& out) {
    out = MeshDescription();
    // Group 0 holds the faces before any "usemtl " and those of unknown names.
    out.materials.emplace_back();
    const Lines lines(data, size);
    // A library named again, in any case (the archive finds names without
    // regard to it), would only add its materials again.
    std::unordered_set<std::string> libraries;
    const bool librariesFit = lines.forEach([&](const Line& line) {
        if (!startsWith(line, "mtllib ") || !readLibrary) return true;
        const std::string name = word(line, 7);
        std::string folded = name;
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (!libraries.insert(folded).second) return true;
        const std::vector<uint8_t> text = readLibrary(name);
        return readMtl(text.data(), text.size(), out.materials);
    });
    if (!librariesFit) {
        out.refusal = "more than " + std::to_string(kMaxMeshMaterials) + " materials";
        return false;
    }
    std::unordered_map<std::string, uint32_t> groupOf;
    for (size_t i = out.materials.size(); i-- > 1;) groupOf[out.materials[i].name] = uint32_t(i);  // the first wins

    std::vector<float> positions, texCoords, normals;
    std::vector<Face> faces;
    std::vector<Corner> all;
    uint32_t group = 0;
    size_t triangleCount = 0;
    const bool fits = lines.forEach([&](const Line& line) {
        if (startsWith(line, "v ")) {
            float v[3] = {0, 0, 0};
            floats(line, 2, v, 3);
            positions.insert(positions.end(), v, v + 3);
        } else if (startsWith(line, "vt")) {
            float v[2] = {0, 0};
            floats(line, 3, v, 2);
            texCoords.insert(texCoords.end(), v, v + 2);
        } else if (startsWith(line, "vn")) {
            float v[3] = {0, 0, 0};
            floats(line, 3, v, 3);
            normals.insert(normals.end(), v, v + 3);
        } else if (startsWith(line, "usemtl ")) {
            const auto found = groupOf.find(word(line, 7));
            group = found == groupOf.end() ? 0 : found->second;
        } else if (line.text[0] == 'f' && blank(line.text[1])) {
            const size_t first = all.size();
            for (const char* p = line.text + 2;;) {
                while (blank(*p)) ++p;
                if (!*p) break;
                if (all.size() - first >= kMaxFaceCorners) {
                    out.refusal = "a face of more than " + std::to_string(kMaxFaceCorners) + " corners";
                    return false;
                }
                Corner c;
                if (!parseCorner(p, c)) {
                    all.resize(first);
                    return true;
                }
                c.p = resolve(c.p, positions.size() / 3);
                c.t = resolve(c.t, texCoords.size() / 2);
                c.n = resolve(c.n, normals.size() / 3);
                all.push_back(c);
            }
            if (all.size() - first >= 3) {
                faces.push_back({group, first, all.size() - first});
                triangleCount += all.size() - first - 2;
                if (triangleCount > kMaxMeshTriangles) {
                    out.refusal = "more than " + std::to_string(kMaxMeshTriangles) + " triangles";
                    return false;
                }
            } else {
                all.resize(first);
            }
        }
        return true;
    });
    if (!fits) return false;

    const long P = long(positions.size() / 3), T = long(texCoords.size() / 2), N = long(normals.size() / 3);
    const bool combine = T > 0 || N > 0;
    const std::string tooManyVertices = "more than " + std::to_string(kMaxMeshVertices) + " vertices";
    if (!combine && P > long(kMaxMeshVertices)) {
        out.refusal = tooManyVertices;
        return false;
    }
    std::vector<MeshGroupDescription> groups(out.materials.size());
    for (size_t g = 0; g < groups.size(); ++g) groups[g].material = uint32_t(g);
    std::unordered_map<CornerKey, uint16_t, CornerHash> combinations;
    std::vector<CornerKey> order;
    std::vector<uint16_t> corners;
    for (const Face& f : faces) {
        corners.clear();
        bool inRange = true;
        const Corner* begin = &all[f.first];
        const Corner* end = begin + f.count;
        for (const Corner* c = begin; c != end; ++c) {
            // A corner without a texture coordinate or normal takes zeros.
            inRange = inRange && c->p >= 1 && c->p <= P && (c->t == 0 || (c->t >= 1 && c->t <= T)) &&
                      (c->n == 0 || (c->n >= 1 && c->n <= N));
        }
        if (!inRange) continue;
        for (const Corner* c = begin; c != end; ++c) {
            if (!combine) {
                corners.push_back(uint16_t(c->p - 1));
                continue;
            }
            const CornerKey key{c->p, c->t, c->n};
            auto found = combinations.find(key);
            if (found == combinations.end()) {
                if (order.size() >= kMaxMeshVertices) {
                    out.refusal = tooManyVertices;
                    return false;
                }
                found = combinations.emplace(key, uint16_t(order.size())).first;
                order.push_back(key);
            }
            corners.push_back(found->second);
        }
        std::vector<uint16_t>& into = groups[f.group].faces;
        for (size_t k = 1; k + 1 < corners.size(); ++k)
            into.insert(into.end(), {corners[0], corners[k], corners[k + 1]});
    }

    MeshObjectDescription o;
    if (!combine) {
        o.positions = std::move(positions);
    } else {
        o.positions.reserve(order.size() * 3);
        if (T > 0) o.texCoords.reserve(order.size() * 2);
        if (N > 0) o.normals.reserve(order.size() * 3);
        for (const CornerKey& k : order) {
            o.positions.insert(o.positions.end(), &positions[size_t(k.p - 1) * 3], &positions[size_t(k.p - 1) * 3] + 3);
            if (T > 0) {
                const float* t = k.t ? &texCoords[size_t(k.t - 1) * 2] : nullptr;
                o.texCoords.insert(o.texCoords.end(), {t ? t[0] : 0.0f, t ? t[1] : 0.0f});
            }
            if (N > 0) {
                const float* n = k.n ? &normals[size_t(k.n - 1) * 3] : nullptr;
                o.normals.insert(o.normals.end(), {n ? n[0] : 0.0f, n ? n[1] : 0.0f, n ? n[2] : 0.0f});
            }
        }
    }
    o.groups = std::move(groups);
    out.objects.push_back(std::move(o));
    return true;
}
