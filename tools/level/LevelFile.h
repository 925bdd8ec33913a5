// A level as its file holds it: one array per record kind, fields as stored in
// the 17-lump layout (file axes, z up). The writers turn it into bytes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace level {

// Contents bits of a texture record. The engine's collision takes a brush as
// solid when its contents AND kContentsCollisionMask is not 0.
constexpr int32_t kContentsSolid = 0x1;
constexpr int32_t kContentsLava = 0x8;
constexpr int32_t kContentsWater = 0x20;
constexpr int32_t kContentsPlayerClip = 0x10000;
constexpr int32_t kContentsCollisionMask = 0x2010003;

// Surface bits: a no-draw surface makes no faces.
constexpr int32_t kSurfaceSky = 0x4;
constexpr int32_t kSurfaceNoDraw = 0x80;

constexpr int kLightmapSide = 128;
constexpr int kLightmapBytes = kLightmapSide * kLightmapSide * 3;

enum FaceType : int32_t { kFacePolygon = 1, kFacePatch = 2, kFaceMesh = 3, kFaceBillboard = 4 };

struct TextureRecord {
    char name[64] = {};
    int32_t surfaceFlags = 0;
    int32_t contents = 0;
};

struct PlaneRecord {
    float normal[3] = {0, 0, 0};
    float dist = 0;
};

// A negative child c is leaf -(c + 1).
struct NodeRecord {
    int32_t plane = 0;
    int32_t children[2] = {0, 0};
    int32_t mins[3] = {0, 0, 0};
    int32_t maxs[3] = {0, 0, 0};
};

struct LeafRecord {
    int32_t cluster = -1;
    int32_t area = 0;
    int32_t mins[3] = {0, 0, 0};
    int32_t maxs[3] = {0, 0, 0};
    int32_t firstLeafFace = 0;
    int32_t leafFaceCount = 0;
    int32_t firstLeafBrush = 0;
    int32_t leafBrushCount = 0;
};

struct ModelRecord {
    float mins[3] = {0, 0, 0};
    float maxs[3] = {0, 0, 0};
    int32_t firstFace = 0;
    int32_t faceCount = 0;
    int32_t firstBrush = 0;
    int32_t brushCount = 0;
};

struct BrushRecord {
    int32_t firstSide = 0;
    int32_t sideCount = 0;
    int32_t texture = 0;
};

struct BrushSideRecord {
    int32_t plane = 0;
    int32_t texture = 0;
};

struct VertexRecord {
    float position[3] = {0, 0, 0};
    float texCoord[2] = {0, 0};
    float lightmapCoord[2] = {0, 0};
    float normal[3] = {0, 0, 0};
    uint8_t colour[4] = {255, 255, 255, 255};
};

struct EffectRecord {
    char name[64] = {};
    int32_t brush = -1;
    int32_t visibleSide = -1;
};

struct FaceRecord {
    int32_t texture = 0;
    int32_t effect = -1;
    int32_t type = kFacePolygon;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
    int32_t lightmap = -1;
    int32_t lightmapStart[2] = {0, 0};
    int32_t lightmapSize[2] = {0, 0};
    float lightmapOrigin[3] = {0, 0, 0};
    float lightmapVecs[2][3] = {{0, 0, 0}, {0, 0, 0}};
    float normal[3] = {0, 0, 0};
    int32_t patchSize[2] = {0, 0};
};

// 128 x 128 RGB pixels, first row first.
using LightmapRecord = std::array<uint8_t, kLightmapBytes>;

// Direction bytes index the engine's unit-normal table (polar, azimuth).
struct LightVolumeRecord {
    uint8_t ambient[3] = {0, 0, 0};
    uint8_t directed[3] = {0, 0, 0};
    uint8_t direction[2] = {0, 0};
};

// Row v, bit j set: cluster j is visible from cluster v. Empty bits: no data.
struct Visibility {
    int32_t clusterCount = 0;
    int32_t bytesPerCluster = 0;
    std::vector<uint8_t> bits;
};

struct LevelFile {
    std::string entities;
    std::vector<TextureRecord> textures;
    std::vector<PlaneRecord> planes;
    std::vector<NodeRecord> nodes;
    std::vector<LeafRecord> leaves;
    std::vector<int32_t> leafFaces;
    std::vector<int32_t> leafBrushes;
    std::vector<ModelRecord> models;
    std::vector<BrushRecord> brushes;
    std::vector<BrushSideRecord> brushSides;
    std::vector<VertexRecord> vertices;
    std::vector<int32_t> indices;
    std::vector<EffectRecord> effects;
    std::vector<FaceRecord> faces;
    std::vector<LightmapRecord> lightmaps;
    std::vector<LightVolumeRecord> lightVolumes;
    Visibility visibility;
};

}  // namespace level
