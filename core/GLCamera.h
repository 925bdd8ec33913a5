// The viewer: a placed frame, a projection, a viewport and the six frustum
// planes extracted from the GL matrices whenever the view is set.
#pragma once
#include <cstdint>

#include "core/M3tMath.h"

class GLDrawRun;

class GLFrustum {
public:
    enum Plane { RIGHT = 0, LEFT = 1, BOTTOM = 2, TOP = 3, FAR_PLANE = 4, NEAR_PLANE = 5 };

    float nearDistance = 0.0f;
    float farDistance = 1.0f;
    float planes[6][4] = {};
    double projection[16] = {};
    double modelView[16] = {};

    // Reads the current GL projection and model-view matrices.
    void extract();
    // The same from given matrices (column-major), so it can be tested as math.
    void extract(const double* projectionMatrix, const double* modelViewMatrix);
    double planeDistance(int plane, float x, float y, float z) const;
    bool boxInFrustum(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) const;
    bool sphereInFrustum(float x, float y, float z, float radius) const;
};

class GLCamera : public M3tReference<float>, public GLFrustum {
public:
    uint8_t orthographic = 0;
    float viewport[4] = {0, 0, 1, 1};
    uint8_t customViewport = 0;
    float heading[2] = {0, 1};
    float fieldOfView = 60.0f;
    uint8_t terrainShadows = 0;
    uint8_t mirroredPass = 0;
    uint8_t terrainAfterObjects = 0;
    uint8_t mainLightSet = 0;
    float mainLightDirection[3] = {0, 0, 0};
    int32_t viewerCluster = -1;
    // The states shared by the run of opaque objects the world pass is drawing; null outside one.
    GLDrawRun* drawRun = nullptr;

    GLCamera() = default;

    void setPerspective(float fieldOfViewDegrees, float nearClip, float farClip);
    void setOrthographic(float farClip);
    void applyPerspective();
    void applyOrthographic();
    void lookAt();
    void lookAtOrigin();
    void setViewport(float x, float y, float width, float height);
    bool setViewportOrigin(float x, float y);
    bool setViewportSize(float width, float height);
    void resize(float width, float height);
    void pushMatrices();
    void popMatrices();

private:
    bool isWindowViewport(float x, float y, float width, float height) const;
};
