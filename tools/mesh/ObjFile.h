// Writes OBJ text and MTL material libraries from descriptions in code, with
// the line end, the form of each corner and lines of any text as knobs.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace meshwriter {

// Indices as written: 0 leaves the texture coordinate or normal out.
struct ObjCorner {
    int v = 0, vt = 0, vn = 0;
    bool trailingSlashes = false;  // "v//" for a corner of a position only
};

struct ObjFace {
    std::vector<ObjCorner> corners;
    std::string material;  // a "usemtl " line before the face when it differs from the last one's
};

struct ObjFile {
    std::string mtllib;  // no line when empty
    std::vector<std::array<float, 3>> positions, normals;
    std::vector<std::array<float, 2>> texCoords;
    std::vector<ObjFace> faces;
    std::vector<std::string> extraLines;  // after the header comment, as they stand
    std::string lineEnd = "\n";
};

struct MtlMaterial {
    std::string name;
    std::optional<std::array<float, 3>> ka, kd, ks, ke;
    std::optional<float> ns, d;
    std::string mapKd, mapKs, mapBump;  // no line when empty
};

std::string writeObj(const ObjFile& file);
std::string writeMtl(const std::vector<MtlMaterial>& materials, const std::string& lineEnd = "\n");

// Faces of positions only: corners written 1, 2, 3 (or "1//" with trailingSlashes).
ObjFace objFace(std::initializer_list<int> positions, const std::string& material = "");

}  // namespace meshwriter
