// The OBJ text and its MTL material libraries. Lines end at CR, LF or both;
// a face's corners are read one by one, whatever form each takes, and a face
// of n corners becomes a fan of n - 2 triangles. Indices count from 1, or
// back from the last one read when negative; a face with any corner out of
// range is dropped.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "world/MeshDescription.h"

namespace {

// Calls line(text) for each non-empty line.
template <typename Line>
void forEachLine(const uint8_t* data, size_t size, Line line) {
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (p < end) {
        const char* stop = p;
        while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
        if (stop > p) line(std::string(p, stop));
        p = stop + 1;
    }
}

bool startsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The first word from offset on, without the blanks before it.
std::string word(const std::string& line, size_t offset) {
    size_t b = offset;
    while (b < line.size() && blank(line[b])) ++b;
    size_t e = b;
    while (e < line.size() && !blank(line[e])) ++e;
    return line.substr(b, e - b);
}

// Up to n floats from offset on; those missing keep their value.
void floats(const std::string& line, size_t offset, float* out, int n) {
    if (offset > line.size()) return;
    const char* p = line.c_str() + offset;
    for (int i = 0; i < n; ++i) {
        char* next;
        const float v = std::strtof(p, &next);
        if (next == p) return;
        out[i] = v;
        p = next;
    }
}

void colour(const std::string& line, MeshColour& c) {
    floats(line, 3, c.rgb, 3);
    c.set = true;
}

// 1-based once resolved; a texture coordinate or normal not given is 0, one
// out of range -1.
struct Corner {
    long p = 0, t = 0, n = 0;
};

// Reads an index of the token at p (moving p on); false when there is none.
bool index(const char*& p, long& out) {
    char* next;
    errno = 0;
    const long v = std::strtol(p, &next, 10);
    if (next == p || errno || (*next && *next != '/')) return false;
    out = v;
    p = next;
    return true;
}

// Forms v, v/vt, v//vn, v/vt/vn and v//; false for anything else.
bool parseCorner(const std::string& token, Corner& c) {
    const char* p = token.c_str();
    if (!index(p, c.p)) return false;
    if (*p == 0) return true;
    ++p;  // the first '/'
    if (*p != '/' && *p != 0 && (!index(p, c.t) || c.t == 0)) return false;
    if (*p == 0) return true;
    ++p;  // the second '/'
    if (*p != 0 && (!index(p, c.n) || c.n == 0)) return false;
    return *p == 0;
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
    std::vector<Corner> corners;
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

void readMtl(const uint8_t* data, size_t size, std::vector<MeshMaterialDescription>& materials) {
    MeshMaterialDescription* m = nullptr;
    forEachLine(data, size, [&](const std::string& line) {
        if (startsWith(line, "newmtl ")) {
            materials.emplace_back();
            m = &materials.back();
            m->name = word(line, 7);
        } else if (!m) {
            return;  // nothing to change before the first material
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
    });
}

bool readObj(const uint8_t* data, size_t size, const MeshLibraryReader& readLibrary, MeshDescription& out) {
    out = MeshDescription();
    // Group 0 holds the faces before any "usemtl " and those of unknown names.
    out.materials.emplace_back();
    forEachLine(data, size, [&](const std::string& line) {
        if (!startsWith(line, "mtllib ") || !readLibrary) return;
        const std::vector<uint8_t> text = readLibrary(word(line, 7));
        readMtl(text.data(), text.size(), out.materials);
    });
    std::unordered_map<std::string, uint32_t> groupOf;
    for (size_t i = out.materials.size(); i-- > 1;) groupOf[out.materials[i].name] = uint32_t(i);  // the first wins

    std::vector<float> positions, texCoords, normals;
    std::vector<Face> faces;
    uint32_t group = 0;
    forEachLine(data, size, [&](const std::string& line) {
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
        } else if (line.size() > 1 && line[0] == 'f' && blank(line[1])) {
            Face f{group, {}};
            for (size_t at = 2;;) {
                while (at < line.size() && blank(line[at])) ++at;
                if (at == line.size()) break;
                const size_t start = at;
                while (at < line.size() && !blank(line[at])) ++at;
                const std::string token = line.substr(start, at - start);
                Corner c;
                if (!parseCorner(token, c)) return;
                c.p = resolve(c.p, positions.size() / 3);
                c.t = resolve(c.t, texCoords.size() / 2);
                c.n = resolve(c.n, normals.size() / 3);
                f.corners.push_back(c);
            }
            if (f.corners.size() >= 3) faces.push_back(std::move(f));
        }
    });

    const long P = long(positions.size() / 3), T = long(texCoords.size() / 2), N = long(normals.size() / 3);
    const bool combine = T > 0 || N > 0;
    if (!combine && P > long(kMaxMeshVertices)) return false;
    std::vector<MeshGroupDescription> groups(out.materials.size());
    for (size_t g = 0; g < groups.size(); ++g) groups[g].material = uint32_t(g);
    std::unordered_map<CornerKey, uint16_t, CornerHash> combinations;
    std::vector<CornerKey> order;
    std::vector<uint16_t> corners;
    for (const Face& f : faces) {
        corners.clear();
        bool inRange = true;
        for (const Corner& c : f.corners) {
            // A corner without a texture coordinate or normal takes zeros.
            inRange = inRange && c.p >= 1 && c.p <= P && (c.t == 0 || (c.t >= 1 && c.t <= T)) &&
                      (c.n == 0 || (c.n >= 1 && c.n <= N));
        }
        if (!inRange) continue;
        for (const Corner& c : f.corners) {
            if (!combine) {
                corners.push_back(uint16_t(c.p - 1));
                continue;
            }
            const CornerKey key{c.p, c.t, c.n};
            auto found = combinations.find(key);
            if (found == combinations.end()) {
                if (order.size() >= kMaxMeshVertices) return false;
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
