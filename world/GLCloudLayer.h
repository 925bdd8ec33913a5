// A textured disc of clouds that stays above the camera, drifts with the wind
// and fades out towards its rim; the world pass draws the visible ones after
// the shadows and before the translucent objects.
#pragma once
#include <cstdint>

#include "core/GLMaterial.h"
#include "core/GLObject.h"
#include "core/Void.h"

class GLCamera;

class GLCloudLayer : public GLBasicMaterialOwner, public GLVisible, public virtual Void {
public:
    // The centre, an inner hexagon at 2/3 of the radius, the rim hexagon.
    uint16_t fanIndices[8] = {0, 1, 2, 3, 4, 5, 6, 1};
    uint16_t ringIndices[14] = {1, 7, 2, 8, 3, 9, 4, 10, 5, 11, 6, 12, 1, 7};
    float texCoords[13][2];
    float colors[13][4];
    float positions[13][3];
    float windX = 0.0f, windZ = 0.0f;  // the texture's drift, world units a second
    float cloudHeight;
    float cloudSize;
    int32_t textureRepeat;

    // Takes a reference on the material (null: a new one) and draws it unlit
    // in its emission colour. A size of 0 or less draws nothing.
    GLCloudLayer(GLBasicMaterial* material, float size, float height, int textureRepeat);
    ~GLCloudLayer() override = default;

    // The emission colour, and the vertex colours with a transparent rim.
    void setColor(float r, float g, float b, float a);
    virtual void draw(GLCamera* camera);
};
