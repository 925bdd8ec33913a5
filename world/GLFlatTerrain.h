// The simplest ground of the terrain path: a flat, textured 8 x 8 grid that
// follows the camera while its texture stays fixed in the world, with a white
// band around its edge.
#pragma once
#include <cstdint>

#include "core/GLDisplayList.h"
#include "core/GLMaterial.h"
#include "world/GLTerrain.h"

class GLFlatTerrain : public GLTerrain, public GLDisplayList, public GLBasicMaterialOwner {
public:
    float terrainSize;
    int32_t textureRepeat;

    // Compiles the grid; a size of 0 or less draws nothing.
    GLFlatTerrain(GLBasicMaterial* material, float size, int textureRepeat);
    ~GLFlatTerrain() override = default;

    void draw(GLCamera* camera) override;
};
