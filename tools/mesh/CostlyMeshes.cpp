/*
 * Builds small mesh packages whose loading cost can grow far beyond their size when a reader
 * repeats work. Each maker assembles OBJ text or a 3DS structure in memory and returns it with a
 * label, the main file's name and the packed files. The list at the end holds functions instead of
 * finished packages, so each input is built only when its maker is called.
 */
#include "tools/mesh/CostlyMeshes.h"

#include <cstdint>
#include <random>

#include "tools/fixtures/ImageFixtures.h"
#include "tools/mesh/ObjFile.h"
#include "tools/mesh/ThreeDsFile.h"

namespace meshwriter {

namespace {

std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A plain grey picture: large once decoded, a few bytes deflated.
fixtures::ZipEntry picture(int size) {
    return {"big.tga",
            fixtures::makeTgaTrueColour(size, size, 24, std::vector<uint8_t>(size_t(size) * size_t(size) * 3, 128)),
            true};
}

std::string materialName(int k) { return "m" + std::to_string(k); }

}  // namespace

CostlyMesh repeatedLibraries(int lines, int materials) {
    std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // The spellings differ only in case and only one library is packed, so a reader that remembers
    // libraries by exact spelling still takes the same file for three. With 3000 lines and 2000
    // materials, reading it for every line means 6,000,000 definitions.
    const char* names[] = {"lib.mtl", "LIB.mtl", "Lib.MTL"};
    for (int k = 0; k < lines; ++k) obj += std::string("mtllib ") + names[k % 3] + "\n";
    obj += "usemtl m0\nf 1 2 3\n";
    std::string mtl;
    for (int k = 0; k < materials; ++k) mtl += "newmtl " + materialName(k) + "\nKd 1 0 0\n";
    return {"repeated libraries", "m.obj", {{"m.obj", bytes(obj), true}, {"lib.mtl", bytes(mtl), true}}};
}

CostlyMesh sharedPictureObj(int materials, int mentions, int pictureSize) {
    std::string obj = "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n";
    std::string mtl;
    for (int k = 0; k < materials; ++k) {
        obj += "usemtl " + materialName(k) + "\nf 1/1 2/1 3/1\n";
        mtl += "newmtl " + materialName(k) + "\n";
        // Every mention names the same picture: 40 materials with 4 mentions of 3 maps make 480
        // references to an image of about 3 MB decoded.
        for (int n = 0; n < mentions; ++n) mtl += "map_Kd big.tga\nmap_Ks big.tga\nmap_Bump big.tga\n";
    }
    return {"one picture, OBJ",
            "m.obj",
            {{"m.obj", bytes(obj), true}, {"lib.mtl", bytes(mtl), true}, picture(pictureSize)}};
}

CostlyMesh sharedPicture3ds(int materials, int pictureSize) {
    TdsFile f = sampleTds(materialName(0));
    for (int k = 1; k < materials; ++k) {
        TdsMaterial m;
        m.name = materialName(k);
        m.map = "big.tga";
        f.materials.push_back(m);
    }
    f.materials[0].map = "big.tga";
    // The sample already supplies material 0, so both loops start at 1. Each added group lists
    // face 0 again, so that every material is in use without more geometry.
    for (int k = 1; k < materials; ++k) f.objects[0].groups.push_back({materialName(k), {0}});
    return {"one picture, 3DS", "m.3ds", {{"m.3ds", write3ds(f), true}, picture(pictureSize)}};
}

CostlyMesh longFace(int corners) {
    std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    // Each corner takes two characters and the line end one, so the text is allocated once; at
    // 24,000,000 corners that spares copying up to 48 MB during growth.
    obj.reserve(obj.size() + size_t(corners) * 2 + 1);
    for (int k = 0; k < corners; ++k) obj += k % 3 == 0 ? " 1" : k % 3 == 1 ? " 2" : " 3";
    obj += "\n";
    return {"one long face", "m.obj", {{"m.obj", bytes(obj), true}}};
}

CostlyMesh manyFaceGroups(int materials, int groups) {
    TdsFile f;
    for (int k = 0; k < materials; ++k) {
        TdsMaterial m;
        m.name = materialName(k);
        f.materials.push_back(m);
    }
    TdsObject o;
    o.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    o.faces = {{0, 1, 2}};
    // Groups name the materials from last to first, so with 30000 of each, a search by name from
    // the front makes 30000 comparisons for group 0 and about 450 million in all. materials must
    // not be 0 when there are groups, because of the remainder.
    for (int g = 0; g < groups; ++g) o.groups.push_back({materialName(materials - 1 - g % materials), {0}});
    f.objects.push_back(o);
    return {"many face groups", "m.3ds", {{"m.3ds", write3ds(f), true}}};
}

CostlyMesh scatteredFaces(int faces) {
    // The fixed seed lets repeated runs of one build produce the same mesh.
    std::mt19937 random(44);
    std::string obj;
    for (int k = 0; k < faces; ++k) obj += "v 0 0 0\n";
    // OBJ counts vertices from 1, so both ends of the range are valid; faces must be at least 1.
    // Neighbouring faces draw corners from all over the vertex list.
    std::uniform_int_distribution<int> corner(1, faces);
    for (int k = 0; k < faces; ++k)
        obj += "f " + std::to_string(corner(random)) + " " + std::to_string(corner(random)) + " " +
               std::to_string(corner(random)) + "\n";
    return {"scattered faces", "m.obj", {{"m.obj", bytes(obj), true}}};
}

std::vector<CostlyMeshMaker> costlyMeshes() {
    return {
        {"repeated libraries", [] { return repeatedLibraries(3000, 2000); }},
        {"one picture, OBJ", [] { return sharedPictureObj(40, 4, 1024); }},
        {"one picture, 3DS", [] { return sharedPicture3ds(100, 1024); }},
        {"one long face", [] { return longFace(24'000'000); }},
        {"many face groups", [] { return manyFaceGroups(30000, 30000); }},
        {"scattered faces", [] { return scatteredFaces(65535); }},
    };
}

}  // namespace meshwriter
