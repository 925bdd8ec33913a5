// An overlay item that renders a small world of its own, seen by its own
// camera, into a rectangle of the window.
#pragma once
#include <cstdint>

#include "core/DSContainers.h"
#include "core/GLCamera.h"
#include "core/GLObject.h"
#include "core/GLOverlay.h"
#include "world/GLShadow.h"

class GLScenery;

class GLOverlayViewport : public GLCamera, public GLOverlayObject, public GLOverlayColor {
public:
    DSSortableArray<GLObject> opaqueObjects{1};       // owned
    DSSortableArray<GLObject> transparentObjects{1};  // owned
    DSArray<GLShadow> shadows{1};                     // owned
    GLScenery* scenery = nullptr;                     // owned
    float ambient[4] = {1, 1, 1, 1};
    float fogColor[4] = {0, 0, 0, 1};
    uint8_t fogOn = 0;
    float fogDistance = 0.0f;

    // The rectangle in window pixels; a 60-degree view from 0.1 to 1000.
    GLOverlayViewport(float x, float y, float width, float height);
    ~GLOverlayViewport() override;
    GLOverlayViewport(const GLOverlayViewport&) = delete;
    GLOverlayViewport& operator=(const GLOverlayViewport&) = delete;

    // Deletes the scenery held and holds this one (null allowed).
    void setScenery(GLScenery* scenery);
    // Destroys the first shadow of the owner; false when it has none.
    bool removeShadow(GLObject* owner);

    // Draws with its own camera, confined to its rectangle; the renderer's camera is not used.
    void draw(GLCamera* camera) override;
};
