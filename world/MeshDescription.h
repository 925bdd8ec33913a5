// Static meshes as the 3DS and OBJ/MTL readers find them, before anything is
// built: materials by index, objects of positions and texture coordinates
// with faces in material groups. Every index of a description that a reader
// gives lies within its arrays.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MeshStream;

struct MeshColour {
    bool set = false;  // only the red, green and blue are given
    float rgb[3] = {0, 0, 0};
};

struct MeshMaterialDescription {
    enum { AMBIENT, DIFFUSE, SPECULAR, EMISSION };
    std::string name;
    MeshColour colours[4];
    bool alphaSet = false;  // the alpha of all four colours
    float alpha = 1.0f;
    bool shininessSet = false;
    float shininess = 0.0f;
    // Picture names in file order; the last that loads wins.
    std::vector<std::string> textures, secondTextures, bumpTextures;
};

struct MeshGroupDescription {
    uint32_t material = 0;
    std::vector<uint16_t> faces;  // three vertex indices a triangle
};

struct MeshObjectDescription {
    std::vector<float> positions;  // three a vertex
    std::vector<float> texCoords;  // two a vertex, or none
    std::vector<float> normals;    // three a vertex, or none
    // Without normals: the faces they are computed from, all at once; when
    // empty, each group's own faces in turn as its shape is made.
    std::vector<uint16_t> normalFaces;
    std::vector<MeshGroupDescription> groups;

    uint32_t vertexCount() const { return uint32_t(positions.size() / 3); }
};

struct MeshDescription {
    std::vector<MeshMaterialDescription> materials;
    std::vector<MeshObjectDescription> objects;
    // Why a reader refused the file when it passed one of the limits below.
    std::string refusal;
};

// The most vertices one array may have: indices are 16 bits.
constexpr uint32_t kMaxMeshVertices = 65536;
// What a file may hold, so that its load stays within a few hundred
// megabytes and a couple of seconds whatever its counts say: the triangles
// of all its objects (the strips of four times the vertices of a full
// array), the materials, and the corners of one OBJ face.
constexpr uint32_t kMaxMeshTriangles = 1u << 18;
constexpr uint32_t kMaxMeshMaterials = 1u << 16;
constexpr uint32_t kMaxFaceCorners = 1024;

// The 3DS chunk layout over the stream's bytes. False for a bad file; the
// description is then unspecified.
bool read3ds(MeshStream& stream, MeshDescription& out);

// The OBJ text; readLibrary gives the bytes of a material library by name
// (empty when there is none), asked once for each name whatever its case.
// False for a bad file.
using MeshLibraryReader = std::function<std::vector<uint8_t>(const std::string& name)>;
bool readObj(const uint8_t* data, size_t size, const MeshLibraryReader& readLibrary, MeshDescription& out);
// MTL text: appends its materials; false when that would pass
// kMaxMeshMaterials (the materials up to it are kept).
bool readMtl(const uint8_t* data, size_t size, std::vector<MeshMaterialDescription>& materials);
