// A sky layer: drawn first, under the camera's rotation-only view, so that it
// stays at infinite distance while the view turns. The base layer draws
// unblended; later layers go over it with their own blend factors.
#pragma once
#include "core/GLHeaders.h"
#include "core/GLObject.h"
#include "core/M3tMath.h"

class GLBackground : public M3tReference<float>, public GLVisible {
public:
    float color[4];
    GLenum blendSource;
    GLenum blendDestination;

    GLBackground(float r, float g, float b, float a, GLenum source, GLenum destination)
        : color{r, g, b, a}, blendSource(source), blendDestination(destination) {
        visible = 1;
    }
    ~GLBackground() override = default;
    GLBackground(const GLBackground&) = delete;
    GLBackground& operator=(const GLBackground&) = delete;

    virtual void draw(bool blended) = 0;

    // The layer drawn after the opaque scene, on the pixels the scene left at
    // the far depth only, for the picture of draw with fewer pixels shaded:
    // drawsBehind says whether the layer can; clearsTo gives the colour it
    // first lays over the whole view (false: none), which the pass clears to
    // before the scene; drawBehind draws the rest under that depth test.
    virtual bool drawsBehind() const { return false; }
    virtual bool clearsTo(float rgba[4]) const {
        (void)rgba;
        return false;
    }
    virtual void drawBehind(bool blended) { (void)blended; }
};
