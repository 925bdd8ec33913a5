// A bounded piece of ground from a grey, square height image (row = z,
// column = x): a world object with four levels of detail, an optional detail
// texture, and a cut-off level below which cells are left out, for water drawn
// by the terrain path's mirrored pass. It answers height and ground-plane
// queries and receives shadows as a delegate.
#pragma once
#include <cstdint>

#include "core/DRImage.h"
#include "core/GLDisplayList.h"
#include "core/GLMaterial.h"
#include "core/GLObject.h"
#include "core/GLShadowed.h"

class GLHeightField : public GLObject, public GLBasicMaterialOwner, public GLDisplayLists, public GLShadowedDelegate {
public:
    float sizeX = 0, sizeZ = 0;
    float heightScale = 0;           // the height of a sample of 255
    float verticalOffset = 0;        // the cut-off level
    DRImage* heightImage = nullptr;  // owned; anything but a grey square reads as flat 0
    int32_t detailRepeat;
    uint8_t worldAligned = 0;  // ground queries ignore the field's rotation
    float cellSize = 0;
    float inverseSizeX = 0, inverseSizeZ = 0;
    float slopeX = 0, slopeZ = 0;  // of the last height query, across one cell
    M3tVectorf keptPoint;          // the last ground query

    GLHeightField(DRImage* heightImage, GLBasicMaterial* material, float sizeX, float sizeZ, float heightScale,
                  float verticalOffset, int detailRepeat);
    ~GLHeightField() override;

    // The extent, the scale, the cut-off and the bounding radius.
    void setExtent(float sizeX, float sizeZ, float heightScale, float verticalOffset);
    // Four lists, one per level of detail; four more of the cells the cut-off
    // level crosses when it lies above 0.
    void buildLists();
    // Deletes the image held; the lists stay as built until buildLists.
    void setImage(DRImage* image);

    // In the field's frame; 0 outside it and on its last row and column.
    float heightAt(float x, float z);
    // At a world point, less the cut-off level; kept for groundPlane.
    float groundHeight(float x, float z);
    // The plane under the last ground query: its normal, and its distance.
    float groundPlane(M3tVectorf& normal);

    // The point drops vertically onto the field.
    float shadowPlane(M3tVectorf& point, const M3tVectorf& direction, M3tVectorf& normal) override;
    bool containsPoint(float x, float y, float z) override;
    void draw(GLCamera* camera) override;

private:
    // The image's side, or 0 when it is not a grey square with pixels.
    int side() const;
    float sample(int row, int col) const { return float(heightImage->data[row * side() + col]); }
    void emitTexCoord(float s, float t) const;
    void compileLevel(int step);
    void compileCutCells(int step);
};
