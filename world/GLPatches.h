// Endless ground: one grey, square height map repeated as N x N patches in
// display lists, of which only those near the camera are drawn. It answers
// height and ground-plane queries anywhere (the map wraps) and receives shadows.
#pragma once
#include <cstdint>
#include <vector>

#include "core/DRImage.h"
#include "core/GLDisplayList.h"
#include "core/GLMaterial.h"
#include "world/GLTerrain.h"

class GLPatches : public GLTerrain, public GLBasicMaterialOwner, public GLDisplayLists {
public:
    // No camera considers more patches than this on each side of its own.
    static constexpr int kMaxRange = 128;

    int32_t mapWidth = 0;          // W; 0 when the height image is not a grey square
    int32_t patchCount = 0;        // N, a divisor of W
    float size;                    // of the whole map in the world
    float heightScale;             // the height of a sample of 255
    std::vector<uint8_t> samples;  // W x W, row = z
    M3tVectorf keptPoint;          // the last height query
    float slopeX = 0, slopeZ = 0;
    float cellSize = 0;
    float inverseSize;

    // The caller keeps its images. The colour image gives each sample's colour
    // when it is W x W RGB, else the ground is white. A patch count outside
    // 1..W, or not dividing W, becomes the largest divisor of W below it.
    GLPatches(const DRImage* heightImage, const DRImage* colourImage, GLBasicMaterial* material, float size,
              float heightScale, int patchCount, int textureRepeat, int detailRepeat);
    ~GLPatches() override = default;

    float heightAt(float x, float z);
    // The map cell 0..W-1 of u (in map widths, any finite value, the map
    // repeating) and the fraction of the cell past it.
    static int wrapCell(float u, int w, float& fraction);
    float groundPlane(M3tVectorf& normal);
    float shadowPlane(M3tVectorf& point, const M3tVectorf& direction, M3tVectorf& normal) override;
    // True when the sphere lies wholly behind one of the camera's frustum planes.
    bool patchClipped(GLCamera* camera, float x, float y, float z, float radius);
    void draw(GLCamera* camera) override;

private:
    float sample(int row, int col) const { return float(samples[size_t(row) * size_t(mapWidth) + size_t(col)]); }
    void compilePatch(int i, int j, const uint8_t* colours, int textureRepeat, int detailRepeat);
};
