// Writes files of the 3DS chunk layout from a description in code. The
// description becomes a tree of chunks that a test may change before it is
// written: a chunk's stored length, its bytes, the order of its children,
// so that each check of the reader has a file.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace meshwriter {

struct Chunk {
    uint16_t id = 0;
    std::vector<uint8_t> data;  // before the children
    std::vector<Chunk> children;
    std::optional<uint32_t> length;  // stored instead of the true length
};

struct TdsColour {
    float rgb[3] = {1, 1, 1};
    uint16_t form = 0x0011;  // 0x0011 bytes, 0x0010 floats; any other id writes three bytes under it
};

struct TdsMaterial {
    std::string name;
    std::optional<TdsColour> ambient, diffuse, specular;
    std::optional<float> shininess;  // percent
    uint16_t percentForm = 0x0030;   // 0x0030 integer, 0x0031 float; any other id writes a u16 under it
    std::string map;                 // none when empty
};

struct TdsGroup {
    std::string material;
    std::vector<uint16_t> faces;
};

struct TdsObject {
    std::string name = "object";
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 2>> texCoords;  // no chunk when empty
    std::vector<std::array<uint16_t, 3>> faces;
    std::vector<TdsGroup> groups;
    bool groupsInFaceList = true;  // else beside it in the mesh chunk
};

struct TdsFile {
    std::vector<TdsMaterial> materials;
    std::vector<TdsObject> objects;
};

Chunk materialChunk(const TdsMaterial& material);
Chunk objectChunk(const TdsObject& object);
// The main chunk: a version chunk, then the editor chunk of materials and objects.
Chunk tdsChunks(const TdsFile& file);

std::vector<uint8_t> writeChunk(const Chunk& chunk);
inline std::vector<uint8_t> write3ds(const TdsFile& file) { return writeChunk(tdsChunks(file)); }

// The nth chunk of the identifier in the tree, depth first; null when none.
Chunk* findChunk(Chunk& root, uint16_t id, int nth = 0);
// Overwrites the little-endian u16 at the offset of the chunk's bytes.
void setU16(Chunk& chunk, size_t offset, uint16_t value);

// A textured quad (two triangles) in one material group of a material with
// the name; the quad spans x and z from -1 to 1.
TdsFile sampleTds(const std::string& material);

}  // namespace meshwriter
