// The ground of the world pass's terrain path: a shadow receiver with the
// switches that steer the pass (mirrored pass, drawn after the objects).
#pragma once
#include <cstdint>

#include "core/GLShadowed.h"

class GLCamera;

class GLTerrain : public GLShadowed {
public:
    uint8_t visible = 0;
    uint8_t mirrored;          // the objects are drawn once more, mirrored below it
    uint8_t drawAfterObjects;  // drawn over the objects, which show through

    GLTerrain(bool mirror, bool afterObjects, bool shadows) : mirrored(mirror), drawAfterObjects(afterObjects) {
        shadowsOn = shadows;
    }
    ~GLTerrain() override = default;

    virtual void draw(GLCamera* camera) = 0;
};
