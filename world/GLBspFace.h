// The drawable faces of a level, one object per face record of a known type.
#pragma once
#include <cstdint>

class GLBspBezierPatch;

class GLBspFace {
public:
    enum Type : int32_t { POLYGON = 1, PATCH = 2, MESH = 3, BILLBOARD = 4 };

    float depth = 0.0f;  // view depth, written by the two-pass drawing
    int32_t texture;     // index into the level's textures
    int32_t lightmap;    // index into its lightmaps; negative: none
    int32_t type;

    GLBspFace(int32_t kind, int32_t textureIndex, int32_t lightmapIndex)
        : texture(textureIndex), lightmap(lightmapIndex), type(kind) {}
    virtual ~GLBspFace() = default;
    GLBspFace(const GLBspFace&) = delete;
    GLBspFace& operator=(const GLBspFace&) = delete;
};

// Triangles: indices relative to the face's first vertex.
class GLBspPolygon : public GLBspFace {
public:
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;

    GLBspPolygon(int32_t textureIndex, int32_t lightmapIndex) : GLBspFace(POLYGON, textureIndex, lightmapIndex) {}

protected:
    GLBspPolygon(int32_t kind, int32_t textureIndex, int32_t lightmapIndex)
        : GLBspFace(kind, textureIndex, lightmapIndex) {}
};

class GLBspMesh : public GLBspPolygon {
public:
    GLBspMesh(int32_t textureIndex, int32_t lightmapIndex) : GLBspPolygon(MESH, textureIndex, lightmapIndex) {}
};

class GLBspPatch : public GLBspFace {
public:
    int32_t pieceCount = 0;
    GLBspBezierPatch* pieces = nullptr;  // pieceCount of them; piece (px, py) at py x across + px

    GLBspPatch(int32_t textureIndex, int32_t lightmapIndex) : GLBspFace(PATCH, textureIndex, lightmapIndex) {}
    ~GLBspPatch() override;
};

// Never drawn.
class GLBspBillboard : public GLBspFace {
public:
    GLBspBillboard(int32_t textureIndex, int32_t lightmapIndex) : GLBspFace(BILLBOARD, textureIndex, lightmapIndex) {}
};
