// An overlay item that renders a small world of its own, seen by its own
// camera, into a rectangle of the window.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"
#include "core/GLCamera.h"
#include "core/GLObject.h"
#include "core/GLOverlay.h"
#include "world/GLBackground.h"
#include "world/GLLight.h"
#include "world/GLShadow.h"
#include "world/GLTerrain.h"

class GLScenery;

class GLOverlayViewport : public GLCamera, public GLOverlayObject, public GLOverlayColor {
public:
    GLBackground* background = nullptr;               // owned
    DSSortableArray<GLObject> opaqueObjects{1};       // owned
    DSSortableArray<GLObject> transparentObjects{1};  // owned
    DSArray<GLShadow> shadows{1};                     // owned
    GLScenery* scenery = nullptr;                     // owned
    GLTerrain* terrain = nullptr;                     // owned
    GLSunLight* sun = nullptr;                        // owned
    float ambient[4] = {1, 1, 1, 1};
    float fogColor[4] = {0, 0, 0, 1};
    uint8_t fogOn = 0;
    float fogDistance = 0.0f;

    // The rectangle in window pixels; a 60-degree view from 0.1 to 1000.
    GLOverlayViewport(float x, float y, float width, float height);
    ~GLOverlayViewport() override;
    GLOverlayViewport(const GLOverlayViewport&) = delete;
    GLOverlayViewport& operator=(const GLOverlayViewport&) = delete;

    // Each deletes what it held and holds the new one (null allowed).
    void setBackground(GLBackground* background);
    void setScenery(GLScenery* scenery);
    void setTerrain(GLTerrain* terrain);
    void setSun(GLSunLight* sun);
    // Destroys the first shadow of the owner; false when it has none.
    bool removeShadow(GLObject* owner);

    // The world pass with its own camera, confined to its rectangle: no cloud
    // layers, no light list or moon, no stencil darkening. The renderer's camera is not used.
    void draw(GLCamera* camera) override;
};
