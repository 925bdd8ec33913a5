/*
 * Turns mesh and material descriptions into OBJ and MTL text by appending line after line to one
 * string. Indices, names and extra lines go out as given, without a check, so a caller can also
 * describe files that a reader should refuse.
 */
#include "tools/mesh/ObjFile.h"

#include <cstdio>

namespace meshwriter {

namespace {

// Six significant digits, so large or fine values are rounded: 1234567 is written as 1.23457e+06.
std::string number(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(f));
    return text;
}

// Puts a space before each value, so the result joins straight onto a keyword such as "v" or "Kd".
template <size_t N>
std::string numbers(const std::array<float, N>& values) {
    std::string s;
    for (float f : values) s += " " + number(f);
    return s;
}

// The four forms are 5, 5/2, 5//3 and 5/2/3; the double slash keeps a normal from being read as a
// texture coordinate.
std::string corner(const ObjCorner& c) {
    std::string s = std::to_string(c.v);
    if (c.vt) s += "/" + std::to_string(c.vt);
    if (c.vn) s += (c.vt ? "/" : "//") + std::to_string(c.vn);
    if (!c.vt && !c.vn && c.trailingSlashes) s += "//";
    return s;
}

}  // namespace

std::string writeObj(const ObjFile& f) {
    std::string out = "# written by meshwriter" + f.lineEnd;
    for (const std::string& line : f.extraLines) out += line + f.lineEnd;
    if (!f.mtllib.empty()) out += "mtllib " + f.mtllib + f.lineEnd;
    for (const auto& p : f.positions) out += "v" + numbers(p) + f.lineEnd;
    for (const auto& t : f.texCoords) out += "vt" + numbers(t) + f.lineEnd;
    for (const auto& n : f.normals) out += "vn" + numbers(n) + f.lineEnd;
    // Starts empty, so leading faces without a material get no usemtl line. Materials "", "a",
    // "a", "" give two lines, the second with no name.
    std::string material;
    for (const ObjFace& face : f.faces) {
        if (face.material != material) out += "usemtl " + face.material + f.lineEnd;
        material = face.material;
        out += "f";
        for (const ObjCorner& c : face.corners) out += " " + corner(c);
        out += f.lineEnd;
    }
    return out;
}

std::string writeMtl(const std::vector<MtlMaterial>& materials, const std::string& end) {
    std::string out = "# written by meshwriter" + end;
    for (const MtlMaterial& m : materials) {
        out += "newmtl " + m.name + end;
        const std::pair<const char*, const std::optional<std::array<float, 3>>*> colours[] = {
            {"Ka", &m.ka}, {"Kd", &m.kd}, {"Ks", &m.ks}, {"Ke", &m.ke}};
        // Tests whether the colour is set, not its value, so black is still written.
        for (const auto& [key, colour] : colours)
            if (*colour) out += std::string(key) + numbers(**colour) + end;
        if (m.ns) out += "Ns " + number(*m.ns) + end;
        if (m.d) out += "d " + number(*m.d) + end;
        if (!m.mapKd.empty()) out += "map_Kd " + m.mapKd + end;
        if (!m.mapKs.empty()) out += "map_Ks " + m.mapKs + end;
        if (!m.mapBump.empty()) out += "map_Bump " + m.mapBump + end;
    }
    return out;
}

ObjFace objFace(std::initializer_list<int> positions, const std::string& material) {
    ObjFace f;
    f.material = material;
    for (int p : positions) f.corners.push_back({p, 0, 0, false});
    return f;
}

}  // namespace meshwriter
