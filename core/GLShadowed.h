// Shadow receivers: a surface that world objects cast their shadows on, and the
// sub-receivers (delegates) that answer for parts of it.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"
#include "core/M3tMath.h"

class GLShadowed;

class GLShadowedDelegate : public virtual Void {
public:
    GLShadowed* receiver = nullptr;  // the receiver this part belongs to

    // Moves the point along the direction onto the surface, gives its normal
    // there and returns the plane constant D (N . X = D on the plane).
    virtual float shadowPlane(M3tVectorf& point, const M3tVectorf& direction, M3tVectorf& normal) = 0;
    virtual bool containsPoint(float x, float y, float z) = 0;
};

class GLShadowed : public GLShadowedDelegate {
public:
    float shadowLift = 0.0f;       // raises shadows above the surface
    float darkness = 0.5f;         // alpha of the darkening over stencil shadows
    float maxShadowHeight = 0.0f;  // when positive, shadows fade out up to this height
    float fadeFactor = 1.0f;       // alpha per unit of height below maxShadowHeight
    M3tVectorf fixedLightDirection{0, 1, 0};
    DSBorrowingArray<GLShadowedDelegate> delegates{1};  // asked in order
    uint8_t shadowsOn = 0;
    uint8_t useFixedLight = 0;  // shadows use fixedLightDirection

    GLShadowed() { receiver = this; }
    GLShadowed(const GLShadowed&) = delete;
    GLShadowed& operator=(const GLShadowed&) = delete;

    // The ground plane y = 0.
    float shadowPlane(M3tVectorf& point, const M3tVectorf& direction, M3tVectorf& normal) override;
    bool containsPoint(float, float, float) override { return true; }
    // The direction towards the light at this surface, when it knows one.
    virtual bool lightDirection(M3tVectorf&) { return false; }

    // The first delegate holding the point, else this receiver.
    GLShadowedDelegate* findReceiver(float x, float y, float z);
};
