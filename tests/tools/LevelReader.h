// An independent reader of both level layouts for the writer's tests: it
// parses the bytes as the engine's loader lays them out (converting to world
// axes where the loader does), checks every count, offset and index, and
// answers point and trace queries by the engine's collision rules.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testlevel {

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 v3(double x, double y, double z) { return {float(x), float(y), float(z)}; }

struct Plane {
    V3 normal;  // world axes
    float dist;
};
struct Node {
    int plane, front, back;
};
struct Leaf {
    int cluster;
    int mins[3], maxs[3];  // file axes, as stored
    int firstFace, faceCount, firstBrush, brushCount;
};
struct Brush {
    int firstSide, sideCount, texture;
};
struct Texture {
    std::string name;
    int surfaceFlags, contents;
};
struct Vertex {
    V3 position;  // world axes
    float s, t, lightmapS, lightmapT;
};
struct Face {
    int texture, type, firstVertex, vertexCount, firstIndex, indexCount, lightmap, patchWidth, patchHeight;
};

struct Level {
    std::string entities;                // lump layout only
    std::vector<std::vector<V3>> lists;  // the seven entity position lists, world axes
    std::vector<Texture> textures;
    std::vector<Plane> planes;
    std::vector<Node> nodes;
    std::vector<Leaf> leaves;
    std::vector<int> leafFaces, leafBrushes;
    std::vector<Brush> brushes;
    std::vector<int> sidePlanes;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    std::vector<Face> faces;
    int lightmapCount = 0;
    std::vector<uint8_t> lightmapBytes;  // lump layout only
    float gridMins[3], gridMaxs[3];      // file axes
    int modelFaces[2], modelBrushes[2];  // first and count
    std::vector<std::array<uint8_t, 8>> cells;
    bool hasVis = false;
    int visCount = 0, visBytes = 0;
    std::vector<uint8_t> visBits;

    // Cell counts along file x, file y and up, by the loader's formula.
    void gridCounts(int count[3]) const;
    bool solidBrush(int brush) const;
    bool sees(int viewerCluster, int cluster) const;
};

// Empty string when the bytes parse; else what is wrong.
std::string readBsp(const std::vector<uint8_t>& bytes, Level& out);
std::string readBsx(const std::vector<uint8_t>& bytes, Level& out);
// Every index in range, the tree a tree, counts that agree.
std::string validate(const Level& level);

int findLeaf(const Level& level, const V3& p);

struct Trace {
    float fraction = 1;
    V3 start, end, extents, normal;
    bool allSolid = false;
};
Trace traceRay(const Level& level, const V3& start, const V3& end);
Trace traceBox(const Level& level, const V3& start, const V3& end, const V3& extents);

// The polygon face through p that faces along `normal` and covers p, or -1.
int polygonAt(const Level& level, const V3& p, const V3& normal);
// The lightmap texel that the face's coordinates give at p (lump layout only).
bool lightmapAt(const Level& level, int face, const V3& p, uint8_t rgb[3]);

}  // namespace testlevel
